/*
 * Converts between the pixel values of TI pictures and rasters, with the variable decoder or the
 * file encoder at the far end. The colour kind of a layout steers both directions: it picks the
 * raster format on the way in and the value written on the way out. Decoding takes two paths, 68k
 * bitmaps straight to a raster and the others through TiPixels, while encoding goes through
 * TiPixels alone. Failures travel up as the status of a Result, so a caller checks ok() before it
 * uses the value.
 */
#include "picture/tiraster.h"

#include "codec/tifamily.h"
#include "common/text.h"
#include "picture/cepalette.h"
#include "picture/packedraster.h"

#include <algorithm>
#include <cstring>

namespace {

TiColours coloursOf(TiPictureLayout layout)
{
    return TiLayoutRowOf(layout).colours;
}

// White in RGB565 has all 16 bits set. Elsewhere 0 is the blank: a clear bit is white in a black
// and white picture, and index 0 is the transparent one in a colour picture.
std::uint16_t blankOf(TiPictureLayout layout)
{
    return coloursOf(layout) == TiColours::Rgb565 ? 0xFFFF : 0;
}

Raster::Format formatOf(TiColours colours)
{
    switch (colours) {
    case TiColours::Palette:
        return Raster::Format::CePalette;
    case TiColours::Rgb565:
        return Raster::Format::Rgb32;
    default:
        break;
    }
    return Raster::Format::Mono;
}

} // namespace

Raster RasterOfTiPixels(const TiPixels &pixels)
{
    const TiColours colours = coloursOf(pixels.layout);
    if (pixels.values.empty() || colours == TiColours::OwnPalette)
        return {};
    Raster raster = Raster::make(pixels.width, pixels.height, formatOf(colours));
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x) {
            const std::uint16_t value = pixels.at(x, y);
            switch (colours) {
            case TiColours::BlackWhite:
                // The leftmost pixel is the top bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                if (value & 1)
                    line[x / 8] = std::uint8_t(line[x / 8] | 0x80 >> x % 8);
                break;
            case TiColours::Palette:
                line[x] = std::uint8_t(value & 0x0F);
                break;
            default: {
                const Argb colour = RgbOf565(value);
                std::memcpy(line + std::ptrdiff_t(x) * 4, &colour, sizeof colour);
                break;
            }
            }
        }
    }
    return raster;
}

Result<TiPixels> TiPixelsOfRaster(const Raster &raster, TiPictureLayout layout)
{
    TiPixels pixels = BlankTiPixels(layout);
    const TiColours colours = coloursOf(layout);
    if (pixels.values.empty() || colours == TiColours::OwnPalette || raster.isNull())
        return {{CodecError::EmptyPicture, {}}, pixels};
    if (raster.width > pixels.width || raster.height > pixels.height)
        return {{CodecError::TooLarge, SizeDetail(raster.width, raster.height)}, pixels};
    // The loop below writes only what the raster covers, so the blank must be in place first.
    std::fill(pixels.values.begin(), pixels.values.end(), blankOf(layout));

    const bool palette = colours == TiColours::Palette;
    const bool indexed = raster.format == Raster::Format::CePalette;
    // Indices of this palette are kept as they are; matching them by colour again could change
    // them. For the other kinds the raster passes through unmapped and the loop converts it pixel
    // by pixel.
    const Raster mapped = palette && !indexed ? ToCePalette(raster, CeMapping::Nearest) : raster;
    if (mapped.isNull())
        return {{CodecError::OutOfMemory, SizeDetail(raster.width, raster.height)}, pixels};
    for (int y = 0; y < mapped.height; ++y) {
        // Rows advance by the picture's width, since the raster may be narrower.
        std::uint16_t *out = pixels.values.data() + std::ptrdiff_t(y) * pixels.width;
        if (palette) {
            const std::uint8_t *line = mapped.line(y);
            std::copy(line, line + mapped.width, out);
            continue;
        }
        for (int x = 0; x < mapped.width; ++x) {
            if (colours == TiColours::BlackWhite)
                out[x] = mapped.black(x, y) ? 1 : 0;
            else
                out[x] = Rgb565Of(DrawnOverWhite(mapped.pixel(x, y)));
        }
    }
    return pixels;
}

Result<Raster> DecodeTiPictureRaster(ByteView bytes, const TiVariable &var)
{
    if (var.layout == TiLayout::M68k) {
        if (!IsTiPictureVariable(var))
            return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type)};
        const TiPictureFacts facts = CheckTiPicture(bytes, var);
        // The facts of this check also steer the unpacking, so it has to come first.
        if (!facts.decodable)
            return CodecStatus{CodecError::DamagedPicture, Joined(facts.problems, "; ")};
        return DecodePackedTiRaster(bytes, var, facts);
    }
    const Result<TiPixels> pixels = DecodeTiPixels(bytes, var);
    if (!pixels.ok())
        return pixels.status;
    Raster raster = RasterOfTiPixels(pixels.value);
    // The pixels were decoded by now, so a null raster is put down to memory.
    if (raster.isNull())
        return CodecStatus{CodecError::OutOfMemory, SizeDetail(pixels->width, pixels->height)};
    return raster;
}

Result<Bytes> EncodeTiPictureRaster(const Raster &raster, const TiKind &kind, std::string_view name,
                                    std::string_view comment)
{
    const Result<TiPixels> pixels = TiPixelsOfRaster(raster, kind.layout);
    if (!pixels.ok())
        return pixels.status;
    return EncodeTiPixels(pixels.value, kind, name, comment);
}
