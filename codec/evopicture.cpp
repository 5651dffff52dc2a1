#include "codec/evopicture.h"

#include "common/text.h"

#include <algorithm>

namespace Evo {

namespace {


CodecStatus checkData(ByteView data, std::size_t size)
{
    if (data.size() < size)
        return CodecStatus{CodecError::TooShort, OfBytes(data.size(), size)};
    if (data.size() > size)
        return CodecStatus{CodecError::DamagedPicture, std::to_string(data.size()) + " bytes of data, not " + std::to_string(size)};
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

Result<Bytes> fileOf(std::uint64_t kind, std::string_view name,
                                            Result<Bytes> data)
{
    if (!data.ok())
        return data.status;
    Result<Bytes> nameBytes = EvoNameBytes(kind, name);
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

Result<IndexedPicture> DecodeEvoPicture(ByteView data)
{
    if (CodecStatus s = checkData(data, PictureDataSize); !s.ok())
        return s;
    if (ByteAt(data, 0) != PictureMarker)
        return CodecStatus{CodecError::DamagedPicture, "picture marker " + std::to_string(ByteAt(data, 0))};
    IndexedPicture picture{PictureWidth, PictureHeight, {}};
    picture.indices.reserve(std::size_t(PictureWidth) * PictureHeight);
    for (std::size_t i = PixelsAt; i < PictureDataSize; ++i) {
        picture.indices.push_back(std::uint8_t(ByteAt(data, i) >> 4));
        picture.indices.push_back(std::uint8_t(ByteAt(data, i) & 0x0F));
    }
    return picture;
}

Result<Bytes> EncodeEvoPicture(const IndexedPicture &picture)
{
    if (picture.width != PictureWidth || picture.height != PictureHeight
        || picture.indices.size() != std::size_t(PictureWidth) * PictureHeight)
        return CodecStatus{CodecError::TooLargeForFile, SizeDetail(picture.width, picture.height) + ", not "
                                                             + SizeDetail(PictureWidth, PictureHeight)};
    Bytes data;
    data.reserve(PictureDataSize);
    data.push_back(std::byte(PictureMarker));
    for (std::size_t i = 0; i < picture.indices.size(); i += 2) {
        const std::uint8_t left = picture.indices[i], right = picture.indices[i + 1];
        if (left >= PaletteIndices || right >= PaletteIndices)
            return CodecStatus{CodecError::DamagedPicture, "palette index " + std::to_string(std::max(left, right))};
        data.push_back(std::byte((left << 4) | right));
    }
    return data;
}

Result<Rgb565Picture> DecodeEvoImage(ByteView data)
{
    if (CodecStatus s = checkData(data, ImageDataSize); !s.ok())
        return s;
    const std::uint8_t marker = ByteAt(data, 0);
    if (marker != CalculatorImageMarker && marker != ConnectImageMarker)
        return CodecStatus{CodecError::DamagedPicture, "image marker " + std::to_string(marker)};
    Rgb565Picture image{ImageWidth, ImageHeight, {}, marker};
    image.colours.resize(std::size_t(ImageWidth) * ImageHeight);
    for (int stored = 0; stored < ImageHeight; ++stored) {
        const std::size_t from = PixelsAt + std::size_t(stored) * ImageRowBytes;
        std::uint16_t *row = image.colours.data() + std::size_t(ImageHeight - 1 - stored) * ImageWidth;
        for (int x = 0; x < ImageWidth; ++x)
            row[x] = std::uint16_t(ByteAt(data, from + 2 * x) | (ByteAt(data, from + 2 * x + 1) << 8));
    }
    return image;
}

Result<Bytes> EncodeEvoImage(const Rgb565Picture &image)
{
    if (image.width != ImageWidth || image.height != ImageHeight
        || image.colours.size() != std::size_t(ImageWidth) * ImageHeight)
        return CodecStatus{CodecError::TooLargeForFile, SizeDetail(image.width, image.height) + ", not "
                                                             + SizeDetail(ImageWidth, ImageHeight)};
    if (image.marker != CalculatorImageMarker && image.marker != ConnectImageMarker)
        return CodecStatus{CodecError::DamagedPicture, "image marker " + std::to_string(image.marker)};
    Bytes data;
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

Result<Bytes> EvoNameBytes(std::uint64_t kind, std::string_view name)
{
    const char *prefix = prefixOf(kind);
    if (!prefix)
        return CodecStatus{CodecError::NotAPicture, "kind " + std::to_string(kind)};
    const std::string_view p(prefix);
    if (name.size() != p.size() + 1 || name.substr(0, p.size()) != p || name.back() < '0' || name.back() > '9')
        return CodecStatus{CodecError::NotATokenName, Quoted(name) + "; the names are " + p.data() + "1 to "
                                                          + p.data() + "9 and " + p.data() + "0"};
    // 1 ... 9 are the first nine tokens, 0 the tenth.
    const int digit = name.back() - '0';
    const std::uint16_t token = std::uint16_t(firstTokenOf(kind) + (digit == 0 ? 9 : digit - 1));
    return Bytes{std::byte(token & 0xFF), std::byte(token >> 8), std::byte{0}, std::byte{0}};
}

Result<std::string> EvoNameText(std::uint64_t kind, ByteView name)
{
    const char *prefix = prefixOf(kind);
    if (!prefix)
        return CodecStatus{CodecError::NotAPicture, "kind " + std::to_string(kind)};
    if (name.size() != NameSize || ByteAt(name, 2) != 0 || ByteAt(name, 3) != 0)
        return CodecStatus{CodecError::NotATokenName, std::to_string(name.size()) + " name bytes"};
    const int token = ByteAt(name, 0) | (ByteAt(name, 1) << 8);
    const int offset = token - firstTokenOf(kind);
    if (offset < 0 || offset > 9)
        return CodecStatus{CodecError::NotATokenName, "token " + std::to_string(token)};
    return std::string(prefix) + char('0' + (offset + 1) % 10);
}

Result<Bytes> WriteEvoPictureFile(const IndexedPicture &picture, std::string_view name)
{
    return fileOf(KindPicture, name, EncodeEvoPicture(picture));
}

Result<Bytes> WriteEvoImageFile(const Rgb565Picture &image, std::string_view name)
{
    return fileOf(KindImage, name, EncodeEvoImage(image));
}

} // namespace Evo
