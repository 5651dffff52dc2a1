#include "picture/imagefiles.h"

#include "picture/imagedamage.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// The most bytes of the chunks before the pixels (text, a colour
// profile) libspng keeps, compressed or not: far more than any picture's.
constexpr std::size_t MostChunkBytes = std::size_t(16) << 20;

bool beyond(Size size, const std::optional<Size> &most)
{
    return most && (size.width > most->width || size.height > most->height);
}

CodecStatus cannotDecode(int error)
{
    if (error == SPNG_EMEM)
        return {CodecError::OutOfMemory, {}};
    return {CodecError::CannotDecode, spng_strerror(error)};
}

// A decoder of the bytes, or null for no memory.
SpngContext decoderOf(ByteView bytes)
{
    SpngContext context(spng_ctx_new(0), spng_ctx_free);
    if (context) {
        spng_set_chunk_limits(context.get(), MostChunkBytes, MostChunkBytes);
        spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
    }
    return context;
}

Size sizeOf(const spng_ihdr &ihdr)
{
    return {int(std::min<std::uint32_t>(ihdr.width, std::numeric_limits<int>::max())),
            int(std::min<std::uint32_t>(ihdr.height, std::numeric_limits<int>::max()))};
}

// 16 bits to 8, rounded as Qt rounds them (QRgba64's toArgb32).
std::uint8_t eightOf(std::uint16_t value)
{
    return std::uint8_t((value - (value >> 8) + 0x80) >> 8);
}

// RGBA bytes as 0xAARRGGBB words, in place.
void toArgb(std::uint8_t *pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const Argb value = ArgbOf(pixels[0], pixels[1], pixels[2], pixels[3]);
        std::memcpy(pixels, &value, sizeof value);
    }
}

// A 1-bit grey PNG as Qt's reader takes one, a bit a pixel: a Mono
// raster, its rows as the file packs them with their bits turned (a set
// bit is white there, black here). A batch of black-and-white pictures
// is read without widening each to 32 bits and back.
Result<DecodedRaster> readBlackAndWhite(spng_ctx *ctx, Result<DecodedRaster> read)
{
    Raster raster = Raster::make(read->size.width, read->size.height, Raster::Format::Mono);
    if (raster.isNull()) {
        read.status = {CodecError::OutOfMemory, SizeDetail(read->size.width, read->size.height)};
        return read;
    }
    std::size_t size = 0;
    int error = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    const std::size_t rowBytes = (std::size_t(read->size.width) + 7) / 8;
    if (!error && size != rowBytes * std::size_t(read->size.height))
        error = SPNG_EINTERNAL;
    std::vector<std::uint8_t> packed;
    try {
        if (!error) {
            packed.resize(size);
            error = spng_decode_image(ctx, packed.data(), packed.size(), SPNG_FMT_PNG, 0);
        }
    } catch (const std::bad_alloc &) {
        error = SPNG_EMEM;
    }
    if (error) {
        read.status = cannotDecode(error);
        return read;
    }
    // The bits past the last pixel of a row stay clear (white).
    const int spare = int(rowBytes * 8) - read->size.width;
    const std::uint8_t lastMask = std::uint8_t(0xFF << spare);
    for (int y = 0; y < read->size.height; ++y) {
        const std::uint8_t *from = packed.data() + std::size_t(y) * rowBytes;
        std::uint8_t *to = raster.line(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            to[i] = std::uint8_t(~from[i]);
        to[rowBytes - 1] &= lastMask;
    }
    read->raster = std::move(raster);
    return read;
}

} // namespace

std::optional<Size> PngImageSize(ByteView bytes)
{
    const SpngContext context = decoderOf(bytes);
    spng_ihdr ihdr{};
    if (!IsPng(bytes) || !context || spng_get_ihdr(context.get(), &ihdr) != 0)
        return std::nullopt;
    return sizeOf(ihdr);
}

Result<DecodedRaster> ReadPngImage(ByteView bytes, const ImageLimits &limits)
{
    if (!IsPng(bytes))
        return CodecStatus{CodecError::UnknownFileType, {}};
    const SpngContext context = decoderOf(bytes);
    if (!context)
        return CodecStatus{CodecError::OutOfMemory, {}};
    spng_ctx *ctx = context.get();
    Result<DecodedRaster> read;
    spng_ihdr ihdr{};
    int error = spng_get_ihdr(ctx, &ihdr);
    if (!error) {
        read->size = sizeOf(ihdr);
        if (beyond(read->size, limits.most)) {
            read.status = {CodecError::TooLarge, SizeDetail(ihdr.width, ihdr.height)};
            return read;
        }
    }
    // A decoder shows what a cut file has and says nothing of the rest.
    if (const CodecStatus damage = ImageDamage(bytes); !damage.ok()) {
        read.status = damage;
        return read;
    }
    if (error) {
        read.status = cannotDecode(error);
        return read;
    }
    if (const CodecStatus room = DecodeRoom(read->size); !room.ok()) {
        read.status = room;
        return read;
    }

    spng_trns trns{};
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
                       || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(ctx, &trns) == 0;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth == 1 && !alpha)
        return readBlackAndWhite(ctx, std::move(read));
    Raster raster = Raster::make(read->size.width, read->size.height, alpha ? Raster::Format::Argb32 : Raster::Format::Rgb32);
    if (raster.isNull()) {
        read.status = {CodecError::OutOfMemory, SizeDetail(ihdr.width, ihdr.height)};
        return read;
    }
    const std::size_t pixels = std::size_t(raster.width) * std::size_t(raster.height);
    std::uint8_t *into = raster.line(0);
    try {
        if (ihdr.bit_depth == 16) {
            std::vector<std::uint16_t> wide(pixels * 4);
            error = spng_decode_image(ctx, wide.data(), wide.size() * 2, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS);
            for (std::size_t i = 0; !error && i < wide.size(); ++i)
                into[i] = eightOf(wide[i]);
        } else {
            // Four bytes a pixel, straight into the raster's rows, which are
            // exactly as long.
            error = spng_decode_image(ctx, into, pixels * 4, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        }
    } catch (const std::bad_alloc &) {
        error = SPNG_EMEM;
    }
    if (error) {
        read.status = cannotDecode(error);
        return read;
    }
    toArgb(into, pixels);
    read->raster = std::move(raster);
    return read;
}
