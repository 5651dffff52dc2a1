#include "picture/tiraster.h"

#include "codec/tifamily.h"
#include "common/text.h"
#include "picture/cepalette.h"
#include "picture/packedraster.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t blankOf(TiPictureKind kind)
{
    return kind == TiPictureKind::Image ? 0xFFFF : 0;
}

Raster::Format formatOf(TiPictureKind kind)
{
    switch (kind) {
    case TiPictureKind::Colour:
        return Raster::Format::CePalette;
    case TiPictureKind::Image:
        return Raster::Format::Rgb32;
    default:
        break;
    }
    return Raster::Format::Mono;
}

} // namespace

Raster RasterOfTiPixels(const TiPixels &pixels)
{
    if (pixels.kind == TiPictureKind::None)
        return {};
    Raster raster = Raster::make(pixels.width, pixels.height, formatOf(pixels.kind));
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x) {
            const std::uint16_t value = pixels.at(x, y);
            switch (pixels.kind) {
            case TiPictureKind::Monochrome:
                if (value & 1)
                    line[x / 8] = std::uint8_t(line[x / 8] | 0x80 >> x % 8);
                break;
            case TiPictureKind::Colour:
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

Result<TiPixels> TiPixelsOfRaster(const Raster &raster, TiPictureKind kind)
{
    TiPixels pixels = BlankTiPixels(kind);
    if (kind == TiPictureKind::None || raster.isNull())
        return {{CodecError::EmptyPicture, {}}, pixels};
    if (raster.width > pixels.width || raster.height > pixels.height)
        return {{CodecError::TooLarge, SizeDetail(raster.width, raster.height)}, pixels};
    std::fill(pixels.values.begin(), pixels.values.end(), blankOf(kind));

    const bool indexed = raster.format == Raster::Format::CePalette;
    const Raster mapped = kind == TiPictureKind::Colour && !indexed ? ToCePalette(raster, CeMapping::Nearest) : raster;
    if (mapped.isNull())
        return {{CodecError::OutOfMemory, SizeDetail(raster.width, raster.height)}, pixels};
    for (int y = 0; y < mapped.height; ++y) {
        std::uint16_t *out = pixels.values.data() + std::ptrdiff_t(y) * pixels.width;
        if (kind == TiPictureKind::Colour) {
            const std::uint8_t *line = mapped.line(y);
            std::copy(line, line + mapped.width, out);
            continue;
        }
        for (int x = 0; x < mapped.width; ++x) {
            if (kind == TiPictureKind::Monochrome)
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
        if (!facts.decodable)
            return CodecStatus{CodecError::DamagedPicture, Joined(facts.problems, "; ")};
        return DecodePackedTiRaster(bytes, var, facts);
    }
    const Result<TiPixels> pixels = DecodeTi8xPicture(bytes, var);
    if (!pixels.ok())
        return pixels.status;
    Raster raster = RasterOfTiPixels(pixels.value);
    if (raster.isNull())
        return CodecStatus{CodecError::OutOfMemory, SizeDetail(pixels->width, pixels->height)};
    return raster;
}

Result<Bytes> EncodeTiPictureRaster(const Raster &raster, TiPictureKind kind, TiModel model, std::string_view name,
                                    std::string_view comment)
{
    const Result<TiPixels> pixels = TiPixelsOfRaster(raster, kind);
    if (!pixels.ok())
        return pixels.status;
    return EncodeTi8xPicture(pixels.value, model, name, comment);
}
