#pragma once

// The layouts' tests beside QtTest: digests, and where the public sample
// files are; bytes each way come from corebridge.h.

#include "common/codecerror.h"
#include "corebridge.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

Q_DECLARE_METATYPE(CodecError)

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
