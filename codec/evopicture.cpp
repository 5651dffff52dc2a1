#include "codec/evopicture.h"
#include "codec/spanbytes.h"

#include <algorithm>

namespace Evo {

namespace {

using Core::Failure;
using Core::Fault;
using Core::U8;

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

Core::Status checkData(std::span<const std::byte> data, std::size_t size)
{
    if (data.size() < size)
        return Failure(Fault::TooShort, Core::OfBytes(data.size(), size));
    if (data.size() > size)
        return Failure(Fault::Damaged, std::to_string(data.size()) + " bytes of data, not " + std::to_string(size));
    return {};
}

const char *prefixOf(std::uint64_t kind)
{
    return kind == KindPicture ? "Pic" : kind == KindImage ? "Image" : nullptr;
}

std::uint16_t firstTokenOf(std::uint64_t kind)
{
    return kind == KindPicture ? FirstPictureToken : FirstImageToken;
}

Core::Result<std::vector<std::byte>> fileOf(std::uint64_t kind, std::string_view name,
                                            Core::Result<std::vector<std::byte>> data)
{
    if (!data.ok())
        return data.status;
    Core::Result<std::vector<std::byte>> nameBytes = EvoNameBytes(kind, name);
    if (!nameBytes.ok())
        return nameBytes.status;
    Variable var;
    var.kind = kind;
    var.metaVersion = MetaVersion;
    var.flags = PictureFlags;
    var.name = std::move(nameBytes.value);
    var.version = BodyVersion;
    var.data = std::move(data.value);
    return WriteEvoFile(var);
}

} // namespace

Core::Result<IndexedPicture> DecodeEvoPicture(std::span<const std::byte> data)
{
    if (Core::Status s = checkData(data, PictureDataSize); !s.ok())
        return s;
    if (U8(data, 0) != PictureMarker)
        return Failure(Fault::Damaged, "picture marker " + std::to_string(U8(data, 0)));
    IndexedPicture picture{PictureWidth, PictureHeight, {}};
    picture.indices.reserve(std::size_t(PictureWidth) * PictureHeight);
    for (std::size_t i = PixelsAt; i < PictureDataSize; ++i) {
        picture.indices.push_back(std::uint8_t(U8(data, i) >> 4));
        picture.indices.push_back(std::uint8_t(U8(data, i) & 0x0F));
    }
    return picture;
}

Core::Result<std::vector<std::byte>> EncodeEvoPicture(const IndexedPicture &picture)
{
    if (picture.width != PictureWidth || picture.height != PictureHeight
        || picture.indices.size() != std::size_t(PictureWidth) * PictureHeight)
        return Failure(Fault::TooLarge, sizeText(picture.width, picture.height) + " is not "
                                            + sizeText(PictureWidth, PictureHeight));
    std::vector<std::byte> data;
    data.reserve(PictureDataSize);
    data.push_back(std::byte(PictureMarker));
    for (std::size_t i = 0; i < picture.indices.size(); i += 2) {
        const std::uint8_t left = picture.indices[i], right = picture.indices[i + 1];
        if (left >= PaletteIndices || right >= PaletteIndices)
            return Failure(Fault::Damaged, "palette index " + std::to_string(std::max(left, right)));
        data.push_back(std::byte((left << 4) | right));
    }
    return data;
}

Core::Result<Rgb565Picture> DecodeEvoImage(std::span<const std::byte> data)
{
    if (Core::Status s = checkData(data, ImageDataSize); !s.ok())
        return s;
    const std::uint8_t marker = U8(data, 0);
    if (marker != CalculatorImageMarker && marker != ConnectImageMarker)
        return Failure(Fault::Damaged, "image marker " + std::to_string(marker));
    Rgb565Picture image{ImageWidth, ImageHeight, {}, marker};
    image.colours.resize(std::size_t(ImageWidth) * ImageHeight);
    for (int stored = 0; stored < ImageHeight; ++stored) {
        const std::size_t from = PixelsAt + std::size_t(stored) * ImageRowBytes;
        std::uint16_t *row = image.colours.data() + std::size_t(ImageHeight - 1 - stored) * ImageWidth;
        for (int x = 0; x < ImageWidth; ++x)
            row[x] = std::uint16_t(U8(data, from + 2 * x) | (U8(data, from + 2 * x + 1) << 8));
    }
    return image;
}

Core::Result<std::vector<std::byte>> EncodeEvoImage(const Rgb565Picture &image)
{
    if (image.width != ImageWidth || image.height != ImageHeight
        || image.colours.size() != std::size_t(ImageWidth) * ImageHeight)
        return Failure(Fault::TooLarge, sizeText(image.width, image.height) + " is not "
                                            + sizeText(ImageWidth, ImageHeight));
    if (image.marker != CalculatorImageMarker && image.marker != ConnectImageMarker)
        return Failure(Fault::Damaged, "image marker " + std::to_string(image.marker));
    std::vector<std::byte> data;
    data.reserve(ImageDataSize);
    data.push_back(std::byte(image.marker));
    for (int stored = 0; stored < ImageHeight; ++stored) {
        const std::uint16_t *row = image.colours.data() + std::size_t(ImageHeight - 1 - stored) * ImageWidth;
        for (int x = 0; x < ImageWidth; ++x) {
            data.push_back(std::byte(row[x] & 0xFF));
            data.push_back(std::byte(row[x] >> 8));
        }
    }
    return data;
}

Core::Result<std::vector<std::byte>> EvoNameBytes(std::uint64_t kind, std::string_view name)
{
    const char *prefix = prefixOf(kind);
    if (!prefix)
        return Failure(Fault::NotAPicture, "kind " + std::to_string(kind));
    const std::string_view p(prefix);
    if (name.size() != p.size() + 1 || name.substr(0, p.size()) != p || name.back() < '0' || name.back() > '9')
        return Failure(Fault::InvalidName, std::string(name) + ": " + p.data() + "1 to " + p.data() + "0");
    // 1 ... 9 are the first nine tokens, 0 the tenth.
    const int digit = name.back() - '0';
    const std::uint16_t token = std::uint16_t(firstTokenOf(kind) + (digit == 0 ? 9 : digit - 1));
    return std::vector<std::byte>{std::byte(token & 0xFF), std::byte(token >> 8), std::byte{0}, std::byte{0}};
}

Core::Result<std::string> EvoNameText(std::uint64_t kind, std::span<const std::byte> name)
{
    const char *prefix = prefixOf(kind);
    if (!prefix)
        return Failure(Fault::NotAPicture, "kind " + std::to_string(kind));
    if (name.size() != NameSize || U8(name, 2) != 0 || U8(name, 3) != 0)
        return Failure(Fault::InvalidName, std::to_string(name.size()) + " name bytes");
    const int token = U8(name, 0) | (U8(name, 1) << 8);
    const int offset = token - firstTokenOf(kind);
    if (offset < 0 || offset > 9)
        return Failure(Fault::InvalidName, "token " + std::to_string(token));
    return std::string(prefix) + char('0' + (offset + 1) % 10);
}

Core::Result<std::vector<std::byte>> WriteEvoPictureFile(const IndexedPicture &picture, std::string_view name)
{
    return fileOf(KindPicture, name, EncodeEvoPicture(picture));
}

Core::Result<std::vector<std::byte>> WriteEvoImageFile(const Rgb565Picture &image, std::string_view name)
{
    return fileOf(KindImage, name, EncodeEvoImage(image));
}

} // namespace Evo
