#pragma once

#include "tifilesoracle.h"
#include "testfiles.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(CLI_DATA_DIR "/") + name;
}


#ifdef CONVERTER_PATH
// One run of the real converter to its end.
struct Run
{
    int exitCode = -1;    // -1 when it did not end by itself
    QString out;
    QString err;
    QByteArray outBytes;  // stdout as it came, for pictures written there
};

// input goes to its standard input; outputFile, when given, takes its
// standard output instead of the test.
inline Run runConverter(const QStringList &arguments, const QString &workingDir, const QByteArray &input = {},
                        const QString &outputFile = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(CONVERTER_PATH), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    Run run;
    run.exitCode = process.exitCode();
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
#endif

inline QByteArray readFixture(const QString &name)
{
    return ReadFixture(fixturePath(name));
}

// A picture variable's data as libtifiles holds it: data size, rows,
// columns (all big-endian), the bitmap and the tag.
inline QByteArray pictureData(int cols, int rows, const QByteArray &bitmap)
{
    const int size = int(bitmap.size()) + 5;
    QByteArray data;
    data.append(char(size >> 8)).append(char(size & 0xFF));
    data.append('\0').append(char(rows)).append('\0').append(char(cols));
    data.append(bitmap).append(char(0xDF));
    return data;
}

// The two pictures of the fixtures, a string between them, in two folders.
inline QList<OracleVariable> mixedGroup()
{
    return {
        {QStringLiteral("main"), QStringLiteral("edges"), 0x10,
         pictureData(16, 2, QByteArray::fromHex("8001ff00"))},
        {QStringLiteral("main"), QStringLiteral("note"), 0x0C, QByteArray::fromHex("0005006869002d")},
        {QStringLiteral("work"), QStringLiteral("corner"), 0x10,
         pictureData(10, 2, QByteArray::fromHex("80000040"))},
    };
}
