#include "codec/im8cimage.h"

#include <algorithm>
#include <string>

namespace Im8c {

namespace {


} // namespace

bool IsIm8cAppVar(ByteView appVarData)
{
    if (appVarData.size() < TagAt + sizeof Tag)
        return false;
    for (std::size_t i = 0; i < sizeof Tag; ++i)
        if (ByteAt(appVarData, TagAt + i) != std::uint8_t(Tag[i]))
            return false;
    return true;
}

Result<PaletteImage> DecodeIm8cImage(ByteView appVarData)
{
    if (!IsIm8cAppVar(appVarData))
        return CodecStatus{CodecError::UnknownFileType, "no IM8C tag"};
    const std::size_t length = std::size_t(ByteAt(appVarData, LengthAt) | (ByteAt(appVarData, LengthAt + 1) << 8));
    if (appVarData.size() - TagAt < length)
        return CodecStatus{CodecError::TooShort, OfBytes(appVarData.size(), TagAt + length)};
    const auto bytes = appVarData.first(TagAt + length);
    if (bytes.size() < PaletteAt)
        return CodecStatus{CodecError::TooShort, OfBytes(bytes.size(), PaletteAt)};

    const std::uint32_t width = Le24At(bytes, WidthAt), height = Le24At(bytes, HeightAt);
    if (width == 0 || height == 0)
        return CodecStatus{CodecError::EmptyPicture, SizeDetail(width, height)};
    if (width > MaxSide || height > MaxSide)
        return CodecStatus{CodecError::TooLarge, SizeDetail(width, height)};
    if (ByteAt(bytes, PaletteMarkerAt) != PaletteMarker)
        return CodecStatus{CodecError::DamagedPicture, "palette marker " + std::to_string(ByteAt(bytes, PaletteMarkerAt))};
    PaletteImage image;
    image.width = int(width);
    image.height = int(height);
    image.hasAlpha = ByteAt(bytes, HasAlphaAt) != 0;
    image.transparentIndex = ByteAt(bytes, TransparentAt);
    const std::size_t colours = ByteAt(bytes, PaletteSizeAt) == 0 ? 256 : ByteAt(bytes, PaletteSizeAt);
    const std::size_t pixelsAt = PaletteAt + 2 * colours;
    if (bytes.size() < pixelsAt)
        return CodecStatus{CodecError::TooShort, OfBytes(bytes.size(), pixelsAt)};
    for (std::size_t i = 0; i < colours; ++i)
        image.palette.push_back(std::uint16_t(ByteAt(bytes, PaletteAt + 2 * i) | (ByteAt(bytes, PaletteAt + 2 * i + 1) << 8)));

    // A run of two bytes gives at most 129 pixels; a stream that cannot
    // hold the picture, less one left-out literal run, is refused before
    // anything is allocated for it.
    const std::size_t pixels = std::size_t(width) * height;
    const std::size_t stream = bytes.size() - pixelsAt;
    const std::size_t most = (stream / 2) * (0x7F + RunBase) + (stream % 2) + LongestLiteral;
    if (pixels > most)
        return CodecStatus{CodecError::TooShort, std::to_string(stream) + " bytes of pixels for " + std::to_string(width)
                                            + " x " + std::to_string(height)};
    image.indices.reserve(pixels);
    std::size_t at = pixelsAt;
    while (at < bytes.size() && image.indices.size() < pixels) {
        const std::uint8_t control = ByteAt(bytes, at++);
        const std::size_t room = pixels - image.indices.size();
        if (control >= RunFlag) {
            if (at == bytes.size())
                return CodecStatus{CodecError::DamagedPicture, "a run without its index at the end"};
            const std::size_t count = std::min<std::size_t>((control & 0x7F) + RunBase, room);
            image.indices.insert(image.indices.end(), count, ByteAt(bytes, at++));
        } else {
            const std::size_t count = std::min<std::size_t>({control + LiteralBase, room, bytes.size() - at});
            for (std::size_t i = 0; i < count; ++i)
                image.indices.push_back(ByteAt(bytes, at++));
        }
    }
    if (at < bytes.size())
        return CodecStatus{CodecError::DamagedPicture, std::to_string(bytes.size() - at) + " bytes after the pixels"};
    image.missingPixels = pixels - image.indices.size();
    if (image.missingPixels > LongestLiteral)
        return CodecStatus{CodecError::TooShort, std::to_string(image.indices.size()) + " of " + std::to_string(pixels) + " pixels"};
    image.indices.resize(pixels, 0);
    for (std::uint8_t index : image.indices)
        if (index >= image.palette.size())
            return CodecStatus{CodecError::DamagedPicture, "index " + std::to_string(index) + " of a palette of "
                                               + std::to_string(image.palette.size())};
    return image;
}

} // namespace Im8c
