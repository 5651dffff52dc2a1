#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ReadFixture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

QStringList EntriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ImageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format) ? bytes : QByteArray();
}

QByteArray ManyScanJpeg(const QImage &image, int scans)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!buffer.open(QIODevice::WriteOnly) || !writer.write(image.convertToFormat(QImage::Format_Grayscale8))
        || !jpeg.endsWith("\xFF\xD9"))
        return {};
    int written = 0;
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        ++written;
    // Start of scan for the one component (1): its DC bits refined (Ss 0,
    // Se 0, Ah 1, Al 0), then two bytes of those bits.
    const QByteArray scan = QByteArray::fromHex("ffda0008010100000010") + QByteArray(2, '\0');
    QByteArray many = jpeg.chopped(2);
    for (int i = written; i < scans; ++i)
        many += scan;
    return many + "\xFF\xD9";
}
