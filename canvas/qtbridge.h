#pragma once

// The conversions between Qt's types and the core's, where Qt code hands
// the core text, paths or bytes and takes back what it made: text and
// paths are UTF-8 in std::string there, bytes a span in and a vector out.
// Everything above the core that is not yet on it converts here, and only
// here.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/size.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

inline QString QtText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Text and paths for the core: UTF-8, which is also what Qt gives the
// system for a path.
inline std::string CoreText(const QString &text)
{
    return text.toStdString();
}

inline QStringList QtTexts(const std::vector<std::string> &texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const std::string &text : texts)
        list.append(QtText(text));
    return list;
}

// The bytes of a QByteArray as the core reads them, without a copy: valid
// while the array lives unchanged.
inline ByteView CoreBytes(QByteArrayView bytes)
{
    return std::as_bytes(std::span(bytes.data(), std::size_t(bytes.size())));
}

inline QByteArray QtBytes(ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

inline QSize QtSize(Size size)
{
    return QSize(size.width, size.height);
}

inline Size CoreSize(QSize size)
{
    return {size.width(), size.height()};
}

inline QString QtErrorText(const CodecStatus &status)
{
    return QtText(CodecErrorText(status));
}
