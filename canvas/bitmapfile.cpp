#include "canvas/bitmapfile.h"

#include "canvas/imagedamage.h"
#include "canvas/packedimage.h"
#include "common/bytes.h"
#include "io/inputfile.h"
#include "io/wholefile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstring>

namespace {

constexpr qsizetype FileHeaderSize = 14;
constexpr qsizetype InfoHeaderSize = 40;
constexpr qsizetype MonoTableSize = 2 * 4;   // two colours, blue, green, red, 0
constexpr qsizetype HeaderBytes = 64;   // the file header and the start of the info header

struct BmpHeader
{
    bool valid = false;
    qint64 pixelsAt = 0;
    qint64 width = 0;
    qint64 height = 0;   // negative for rows stored top down
    qint64 bitCount = 0;
    quint32 compression = 0;
};

BmpHeader parseHeader(const QByteArray &data)
{
    BmpHeader header;
    if (data.size() < FileHeaderSize + 16 || !data.startsWith("BM"))
        return header;   // the decoder refuses these itself
    header.pixelsAt = Le32At(data, 10);
    if (Le32At(data, 14) == 12) {
        header.width = Le16At(data, 18);
        header.height = Le16At(data, 20);
        header.bitCount = Le16At(data, 24);
    } else {
        if (data.size() < FileHeaderSize + 20)
            return header;
        header.width = qint32(Le32At(data, 18));
        header.height = qint32(Le32At(data, 22));
        header.bitCount = Le16At(data, 28);
        header.compression = Le32At(data, 30);
    }
    header.valid = true;
    return header;
}

// Qt's decoder fills rows missing from a short file with whatever memory
// held, so uncompressed pixel data is measured against the header first.
bool pixelDataCutShort(const BmpHeader &header, qint64 fileSize)
{
    constexpr quint32 Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    if (!header.valid)
        return false;
    if (header.compression != Rgb && header.compression != BitFields && header.compression != AlphaBitFields)
        return false;   // run-length data has no fixed length
    if (header.width <= 0 || header.bitCount <= 0 || header.bitCount > 32)
        return false;
    const qint64 stride = (header.width * header.bitCount + 31) / 32 * 4;
    return fileSize < header.pixelsAt + stride * qAbs(header.height);
}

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
    const InputFile file = ReadInputFile(path, MostPictureFileBytes);
    if (!file.status.ok())
        return file.status;
    if (!file.whole)
        return FileTooLargeStatus();
    bytes = file.bytes;
    return {};
}

Result<DecodedImage> readFrom(QIODevice &device, const QByteArray &head, qint64 fileSize, QSize limit)
{
    // Measured by its own header first: Qt's reader will not even report
    // the size of a bitmap far larger than it is willing to decode.
    const BmpHeader header = parseHeader(head);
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
    if (pixelDataCutShort(header, fileSize)) {
        result.status = {CodecError::Truncated, {}};
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.status = {CodecError::NotABitmap, reader.errorString()};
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

Result<DecodedImage> ReadImageData(const QByteArray &data, QSize limit)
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
    if (const std::optional<QString> damage = ImageDamage(data))
        return CodecStatus{CodecError::DamagedImage, *damage};
    result->image = reader.read();
    // Past Qt's allocation limit, a size the header gave is too large,
    // as it is for any other limit.
    const qint64 mostBytes = qint64(QImageReader::allocationLimit()) << 20;
    if (result->image.isNull() && result->size.isValid() && mostBytes > 0
        && qint64(result->size.width()) * result->size.height() * 4 > mostBytes)
        return tooLarge(result->size.width(), result->size.height());
    if (result->image.isNull())
        result.status = {CodecError::CannotDecode, reader.errorString()};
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
        encoded = {{CodecError::CannotWrite, writer.errorString()}, {}};
    return encoded;
}

Result<QByteArray> EncodeBlackWhiteBitmap(const QImage &image)
{
    const QImage mono = MonoBlackOnWhite(image);
    if (mono.isNull())
        return {{CodecError::EmptyPicture, {}}, {}};
    const int width = mono.width();
    const int height = mono.height();
    // Rows of whole 32-bit words, bottom up, as a Format_Mono image holds
    // them top down; the bits past the width 0.
    const qsizetype stride = (qsizetype(width) + 31) / 32 * 4;
    const qsizetype pixelsAt = FileHeaderSize + InfoHeaderSize + MonoTableSize;
    Result<QByteArray> encoded;
    QByteArray &out = encoded.value;
    out.resize(pixelsAt + stride * height);
    char *at = out.data();
    const auto put16 = [at](qsizetype offset, quint16 value) { qToLittleEndian(value, at + offset); };
    const auto put32 = [at](qsizetype offset, quint32 value) { qToLittleEndian(value, at + offset); };
    at[0] = 'B';
    at[1] = 'M';
    put32(2, quint32(out.size()));
    put32(6, 0);
    put32(10, quint32(pixelsAt));
    put32(14, quint32(InfoHeaderSize));
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);                          // planes
    put16(28, 1);                          // bits a pixel
    put32(30, 0);                          // no compression
    put32(34, quint32(stride * height));
    put32(38, quint32(mono.dotsPerMeterX()));
    put32(42, quint32(mono.dotsPerMeterY()));
    put32(46, 2);                          // colours used
    put32(50, 2);                          // colours that matter
    put32(54, 0x00FFFFFF);                 // white, then black
    put32(58, 0x00000000);

    const qsizetype used = (width + 7) / 8;
    const uchar lastMask = uchar(0xFF << (7 - (width - 1) % 8));
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uchar *>(at + pixelsAt + stride * (height - 1 - y));
        std::memcpy(row, mono.constScanLine(y), std::size_t(used));
        row[used - 1] &= lastMask;
        std::memset(row + used, 0, std::size_t(stride - used));
    }
    return encoded;
}

CodecStatus WriteImageFile(const QImage &image, const char *format, const QString &path)
{
    const Result<QByteArray> encoded = EncodeImageData(image, format);
    if (!encoded.status.ok())
        return encoded.status;
    return WriteWholeFile(path, encoded.value);
}

CodecStatus WriteBitmapFile(const QImage &image, const QString &path)
{
    return WriteImageFile(image.convertToFormat(QImage::Format_RGB888), "bmp", path);
}
