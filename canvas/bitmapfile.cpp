#include "canvas/bitmapfile.h"

#include "canvas/bmpheader.h"
#include "canvas/decodesize.h"
#include "canvas/imagedamage.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterfiles.h"
#include "canvas/rasterimage.h"
#include "io/inputfile.h"
#include "io/wholefile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

constexpr qsizetype HeaderBytes = 64;   // the file header and the start of the info header

Result<DecodedImage> tooLarge(qint64 width, qint64 height)
{
    Result<DecodedImage> result;
    result.status = {CodecError::TooLarge, SizeDetail(width, height)};
    result->size = QSize(int(qMin<qint64>(width, INT_MAX)), int(qMin<qint64>(height, INT_MAX)));
    return result;
}

bool beyond(QSize size, QSize limit)
{
    return size.width() > limit.width() || size.height() > limit.height();
}

// A header is measured before the pixels are decoded all the same.
CodecStatus readWhole(const QString &path, QByteArray &bytes)
{
    const InputFile file = ReadInputFile(CoreText(path), MostPictureFileBytes);
    if (!file.status.ok())
        return file.status;
    if (!file.whole)
        return FileTooLargeStatus();
    bytes = QtBytes(file.bytes);
    return {};
}

Result<DecodedImage> readFrom(QIODevice &device, const QByteArray &head, qint64 fileSize, QSize limit)
{
    // Measured by its own header first: Qt's reader will not even report
    // the size of a bitmap far larger than it is willing to decode.
    const BmpHeader header = ParseBmpHeader(head);
    if (header.valid && header.width > 0 && (header.width > limit.width() || qAbs(header.height) > limit.height()))
        return tooLarge(header.width, qAbs(header.height));

    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false);
    Result<DecodedImage> result;
    // A bitmap stored top down reports a negative height.
    result->size = reader.size();
    result->size.setHeight(qAbs(result->size.height()));
    if (!reader.canRead() || !result->size.isValid()) {
        result.status = {CodecError::NotABitmap, {}};
        return result;
    }
    if (beyond(result->size, limit))
        return tooLarge(result->size.width(), result->size.height());
    if (BmpPixelDataCutShort(header, fileSize)) {
        result.status = {CodecError::Truncated, {}};
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.status = {CodecError::NotABitmap, CoreText(reader.errorString())};
        return result;
    }
    result->image = std::move(image);
    return result;
}

} // namespace

Result<DecodedImage> ReadBitmapData(const QByteArray &data, QSize limit)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer, data.left(HeaderBytes), data.size(), limit);
}

Result<DecodedImage> ReadBitmapFile(const QString &path, QSize limit)
{
    QByteArray bytes;
    if (const CodecStatus read = readWhole(path, bytes); !read.ok())
        return read;
    return ReadBitmapData(bytes, limit);
}

Result<DecodedImage> ReadImageData(const QByteArray &data, QSize limit, QSize atLeast)
{
    // Bitmaps by the header code above, which also catches pixel data cut short.
    if (data.startsWith("BM"))
        return ReadBitmapData(data, limit);
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return CodecStatus{CodecError::UnknownFileType, {}};
    Result<DecodedImage> result;
    result->size = reader.size();
    if (result->size.isValid() && beyond(result->size, limit))
        return tooLarge(result->size.width(), result->size.height());
    // A decoder shows what a cut file has and says nothing of the rest.
    if (const CodecStatus damage = ImageDamage(data); !damage.ok())
        return damage;
    // Qt's JPEG decoder scales as it decodes; the others would decode the
    // whole picture and scale it after, in time and memory of their own.
    QSize decoded = result->size;
    if (reader.format() == "jpeg" && result->size.isValid() && atLeast.isValid()) {
        const DecodeSize smallest = SmallestDecodeSize(result->size.width(), result->size.height(),
                                                       atLeast.width(), atLeast.height());
        if (smallest.eighths < 8) {
            decoded = QSize(smallest.width, smallest.height);
            reader.setScaledSize(decoded);
        }
    }
    result->image = reader.read();
    // Past Qt's allocation limit, the real reason: the memory the pixels need.
    const qint64 mostMiB = QImageReader::allocationLimit();
    const qint64 neededMiB = decoded.isValid() ? (qint64(decoded.width()) * decoded.height() * 4 + (1 << 20) - 1) >> 20 : 0;
    if (result->image.isNull() && mostMiB > 0 && neededMiB > mostMiB) {
        result.status = {CodecError::TooLargeToDecode,
                         SizeDetail(decoded.width(), decoded.height()) + " pixels take " + std::to_string(neededMiB)
                             + " MiB; at most " + std::to_string(mostMiB) + " MiB is decoded at once"};
        return result;
    }
    if (result->image.isNull())
        result.status = {CodecError::CannotDecode, CoreText(reader.errorString())};
    else if (beyond(result->image.size(), limit))
        return tooLarge(result->image.width(), result->image.height());
    result->size = result->image.isNull() ? result->size : result->image.size();
    return result;
}

Result<DecodedImage> ReadImageFile(const QString &path, QSize limit)
{
    QByteArray bytes;
    if (const CodecStatus read = readWhole(path, bytes); !read.ok())
        return read;
    return ReadImageData(bytes, limit);
}

Result<QByteArray> EncodeImageData(const QImage &image, const char *format)
{
    Result<QByteArray> encoded;
    QBuffer buffer(&encoded.value);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        encoded = {{CodecError::CannotWrite, CoreText(writer.errorString())}, {}};
    return encoded;
}

Result<QByteArray> EncodeBlackWhiteBitmap(const QImage &image)
{
    return EncodeBlackWhiteBitmapRaster(BlackPixels(RasterOfImage(image)));
}

CodecStatus WriteImageFile(const QImage &image, const char *format, const QString &path)
{
    const Result<QByteArray> encoded = EncodeImageData(image, format);
    if (!encoded.status.ok())
        return encoded.status;
    return WriteWholeFile(CoreText(path), CoreBytes(encoded.value));
}

CodecStatus WriteBitmapFile(const QImage &image, const QString &path)
{
    return WriteImageFile(image.convertToFormat(QImage::Format_RGB888), "bmp", path);
}
