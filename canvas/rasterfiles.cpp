#include "canvas/rasterfiles.h"

#include "canvas/bmpheader.h"
#include "canvas/qtbridge.h"
#include "codec/packedbits.h"
#include "common/bytes.h"

#include <QtEndian>

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr qsizetype InfoHeaderSize = 40;
constexpr qsizetype MonoTableSize = 2 * 4;   // two colours, blue, green, red, 0

// What Qt gives an image made where there is no screen, 100 dots an inch:
// the resolution the converter's bitmaps have always carried.
constexpr quint32 DotsPerMeter = 3937;

// Qt's bitmap reader decodes nothing of more pixels, nor into more memory
// than QImageReader's default allocation limit.
constexpr qint64 QtMostBmpPixels = qint64(16384) * 16384;
constexpr qint64 QtMostImageBytes = qint64(256) << 20;

quint32 pixelAt(const uchar *line, int x)
{
    quint32 value;
    std::memcpy(&value, line + qsizetype(x) * 4, sizeof value);
    return value;
}

// The raster's black pixels, or why there are none to write.
Result<Raster> blackPixelsOf(const Raster &raster)
{
    if (raster.isNull())
        return {{CodecError::EmptyPicture, {}}, {}};
    Raster mono = BlackPixels(raster);
    if (mono.isNull())
        return {{CodecError::OutOfMemory, {}}, {}};
    return mono;
}

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

CodecStatus spngFailure(int error)
{
    if (error == SPNG_EMEM)
        return {CodecError::OutOfMemory, {}};
    return {CodecError::CannotWrite, spng_strerror(error)};
}

// How a raster's pixels are stored in its PNG: the fewest bits that give
// every pixel back as it is, the transparent ones' colours included.
enum class PngLayout { Bilevel, Grey, GreyAlpha, Rgb, Rgba };

struct PngLayoutFacts
{
    int bitDepth;
    int colourType;
    int channels;
};

PngLayoutFacts factsOf(PngLayout layout)
{
    switch (layout) {
    case PngLayout::Bilevel:
        return {1, SPNG_COLOR_TYPE_GRAYSCALE, 1};
    case PngLayout::Grey:
        return {8, SPNG_COLOR_TYPE_GRAYSCALE, 1};
    case PngLayout::GreyAlpha:
        return {8, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 2};
    case PngLayout::Rgb:
        return {8, SPNG_COLOR_TYPE_TRUECOLOR, 3};
    case PngLayout::Rgba:
        break;
    }
    return {8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4};
}

PngLayout pngLayoutOf(const Raster &raster)
{
    if (raster.format == Raster::Format::Mono)
        return PngLayout::Bilevel;
    // An Rgb32 pixel's top byte is not alpha: every pixel is opaque.
    const bool alpha = raster.format == Raster::Format::Argb32;
    bool opaque = true;
    bool grey = true;
    bool bilevel = true;
    for (int y = 0; y < raster.height && (opaque || grey); ++y) {
        const uchar *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x) {
            const quint32 pixel = pixelAt(line, x);
            const quint32 level = pixel & 0xFF;
            opaque = opaque && (!alpha || pixel >> 24 == 0xFF);
            grey = grey && (pixel & 0xFFFFFF) == level * 0x010101;
            bilevel = bilevel && (level == 0 || level == 0xFF);
        }
    }
    if (grey && opaque)
        return bilevel ? PngLayout::Bilevel : PngLayout::Grey;
    if (grey)
        return PngLayout::GreyAlpha;
    return opaque ? PngLayout::Rgb : PngLayout::Rgba;
}

// A row as PNG stores it in the layout: grey bits with 0 black, grey
// bytes (with alpha), or RGB(A) bytes.
void pngRow(const Raster &raster, PngLayout layout, int y, uchar *out)
{
    const uchar *in = raster.line(y);
    if (raster.format == Raster::Format::Mono) {
        const qsizetype used = (qsizetype(raster.width) + 7) / 8;
        for (qsizetype i = 0; i < used; ++i)
            out[i] = uchar(~in[i]);
        out[used - 1] |= uchar(~LastByteMask(raster.width));
        return;
    }
    if (layout == PngLayout::Bilevel) {
        std::memset(out, 0, (std::size_t(raster.width) + 7) / 8);
        for (int x = 0; x < raster.width; ++x) {
            if (pixelAt(in, x) & 0xFF)
                out[x / 8] = uchar(out[x / 8] | 0x80 >> x % 8);
        }
        return;
    }
    for (int x = 0; x < raster.width; ++x) {
        const quint32 pixel = pixelAt(in, x);
        switch (layout) {
        case PngLayout::Grey:
        case PngLayout::GreyAlpha:
            *out++ = uchar(pixel);
            break;
        default:
            *out++ = uchar(pixel >> 16);
            *out++ = uchar(pixel >> 8);
            *out++ = uchar(pixel);
            break;
        }
        if (layout == PngLayout::GreyAlpha || layout == PngLayout::Rgba)
            *out++ = uchar(pixel >> 24);
    }
}

} // namespace

Result<QByteArray> EncodePngRaster(const Raster &raster)
{
    if (raster.isNull())
        return {{CodecError::EmptyPicture, {}}, {}};
    SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context)
        return {{CodecError::OutOfMemory, {}}, {}};
    spng_ctx *ctx = context.get();

    const PngLayout layout = pngLayoutOf(raster);
    const PngLayoutFacts facts = factsOf(layout);
    spng_ihdr ihdr{};
    ihdr.width = quint32(raster.width);
    ihdr.height = quint32(raster.height);
    ihdr.bit_depth = uint8_t(facts.bitDepth);
    ihdr.color_type = uint8_t(facts.colourType);
    const qsizetype rowBytes = (qsizetype(raster.width) * facts.channels * facts.bitDepth + 7) / 8;
    QByteArray row;
    try {
        row.resize(rowBytes);
    } catch (const std::bad_alloc &) {
        return {{CodecError::OutOfMemory, {}}, {}};
    }

    int error = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Calculator pictures are flat areas and dithered pixels: a row filter
    // saves them little (nothing at a bit a pixel) and costs a trial of
    // every filter on every row. A shrunk photograph's thumbnail comes out
    // about a quarter larger, in a cache.
    if (!error)
        error = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    if (!error)
        error = spng_set_ihdr(ctx, &ihdr);
    if (!error)
        error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (int y = 0; !error && y < raster.height; ++y) {
        auto *out = reinterpret_cast<uchar *>(row.data());
        pngRow(raster, layout, y, out);
        error = spng_encode_row(ctx, out, size_t(rowBytes));
        // The last row ends the image, and the encoder says so.
        if (error == SPNG_EOI && y == raster.height - 1)
            error = 0;
    }
    if (error)
        return {spngFailure(error), {}};

    size_t size = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx, &size, &error), std::free);
    if (!png)
        return {spngFailure(error ? error : SPNG_EINTERNAL), {}};
    try {
        return QByteArray(static_cast<const char *>(png.get()), qsizetype(size));
    } catch (const std::bad_alloc &) {
        return {{CodecError::OutOfMemory, {}}, {}};
    }
}

Result<QByteArray> EncodeBlackWhiteBitmapRaster(const Raster &raster)
{
    const Result<Raster> black = blackPixelsOf(raster);
    if (!black.ok())
        return black.status;
    const Raster &mono = black.value;
    const int width = mono.width;
    const int height = mono.height;
    // Rows of whole 32-bit words, bottom up, as a Mono raster holds them
    // top down; the bits past the width 0.
    const qsizetype stride = mono.stride;
    const qsizetype pixelsAt = BmpFileHeaderSize + InfoHeaderSize + MonoTableSize;
    Result<QByteArray> encoded;
    QByteArray &out = encoded.value;
    try {
        out.resize(pixelsAt + stride * height);
    } catch (const std::bad_alloc &) {
        return {{CodecError::OutOfMemory, {}}, {}};
    }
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
    put32(38, DotsPerMeter);
    put32(42, DotsPerMeter);
    put32(46, 2);                          // colours used
    put32(50, 2);                          // colours that matter
    put32(54, 0x00FFFFFF);                 // white, then black
    put32(58, 0x00000000);

    const qsizetype used = (qsizetype(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uchar *>(at + pixelsAt + stride * (height - 1 - y));
        std::memcpy(row, mono.line(y), std::size_t(used));
        row[used - 1] &= LastByteMask(width);
        std::memset(row + used, 0, std::size_t(stride - used));
    }
    return encoded;
}

Result<QByteArray> EncodePbmRaster(const Raster &raster)
{
    const Result<Raster> black = blackPixelsOf(raster);
    if (!black.ok())
        return black.status;
    const Raster &mono = black.value;
    const qsizetype used = (qsizetype(mono.width) + 7) / 8;
    const QByteArray head = "P4\n" + QByteArray::number(mono.width) + ' ' + QByteArray::number(mono.height) + '\n';
    Result<QByteArray> encoded;
    QByteArray &out = encoded.value;
    try {
        out.resize(head.size() + used * mono.height);
    } catch (const std::bad_alloc &) {
        return {{CodecError::OutOfMemory, {}}, {}};
    }
    std::memcpy(out.data(), head.constData(), size_t(head.size()));
    auto *row = reinterpret_cast<uchar *>(out.data()) + head.size();
    for (int y = 0; y < mono.height; ++y, row += used) {
        std::memcpy(row, mono.line(y), size_t(used));
        row[used - 1] &= LastByteMask(mono.width);
    }
    return encoded;
}

std::optional<Raster> ReadPlainBitmap(const QByteArray &data, QSize limit)
{
    const BmpHeader header = ParseBmpHeader(data);
    // Qt misreads the other sizes of info header, and refuses a version 5
    // header whose reserved field is set.
    if (!header.valid || header.compression != 0 || header.planes != 1
        || (header.infoSize != 40 && header.infoSize != 108 && header.infoSize != 124)
        || (header.infoSize == 124 && Le32At(CoreBytes(data), BmpFileHeaderSize + 120) != 0))
        return std::nullopt;
    if (header.bitCount != 1 && header.bitCount != 24)
        return std::nullopt;
    const qint64 width = header.width;
    const qint64 height = qAbs(header.height);
    if (width < 1 || height < 1 || width > limit.width() || height > limit.height() || width * height > QtMostBmpPixels)
        return std::nullopt;
    const bool mono = header.bitCount == 1;
    if (mono ? qint64(width + 31) / 32 * 4 * height > QtMostImageBytes : width * height * 4 > QtMostImageBytes)
        return std::nullopt;

    // A set bit is black when the second colour is, a clear one when the first is.
    const qint64 tableAt = BmpFileHeaderSize + header.infoSize;
    uchar whenClear = 0;
    uchar whenSet = 0;
    if (mono) {
        if (header.coloursUsed != 0 && header.coloursUsed != 2)
            return std::nullopt;
        for (int entry = 0; entry < 2; ++entry) {
            const quint32 colour = Le32At(CoreBytes(data), tableAt + 4 * entry) & 0xFFFFFF;   // the fourth byte is not read
            if (colour != 0 && colour != 0xFFFFFF)
                return std::nullopt;
            (entry == 0 ? whenClear : whenSet) = colour == 0 ? 0xFF : 0x00;
        }
    }
    // Qt reads the pixels from the end of the table when the file's offset
    // points before it.
    const qint64 tableEnd = tableAt + (mono ? MonoTableSize : 0);
    const qint64 stride = BmpStride(width, header.bitCount);
    if (header.pixelsAt < tableEnd || header.pixelsAt > std::numeric_limits<qint32>::max()
        || data.size() < header.pixelsAt + stride * height)
        return std::nullopt;

    Raster raster = Raster::make(int(width), int(height), mono ? Raster::Format::Mono : Raster::Format::Rgb32);
    if (raster.isNull())
        return std::nullopt;
    const bool topDown = header.height < 0;
    const auto *pixels = reinterpret_cast<const uchar *>(data.constData()) + header.pixelsAt;
    for (int y = 0; y < raster.height; ++y) {
        const uchar *in = pixels + stride * (topDown ? y : raster.height - 1 - y);
        uchar *out = raster.line(y);
        if (mono) {
            const qsizetype used = (width + 7) / 8;
            for (qsizetype i = 0; i < used; ++i)
                out[i] = uchar((in[i] & whenSet) | (~in[i] & whenClear));
            out[used - 1] &= LastByteMask(raster.width);
        } else {
            for (int x = 0; x < raster.width; ++x, in += 3) {
                const quint32 pixel = 0xFF000000u | quint32(in[2]) << 16 | quint32(in[1]) << 8 | in[0];
                std::memcpy(out + qsizetype(x) * 4, &pixel, sizeof pixel);
            }
        }
    }
    return raster;
}
