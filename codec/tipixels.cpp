#include "codec/tipixels.h"

#include "codec/evofile.h"
#include "codec/ti85tifile.h"
#include "codec/ti8xfile.h"

TiPixels BlankTiPixels(TiPictureLayout layout)
{
    const Size size = TiLayoutRowOf(layout).stored;
    if (size.width <= 0)
        return {};
    return {layout, size.width, size.height, std::vector<std::uint16_t>(std::size_t(size.width) * std::size_t(size.height), 0)};
}

Result<TiPixels> DecodeTiPixels(ByteView bytes, const TiVariable &var)
{
    switch (var.layout) {
    case TiLayout::Z80:
        return DecodeTi8xPicture(bytes, var);
    case TiLayout::Evo:
        return DecodeEvoPixels(bytes, var);
    case TiLayout::Z80Named:
        return DecodeTi85Pixels(bytes, var);
    case TiLayout::M68k:
        break;
    }
    return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
}

Result<Bytes> EncodeTiPixels(const TiPixels &pixels, const TiKind &kind, std::string_view name, std::string_view comment)
{
    switch (LayoutOf(kind)) {
    case TiLayout::Z80:
        return EncodeTi8xPicture(pixels, kind, name, comment);
    case TiLayout::Evo:
        // No comment in the Evo's files.
        return EncodeEvoPixels(pixels, kind, name);
    case TiLayout::Z80Named:
        return EncodeTi85Pixels(pixels, kind, name, comment);
    case TiLayout::M68k:
        break;
    }
    return CodecStatus{CodecError::EmptyPicture, {}};
}
