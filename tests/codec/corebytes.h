#pragma once

// The edge between the codec parts on the standard library and QtTest:
// bytes each way, digests, and where the public sample files are.

#include "codec/corestatus.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

Q_DECLARE_METATYPE(Core::Fault)

inline std::span<const std::byte> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::byte *>(bytes.constData()), std::size_t(bytes.size())};
}

inline QByteArray qBytes(std::span<const std::byte> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

inline QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Files made by TI's software, calculators and other tools, which this
// repository does not hold: a folder named by CORVANE_TI_SAMPLES (a
// checkout of a public collection, such as tivars_lib_cpp's testData).
// The tests that read them compare with digests committed here, and skip
// without the folder.
inline QString sampleFile(const QString &name)
{
    const QString folder = qEnvironmentVariable("CORVANE_TI_SAMPLES");
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    return QFile::exists(path) ? path : QString();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
