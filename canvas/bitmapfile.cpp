#include "bitmapfile.h"

#include "wholefile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace {

constexpr qsizetype FileHeaderSize = 14;
constexpr qsizetype HeaderBytes = 64;   // the file header and the start of the info header

quint32 le32(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint32>(d.constData() + at); }
quint16 le16(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint16>(d.constData() + at); }

// Qt's decoder fills rows missing from a short file with whatever memory
// held, so uncompressed pixel data is measured against the header first.
bool pixelDataCutShort(const QByteArray &data, qint64 fileSize)
{
    if (data.size() < FileHeaderSize + 16 || !data.startsWith("BM"))
        return false;   // the decoder refuses these itself
    const qint64 pixelsAt = le32(data, 10);
    const quint32 infoSize = le32(data, 14);
    qint64 width, height, bitCount;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = le16(data, 18);
        height = le16(data, 20);
        bitCount = le16(data, 24);
    } else {
        if (data.size() < FileHeaderSize + 20)
            return false;
        width = qint32(le32(data, 18));
        height = qint32(le32(data, 22));
        bitCount = le16(data, 28);
        compression = le32(data, 30);
    }
    constexpr quint32 Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    if (compression != Rgb && compression != BitFields && compression != AlphaBitFields)
        return false;   // run-length data has no fixed length
    if (width <= 0 || bitCount <= 0 || bitCount > 32)
        return false;
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    return fileSize < pixelsAt + stride * qAbs(height);
}

BitmapResult readFrom(QIODevice &device, const QByteArray &head, qint64 fileSize, QSize limit)
{
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false);
    BitmapResult result;
    result.size = reader.size();
    if (!reader.canRead() || !result.size.isValid()) {
        result.error = BitmapError::NotABitmap;
        return result;
    }
    if (result.size.width() > limit.width() || result.size.height() > limit.height()) {
        result.error = BitmapError::TooLarge;
        result.detail = QStringLiteral("%1 x %2").arg(result.size.width()).arg(result.size.height());
        return result;
    }
    if (pixelDataCutShort(head, fileSize)) {
        result.error = BitmapError::Truncated;
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.error = BitmapError::NotABitmap;
        result.detail = reader.errorString();
        return result;
    }
    result.image = std::move(image);
    return result;
}

} // namespace

BitmapResult ReadBitmapData(const QByteArray &data, QSize limit)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer, data.left(HeaderBytes), data.size(), limit);
}

BitmapResult ReadBitmapFile(const QString &path, QSize limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        BitmapResult result;
        result.error = BitmapError::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    return readFrom(file, file.peek(HeaderBytes), file.size(), limit);
}

BitmapResult WriteBitmapFile(const QImage &image, const QString &path)
{
    BitmapResult result;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        result.error = BitmapError::CannotWrite;
        result.detail = writer.errorString();
        return result;
    }
    result.detail = WriteWholeFile(path, bytes);
    if (!result.detail.isEmpty())
        result.error = BitmapError::CannotWrite;
    return result;
}

QString BitmapErrorText(const BitmapResult &result)
{
    QString text;
    switch (result.error) {
    case BitmapError::None:
        return {};
    case BitmapError::CannotOpen:
        text = QStringLiteral("The file cannot be opened");
        break;
    case BitmapError::NotABitmap:
        text = QStringLiteral("The file is not a readable bitmap");
        break;
    case BitmapError::Truncated:
        text = QStringLiteral("The bitmap's pixel data is cut short");
        break;
    case BitmapError::TooLarge:
        text = QStringLiteral("This picture is too large");
        break;
    case BitmapError::CannotWrite:
        text = QStringLiteral("The bitmap cannot be written");
        break;
    }
    if (!result.detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(result.detail);
    return text + u'.';
}
