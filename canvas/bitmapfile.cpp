#include "canvas/bitmapfile.h"

#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "io/wholefile.h"
#include "picture/bmpheader.h"
#include "picture/imagedamage.h"
#include "picture/imagefiles.h"
#include "picture/rasterfiles.h"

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

Result<DecodedImage> readFrom(QIODevice &device, const QByteArray &head, qint64 fileSize, QSize limit)
{
    // Measured by its own header first: Qt's reader will not even report
    // the size of a bitmap far larger than it is willing to decode.
    const BmpHeader header = ParseBmpHeader(CoreBytes(head));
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

Result<DecodedImage> ReadImageData(const QByteArray &data, QSize limit, QSize atLeast)
{
    const ImageLimits limits{CoreSize(limit), atLeast.isValid() ? std::optional(CoreSize(atLeast)) : std::nullopt};
    if (const std::optional<Result<DecodedRaster>> core = ReadCoreImage(CoreBytes(data), limits))
        return {core->status, {ImageOfRaster(core->value.raster), QtSize(core->value.size)}};
    // The other bitmaps by the header code above, which also catches pixel
    // data cut short.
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
    if (const CodecStatus damage = ImageDamage(CoreBytes(data)); !damage.ok())
        return damage;
    result->image = reader.read();
    // Past Qt's allocation limit, the real reason: the memory the pixels need.
    if (result->image.isNull() && result->size.isValid()) {
        if (const CodecStatus room = DecodeRoom(CoreSize(result->size)); !room.ok()) {
            result.status = room;
            return result;
        }
    }
    if (result->image.isNull())
        result.status = {CodecError::CannotDecode, CoreText(reader.errorString())};
    else if (beyond(result->image.size(), limit))
        return tooLarge(result->image.width(), result->image.height());
    result->size = result->image.isNull() ? result->size : result->image.size();
    return result;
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
    const Result<Bytes> encoded = EncodeBlackWhiteBitmapRaster(BlackPixels(RasterOfImage(image)));
    return {encoded.status, QtBytes(encoded.value)};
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
