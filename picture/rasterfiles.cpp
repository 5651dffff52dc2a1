#include "picture/rasterfiles.h"

#include "codec/packedbits.h"
#include "picture/bmpheader.h"
#include "picture/imagefiles.h"

#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t InfoHeaderSize = 40;
constexpr std::int64_t MonoTableSize = 2 * 4;   // two colours, blue, green, red, 0

// What Qt gives an image made where there is no screen, 100 dots an inch:
// the resolution the converter's bitmaps have always carried.
constexpr std::uint32_t DotsPerMeter = 3937;

// Qt's bitmap reader decodes nothing of more pixels, nor into more memory
// than QImageReader's default allocation limit.
constexpr std::int64_t QtMostBmpPixels = std::int64_t(16384) * 16384;
constexpr std::int64_t QtMostImageBytes = std::int64_t(256) << 20;

Argb pixelAt(const std::uint8_t *line, int x)
{
    Argb value;
    std::memcpy(&value, line + std::ptrdiff_t(x) * 4, sizeof value);
    return value;
}

// Room for the whole file, or OutOfMemory.
CodecStatus sized(Bytes &out, std::int64_t size)
{
    try {
        out.resize(std::size_t(size));
    } catch (const std::bad_alloc &) {
        return {CodecError::OutOfMemory, {}};
    }
    return {};
}

void put16(Bytes &out, std::int64_t at, std::uint32_t value)
{
    out[std::size_t(at)] = std::byte(value & 0xFF);
    out[std::size_t(at) + 1] = std::byte(value >> 8 & 0xFF);
}

void put32(Bytes &out, std::int64_t at, std::uint32_t value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

// The file and info headers of an uncompressed bitmap whose rows are
// stride bytes, bottom up, from pixelsAt on.
void putBitmapHeaders(Bytes &out, int width, int height, int bitCount, std::int64_t stride, std::int64_t pixelsAt,
                      std::uint32_t colours)
{
    out[0] = std::byte('B');
    out[1] = std::byte('M');
    put32(out, 2, std::uint32_t(out.size()));
    put32(out, 6, 0);
    put32(out, 10, std::uint32_t(pixelsAt));
    put32(out, 14, std::uint32_t(InfoHeaderSize));
    put32(out, 18, std::uint32_t(width));
    put32(out, 22, std::uint32_t(height));
    put16(out, 26, 1);                          // planes
    put16(out, 28, std::uint32_t(bitCount));
    put32(out, 30, 0);                          // no compression
    put32(out, 34, std::uint32_t(stride * height));
    put32(out, 38, DotsPerMeter);
    put32(out, 42, DotsPerMeter);
    put32(out, 46, colours);                    // colours used
    put32(out, 50, colours);                    // colours that matter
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
        const std::uint8_t *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x) {
            const std::uint32_t pixel = pixelAt(line, x);
            const std::uint32_t level = pixel & 0xFF;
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
void pngRow(const Raster &raster, PngLayout layout, int y, std::uint8_t *out)
{
    const std::uint8_t *in = raster.line(y);
    if (raster.format == Raster::Format::Mono) {
        const std::ptrdiff_t used = (std::ptrdiff_t(raster.width) + 7) / 8;
        for (std::ptrdiff_t i = 0; i < used; ++i)
            out[i] = std::uint8_t(~in[i]);
        out[used - 1] |= std::uint8_t(~LastByteMask(raster.width));
        return;
    }
    if (layout == PngLayout::Bilevel) {
        std::memset(out, 0, (std::size_t(raster.width) + 7) / 8);
        for (int x = 0; x < raster.width; ++x) {
            if (pixelAt(in, x) & 0xFF)
                out[x / 8] = std::uint8_t(out[x / 8] | 0x80 >> x % 8);
        }
        return;
    }
    for (int x = 0; x < raster.width; ++x) {
        const std::uint32_t pixel = pixelAt(in, x);
        switch (layout) {
        case PngLayout::Grey:
        case PngLayout::GreyAlpha:
            *out++ = std::uint8_t(pixel);
            break;
        default:
            *out++ = std::uint8_t(pixel >> 16);
            *out++ = std::uint8_t(pixel >> 8);
            *out++ = std::uint8_t(pixel);
            break;
        }
        if (layout == PngLayout::GreyAlpha || layout == PngLayout::Rgba)
            *out++ = std::uint8_t(pixel >> 24);
    }
}

} // namespace

Result<Bytes> EncodePngRaster(const Raster &picture, PngPacking packing)
{
    if (picture.isNull())
        return {{CodecError::EmptyPicture, {}}, {}};
    // A palette's pixels by their colours.
    const Raster raster = picture.format == Raster::Format::CePalette ? Argb32Of(picture) : picture;
    if (raster.isNull())
        return {{CodecError::OutOfMemory, {}}, {}};
    SpngContext context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context)
        return {{CodecError::OutOfMemory, {}}, {}};
    spng_ctx *ctx = context.get();

    const PngLayout layout = pngLayoutOf(raster);
    const PngLayoutFacts facts = factsOf(layout);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(raster.width);
    ihdr.height = std::uint32_t(raster.height);
    ihdr.bit_depth = uint8_t(facts.bitDepth);
    ihdr.color_type = uint8_t(facts.colourType);
    const std::ptrdiff_t rowBytes = (std::ptrdiff_t(raster.width) * facts.channels * facts.bitDepth + 7) / 8;
    std::vector<std::uint8_t> row;
    try {
        row.resize(std::size_t(rowBytes));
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
    // A shrunk colour picture's thumbnail: a quarter less time, a tenth
    // more bytes; a calculator picture's: the same size.
    if (!error && packing == PngPacking::Fast)
        error = spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    if (!error)
        error = spng_set_ihdr(ctx, &ihdr);
    if (!error)
        error = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (int y = 0; !error && y < raster.height; ++y) {
        std::uint8_t *out = row.data();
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
        const auto *bytes = static_cast<const std::byte *>(png.get());
        return Bytes(bytes, bytes + size);
    } catch (const std::bad_alloc &) {
        return {{CodecError::OutOfMemory, {}}, {}};
    }
}

Result<Bytes> EncodeBlackWhiteBitmapRaster(const Raster &raster)
{
    const Result<Raster> black = blackPixelsOf(raster);
    if (!black.ok())
        return black.status;
    const Raster &mono = black.value;
    const int width = mono.width;
    const int height = mono.height;
    // Rows of whole 32-bit words, bottom up, as a Mono raster holds them
    // top down; the bits past the width 0.
    const std::int64_t stride = mono.stride;
    const std::int64_t pixelsAt = BmpFileHeaderSize + InfoHeaderSize + MonoTableSize;
    Result<Bytes> encoded;
    Bytes &out = encoded.value;
    if (const CodecStatus room = sized(out, pixelsAt + stride * height); !room.ok())
        return room;
    putBitmapHeaders(out, width, height, 1, stride, pixelsAt, 2);
    put32(out, 54, 0x00FFFFFF);                 // white, then black
    put32(out, 58, 0x00000000);

    const std::int64_t used = (std::int64_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint8_t *>(out.data() + pixelsAt + stride * (height - 1 - y));
        std::memcpy(row, mono.line(y), std::size_t(used));
        row[used - 1] &= LastByteMask(width);
        std::memset(row + used, 0, std::size_t(stride - used));
    }
    return encoded;
}

Result<Bytes> EncodeColourBitmapRaster(const Raster &raster)
{
    if (raster.isNull())
        return {{CodecError::EmptyPicture, {}}, {}};
    const int width = raster.width;
    const int height = raster.height;
    const std::int64_t stride = BmpStride(width, 24);
    const std::int64_t pixelsAt = BmpFileHeaderSize + InfoHeaderSize;
    Result<Bytes> encoded;
    Bytes &out = encoded.value;
    if (const CodecStatus room = sized(out, pixelsAt + stride * height); !room.ok())
        return room;
    putBitmapHeaders(out, width, height, 24, stride, pixelsAt, 0);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint8_t *>(out.data() + pixelsAt + stride * (height - 1 - y));
        for (int x = 0; x < width; ++x, row += 3) {
            const Argb pixel = raster.pixel(x, y);
            row[0] = std::uint8_t(BlueOf(pixel));
            row[1] = std::uint8_t(GreenOf(pixel));
            row[2] = std::uint8_t(RedOf(pixel));
        }
    }
    return encoded;
}

Result<Bytes> EncodePbmRaster(const Raster &raster)
{
    const Result<Raster> black = blackPixelsOf(raster);
    if (!black.ok())
        return black.status;
    const Raster &mono = black.value;
    const std::int64_t used = (std::int64_t(mono.width) + 7) / 8;
    const std::string head = "P4\n" + std::to_string(mono.width) + ' ' + std::to_string(mono.height) + '\n';
    Result<Bytes> encoded;
    Bytes &out = encoded.value;
    if (const CodecStatus room = sized(out, std::int64_t(head.size()) + used * mono.height); !room.ok())
        return room;
    std::memcpy(out.data(), head.data(), head.size());
    auto *row = reinterpret_cast<std::uint8_t *>(out.data()) + head.size();
    for (int y = 0; y < mono.height; ++y, row += used) {
        std::memcpy(row, mono.line(y), std::size_t(used));
        row[used - 1] &= LastByteMask(mono.width);
    }
    return encoded;
}

std::optional<Raster> ReadPlainBitmap(ByteView data, Size limit)
{
    const BmpHeader header = ParseBmpHeader(data);
    // Qt misreads the other sizes of info header, and refuses a version 5
    // header whose reserved field is set.
    if (!header.valid || header.compression != 0 || header.planes != 1
        || (header.infoSize != 40 && header.infoSize != 108 && header.infoSize != 124)
        || (header.infoSize == 124 && Le32At(data, BmpFileHeaderSize + 120) != 0))
        return std::nullopt;
    if (header.bitCount != 1 && header.bitCount != 24)
        return std::nullopt;
    const std::int64_t width = header.width;
    const std::int64_t height = std::llabs(header.height);
    if (width < 1 || height < 1 || width > limit.width || height > limit.height || width * height > QtMostBmpPixels)
        return std::nullopt;
    const bool mono = header.bitCount == 1;
    if (mono ? std::int64_t(width + 31) / 32 * 4 * height > QtMostImageBytes : width * height * 4 > QtMostImageBytes)
        return std::nullopt;

    // A set bit is black when the second colour is, a clear one when the first is.
    const std::int64_t tableAt = BmpFileHeaderSize + header.infoSize;
    std::uint8_t whenClear = 0;
    std::uint8_t whenSet = 0;
    if (mono) {
        if (header.coloursUsed != 0 && header.coloursUsed != 2)
            return std::nullopt;
        for (int entry = 0; entry < 2; ++entry) {
            const std::uint32_t colour = Le32At(data, tableAt + 4 * entry) & 0xFFFFFF;   // the fourth byte is not read
            if (colour != 0 && colour != 0xFFFFFF)
                return std::nullopt;
            (entry == 0 ? whenClear : whenSet) = colour == 0 ? 0xFF : 0x00;
        }
    }
    // Qt reads the pixels from the end of the table when the file's offset
    // points before it.
    const std::int64_t tableEnd = tableAt + (mono ? MonoTableSize : 0);
    const std::int64_t stride = BmpStride(width, header.bitCount);
    if (header.pixelsAt < tableEnd || header.pixelsAt > std::numeric_limits<std::int32_t>::max()
        || std::int64_t(data.size()) < header.pixelsAt + stride * height)
        return std::nullopt;

    Raster raster = Raster::make(int(width), int(height), mono ? Raster::Format::Mono : Raster::Format::Rgb32);
    if (raster.isNull())
        return std::nullopt;
    const bool topDown = header.height < 0;
    const auto *pixels = reinterpret_cast<const std::uint8_t *>(data.data()) + header.pixelsAt;
    for (int y = 0; y < raster.height; ++y) {
        const std::uint8_t *in = pixels + stride * (topDown ? y : raster.height - 1 - y);
        std::uint8_t *out = raster.line(y);
        if (mono) {
            const std::ptrdiff_t used = (width + 7) / 8;
            for (std::ptrdiff_t i = 0; i < used; ++i)
                out[i] = std::uint8_t((in[i] & whenSet) | (~in[i] & whenClear));
            out[used - 1] &= LastByteMask(raster.width);
        } else {
            for (int x = 0; x < raster.width; ++x, in += 3) {
                const std::uint32_t pixel = 0xFF000000u | std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0];
                std::memcpy(out + std::ptrdiff_t(x) * 4, &pixel, sizeof pixel);
            }
        }
    }
    return raster;
}

namespace {

bool isPbmSpace(std::byte c)
{
    const auto value = std::uint8_t(c);
    return value == ' ' || (value >= '\t' && value <= '\r');
}

// A side of at most Qt's 32767 in decimal digits at, which then stands
// past them; nothing for none or more.
std::optional<int> pbmSide(ByteView data, std::size_t &at)
{
    int value = 0;
    const std::size_t first = at;
    while (at < data.size() && std::uint8_t(data[at]) >= '0' && std::uint8_t(data[at]) <= '9') {
        value = value * 10 + (std::uint8_t(data[at]) - '0');
        if (value > 32767)
            return std::nullopt;
        ++at;
    }
    return at > first ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<Raster> ReadPlainPbm(ByteView data, Size limit)
{
    if (data.size() < 3 || std::uint8_t(data[0]) != 'P' || std::uint8_t(data[1]) != '4')
        return std::nullopt;
    std::size_t at = 2;
    std::optional<int> sides[2];
    for (std::optional<int> &side : sides) {
        const std::size_t before = at;
        while (at < data.size() && isPbmSpace(data[at]))
            ++at;
        if (at == before || !(side = pbmSide(data, at)))
            return std::nullopt;
    }
    // The one character after the height ends the header, whatever follows.
    if (at >= data.size() || !isPbmSpace(data[at]))
        return std::nullopt;
    ++at;
    const int width = *sides[0];
    const int height = *sides[1];
    if (width < 1 || height < 1 || width > limit.width || height > limit.height
        || std::int64_t(width + 31) / 32 * 4 * height > std::int64_t(MostDecodedMiB) << 20)
        return std::nullopt;
    const std::ptrdiff_t used = (width + 7) / 8;
    if (std::int64_t(data.size() - at) < std::int64_t(used) * height)
        return std::nullopt;

    Raster raster = Raster::make(width, height, Raster::Format::Mono);
    if (raster.isNull())
        return std::nullopt;
    const auto *rows = reinterpret_cast<const std::uint8_t *>(data.data()) + at;
    for (int y = 0; y < height; ++y) {
        std::uint8_t *out = raster.line(y);
        std::memcpy(out, rows + used * y, std::size_t(used));
        out[used - 1] &= LastByteMask(width);
    }
    return raster;
}
