#include "codec/ti8xfile.h"

#include "codec/ti85file.h"
#include "codec/ti8xformat.h"
#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>

namespace {

using namespace Ti8x;

// The colours by the names the calculator gives them, as tivars_lib_py's
// table of the TI-BASIC colours (its RGBPalette) has them, in the
// calculator's RGB565 rounded to the nearest. Index 0 is no colour at all,
// and shows what is behind it (white on an empty graph).
constexpr std::uint16_t rgb565(int red, int green, int blue)
{
    return std::uint16_t((red * 31 + 127) / 255 << 11 | (green * 63 + 127) / 255 << 5 | (blue * 31 + 127) / 255);
}

constexpr TiCeColour Palette[] = {
    {"transparent", rgb565(255, 255, 255)},
    {"BLUE", rgb565(0, 0, 255)},
    {"RED", rgb565(255, 0, 0)},
    {"BLACK", rgb565(0, 0, 0)},
    {"MAGENTA", rgb565(255, 0, 255)},
    {"GREEN", rgb565(0, 158, 0)},
    {"ORANGE", rgb565(255, 142, 32)},
    {"BROWN", rgb565(182, 32, 0)},
    {"NAVY", rgb565(0, 0, 134)},
    {"LTBLUE", rgb565(0, 146, 255)},
    {"YELLOW", rgb565(255, 255, 0)},
    {"WHITE", rgb565(255, 255, 255)},
    {"LTGRAY", rgb565(231, 227, 231)},
    {"MEDGRAY", rgb565(199, 195, 199)},
    {"GRAY", rgb565(142, 138, 142)},
    {"DARKGRAY", rgb565(81, 85, 81)},
};
static_assert(std::size(Palette) == PaletteSize);

// The lengths a picture of the type may have, for a report.
std::string lengthsOfType(int type)
{
    std::string lengths;
    for (const TiKind &kind : TiKinds) {
        const int size = Ti8xDataSize(kind.layout);
        if (kind.type == type && size > 0 && LayoutOf(kind) == TiLayout::Z80
            && lengths.find(std::to_string(size)) == std::string::npos)
            lengths += (lengths.empty() ? "" : " or ") + std::to_string(size);
    }
    return lengths;
}

void decodeMonochrome(const std::uint8_t *data, TiPixels &pixels)
{
    for (int y = 0; y < MonoHeight; ++y) {
        for (int x = 0; x < MonoWidth; ++x)
            pixels.values[y * MonoWidth + x] = data[y * MonoRowBytes + x / 8] >> (7 - x % 8) & 1;
    }
}

void decodeColour(const std::uint8_t *data, TiPixels &pixels)
{
    for (int y = 0; y < ColourHeight; ++y) {
        for (int x = 0; x < ColourWidth; ++x) {
            const int byte = data[y * ColourRowBytes + x / 2];
            pixels.values[y * ColourWidth + x] = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
        }
    }
}

void decodeImage(const std::uint8_t *data, TiPixels &pixels)
{
    for (int stored = 0; stored < ImageHeight; ++stored) {
        const std::uint8_t *row = data + stored * ImageRowBytes;
        const int y = ImageHeight - 1 - stored;
        for (int x = 0; x < ImageWidth; ++x)
            pixels.values[y * ImageWidth + x] = std::uint16_t(row[2 * x] | row[2 * x + 1] << 8);
    }
}

// A group variable, as a calculator makes one, holds its members' entries
// and data one after the other. An entry: the type (its low six bits), a
// byte, the version, two bytes, the archive page, then the name: three
// bytes of a token, or a length and that many characters (a list's name
// ends in one byte more).
constexpr int GroupType = 0x17;
constexpr int MemberHeader = 6;
constexpr int MemberTokenSize = 3;
constexpr int MemberTypeMask = 0x3F;

bool namedByLength(int type)
{
    return type == 0x05 || type == 0x06 || type == 0x15 || type == GroupType;
}

bool isList(int type)
{
    return type == 0x01 || type == 0x0D;
}

// The length of a member's data from where it starts, or -1 for a type
// whose length this program does not know.
std::int64_t memberDataLength(ByteView bytes, std::int64_t at, int type)
{
    switch (type) {
    case 0x00: return 9;    // a real number
    case 0x0C: return 18;   // a complex number
    case 0x01: return LengthSize + 9 * std::int64_t(Le16At(bytes, at));
    case 0x0D: return LengthSize + 18 * std::int64_t(Le16At(bytes, at));
    case 0x02: return 2 + 9 * std::int64_t(ByteAt(bytes, at)) * ByteAt(bytes, at + 1);
    case 0x03: case 0x04: case 0x05: case 0x06: case PictureType: case 0x08:
    case 0x15: case GroupType: case ImageType:
        return LengthSize + Le16At(bytes, at);
    }
    return -1;
}

// The members of a group variable, each where its data (its length word
// included) lies. A member this program cannot step over ends the list,
// with a problem saying so; nothing outside the group's data is read.
std::vector<TiVariable> groupMembers(ByteView bytes, TiModel model, const TiVariable &group,
                                     std::vector<std::string> &problems)
{
    std::vector<TiVariable> members;
    const std::int64_t end = std::min<std::int64_t>(std::int64_t(bytes.size()), group.dataOffset + group.dataSize);
    for (std::int64_t at = group.dataOffset + LengthSize; at < end;) {
        TiVariable member;
        member.type = ByteAt(bytes, at) & MemberTypeMask;
        member.layout = TiLayout::Z80;
        member.version = ByteAt(bytes, at + 2);
        member.archived = ByteAt(bytes, at + MemberHeader - 1) != 0;
        std::int64_t nameAt = at + MemberHeader;
        std::int64_t nameSize = MemberTokenSize;
        if (namedByLength(member.type) || isList(member.type))
            nameSize = ByteAt(bytes, nameAt++);
        Bytes field;
        AppendBytes(field, BytesAt(bytes, nameAt, std::min<std::int64_t>(nameSize, EntryNameSize)));
        field.resize(EntryNameSize, std::byte{0});
        member.name = TiVariableName(field, model, member.type);
        member.dataOffset = nameAt + nameSize;
        const std::int64_t length = memberDataLength(bytes, member.dataOffset, member.type);
        if (length < 0 || member.dataOffset + length > end) {
            problems.push_back(length < 0 ? "group " + TiPrintableName(group.name) + " holds "
                                                + TiTypeName(member.type, TiLayout::Z80) + ", which this program cannot step over"
                                          : "member " + TiPrintableName(member.name) + " of group "
                                                + TiPrintableName(group.name) + " runs past the group's data");
            break;
        }
        member.dataSize = length;
        member.kind = Ti8xKindOf(bytes, model, member);
        members.push_back(member);
        at = member.dataOffset + length;
    }
    return members;
}

} // namespace

const TiKind *Ti8xKindOf(ByteView, TiModel model, const TiVariable &var)
{
    if (var.layout != TiLayout::Z80)
        return nullptr;
    const std::string_view signature = TiModelRowOf(model).signature;
    for (const TiKind &kind : TiKinds) {
        if (kind.type == var.type && Ti8xDataSize(kind.layout) == var.dataSize && LayoutOf(kind) == TiLayout::Z80
            && TiModelRowOf(kind.model).written == signature)
            return &kind;
    }
    return nullptr;
}

int Ti8xDataSize(TiPictureLayout layout)
{
    switch (layout) {
    case TiPictureLayout::Mono96x63: return MonoDataSize;
    case TiPictureLayout::Colour266x165: return ColourDataSize;
    case TiPictureLayout::Image133x83: return ImageDataSize;
    case TiPictureLayout::Mono128x63: return int(Ti85::PictureDataSize);
    default: break;
    }
    return 0;
}

std::span<const TiCeColour> TiCePalette()
{
    return Palette;
}

Result<TiPixels> DecodeTi8xPicture(ByteView bytes, const TiVariable &var)
{
    if (var.layout != TiLayout::Z80 || !IsTiPictureVariable(var))
        return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    const TiPictureFacts facts = CheckTi8xPicture(bytes, var);
    if (!facts.decodable)
        return CodecStatus{CodecError::DamagedPicture, Joined(facts.problems, "; ")};

    TiPixels pixels = BlankTiPixels(var.kind->layout);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data()) + var.dataOffset;
    switch (var.kind->layout) {
    case TiPictureLayout::Mono96x63: decodeMonochrome(data + PixelsAt, pixels); break;
    case TiPictureLayout::Colour266x165: decodeColour(data + PixelsAt, pixels); break;
    case TiPictureLayout::Image133x83: decodeImage(data + ImagePixelsAt, pixels); break;
    default: return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    }
    return pixels;
}

Bytes Ti8xPictureData(const TiPixels &pixels)
{
    const int dataSize = Ti8xDataSize(pixels.layout);
    const std::size_t count = std::size_t(std::max(pixels.width, 0)) * std::size_t(std::max(pixels.height, 0));
    if (dataSize == 0 || Size{pixels.width, pixels.height} != TiLayoutRowOf(pixels.layout).stored
        || pixels.values.size() != count)
        return {};

    Bytes data(std::size_t(dataSize), std::byte{0});
    data[0] = std::byte((dataSize - LengthSize) & 0xFF);
    data[1] = std::byte((dataSize - LengthSize) >> 8);
    auto *out = reinterpret_cast<std::uint8_t *>(data.data());
    switch (pixels.layout) {
    case TiPictureLayout::Mono96x63:
        for (int y = 0; y < MonoHeight; ++y)
            for (int x = 0; x < MonoWidth; ++x)
                if (pixels.at(x, y) & 1)
                    out[PixelsAt + y * MonoRowBytes + x / 8] |= std::uint8_t(0x80 >> x % 8);
        break;
    case TiPictureLayout::Colour266x165:
        for (int y = 0; y < ColourHeight; ++y)
            for (int x = 0; x < ColourWidth; ++x)
                out[PixelsAt + y * ColourRowBytes + x / 2] |= std::uint8_t((pixels.at(x, y) & 0x0F) << (x % 2 == 0 ? 4 : 0));
        break;
    case TiPictureLayout::Image133x83:
        out[ImagePixelsAt - 1] = ImageTag;
        for (int y = 0; y < ImageHeight; ++y) {
            std::uint8_t *row = out + ImagePixelsAt + (ImageHeight - 1 - y) * ImageRowBytes;
            for (int x = 0; x < ImageWidth; ++x) {
                row[2 * x] = std::uint8_t(pixels.at(x, y) & 0xFF);
                row[2 * x + 1] = std::uint8_t(pixels.at(x, y) >> 8);
            }
        }
        break;
    default:
        break;
    }
    return data;
}

Result<Bytes> EncodeTi8xFile(TiModel model, std::string_view comment, const std::vector<Ti8xEntry> &entries)
{
    const TiModelRow &facts = TiModelRowOf(model);
    if (facts.layout() != TiLayout::Z80)
        return {{CodecError::UnknownFileType, {}}, {}};
    // A character no byte holds is refused, as for the 68k files.
    if (const CodecStatus check = CheckTiField(comment, TiCommentLimit, CodecError::CommentTooLong); !check.ok())
        return {check, {}};

    const int headerSize = facts.header == TiEntryHeader::Short ? ShortEntryHeader : LongEntryHeader;
    std::int64_t sectionSize = 0;
    for (const Ti8xEntry &entry : entries)
        sectionSize += entryPrefix(headerSize) + std::int64_t(entry.data.size());
    if (sectionSize > MaxSectionSize) {
        return {{CodecError::TooLargeForFile, "the variables take over " + std::to_string(MaxSectionSize) + " bytes"},
                {}};
    }

    Bytes section;
    section.reserve(std::size_t(sectionSize));
    for (const Ti8xEntry &entry : entries) {
        AppendLe16(section, std::uint32_t(headerSize));
        AppendLe16(section, std::uint32_t(entry.data.size()));
        AppendByte(section, unsigned(entry.type));
        AppendField(section, TextOfBytes(entry.nameField), EntryNameSize);
        if (headerSize == LongEntryHeader) {
            AppendByte(section, unsigned(entry.version));
            AppendByte(section, entry.archived ? ArchivedFlag : 0);
        }
        AppendLe16(section, std::uint32_t(entry.data.size()));
        AppendBytes(section, entry.data);
    }

    Bytes out;
    out.reserve(SectionOffset + section.size() + ChecksumSize);
    AppendText(out, facts.written);
    AppendText(out, facts.frame);
    AppendField(out, Utf8ToLatin1(comment), CommentSize);
    AppendLe16(out, std::uint32_t(section.size()));
    AppendBytes(out, section);
    AppendLe16(out, ByteSum(section));
    return {{}, std::move(out)};
}

Result<Bytes> EncodeTi8xPicture(const TiPixels &pixels, const TiKind &kind, std::string_view name,
                                std::string_view comment)
{
    Bytes data = pixels.layout == kind.layout ? Ti8xPictureData(pixels) : Bytes();
    if (data.empty())
        return {{CodecError::EmptyPicture, {}}, {}};
    const Result<TiToken> token = ParseTiTokenName(name, kind);
    if (!token.ok())
        return {token.status, {}};
    return EncodeTi8xFile(kind.model, comment, {{kind.type, token->field, kind.version, kind.archived, std::move(data)}});
}

TiFile ParseTi8xFile(ByteView bytes, TiModel model, bool groupName)
{
    TiFile file;
    file.model = model;
    const std::int64_t size = std::int64_t(bytes.size());
    const std::int64_t sectionEnd = SectionOffset + Le16At(bytes, SectionSizeOffset);
    if (size < SectionOffset) {
        file.problems.push_back("file ends in its header (" + OfBytes(size, SectionOffset) + ")");
    } else if (size < sectionEnd + ChecksumSize) {
        file.problems.push_back("file shorter than its data section (" + OfBytes(size, sectionEnd + ChecksumSize) + ")");
    } else {
        const std::uint16_t stored = Le16At(bytes, sectionEnd);
        const std::uint16_t computed = ByteSum(bytes.subspan(SectionOffset, std::size_t(sectionEnd - SectionOffset)));
        if (stored != computed)
            file.problems.push_back("checksum stored " + TiHex(stored, 4) + ", computed " + TiHex(computed, 4));
    }

    // What is there of the section; an entry that does not fit it ends the list.
    const std::int64_t end = std::min(sectionEnd, size);
    int number = 0;
    for (std::int64_t at = SectionOffset; at < end;) {
        ++number;
        const int headerSize = Le16At(bytes, at + EntryHeaderSizeAt);
        if (at + LengthSize <= end && headerSize != ShortEntryHeader && headerSize != LongEntryHeader) {
            file.problems.push_back("entry " + std::to_string(number) + " has a header of " + std::to_string(headerSize)
                                    + " bytes, expected " + std::to_string(ShortEntryHeader) + " or "
                                    + std::to_string(LongEntryHeader));
            break;
        }
        if (at + LengthSize > end || at + entryPrefix(headerSize) > end) {
            file.problems.push_back("entry " + std::to_string(number) + " runs past the data section");
            break;
        }
        TiVariable var;
        var.type = ByteAt(bytes, at + EntryTypeAt);
        var.name = TiVariableName(BytesAt(bytes, at + EntryNameAt, EntryNameSize), model, var.type);
        var.layout = TiLayout::Z80;
        var.dataSize = Le16At(bytes, at + EntryDataSizeAt);
        var.dataOffset = at + entryPrefix(headerSize);
        if (headerSize == LongEntryHeader) {
            var.version = ByteAt(bytes, at + EntryVersionAt);
            var.archived = (ByteAt(bytes, at + EntryFlagAt) & ArchivedFlag) != 0;
        }
        var.kind = Ti8xKindOf(bytes, model, var);
        const int secondSize = Le16At(bytes, at + LengthSize + headerSize);
        if (secondSize != var.dataSize) {
            file.problems.push_back("entry " + std::to_string(number) + " gives its data length as "
                                    + std::to_string(var.dataSize) + " and as " + std::to_string(secondSize));
        }
        if (var.type == GroupType && var.dataOffset + var.dataSize <= sectionEnd) {
            std::vector<TiVariable> members = groupMembers(bytes, model, var, file.problems);
            file.variables.insert(file.variables.end(), members.begin(), members.end());
            file.group = true;
        } else {
            file.variables.push_back(var);
        }
        if (var.dataOffset + var.dataSize > sectionEnd) {
            file.problems.push_back("the data of " + TiPrintableName(var.name) + " runs past the data section");
            break;
        }
        at = var.dataOffset + var.dataSize;
    }

    file.group = file.group || groupName || file.variables.size() != 1;
    if (file.group && std::none_of(file.variables.cbegin(), file.variables.cend(), IsTiPictureVariable))
        file.problems.push_back("no picture variables");
    if (file.group && TiModelOfSignature(bytes) == model) {
        for (const TiVariable &var : file.variables) {
            if (var.kind && var.kind->model != model)
                file.model = var.kind->model;
        }
    }
    return file;
}

TiPictureFacts CheckTi8xPicture(ByteView bytes, const TiVariable &var)
{
    TiPictureFacts facts;
    facts.dataSize = int(var.dataSize);
    facts.size = facts.dataSize;
    if (!IsTiPictureVariable(var)) {
        facts.problems.push_back("not a picture variable (" + TiTypeName(var.type, TiLayout::Z80) + ")");
        return facts;
    }
    if (!var.kind) {
        facts.problems.push_back("data of " + std::to_string(var.dataSize) + " bytes, expected "
                                 + lengthsOfType(var.type));
        return facts;
    }
    const Size stored = StoredSize(*var.kind);
    facts.cols = stored.width;
    facts.rows = stored.height;

    const std::int64_t end = var.dataOffset + var.dataSize;
    if (std::int64_t(bytes.size()) < end) {
        facts.problems.push_back("file shorter than its picture (" + OfBytes(std::int64_t(bytes.size()), end) + ")");
        return facts;
    }
    facts.decodable = true;

    const int length = Le16At(bytes, var.dataOffset);
    if (length != var.dataSize - LengthSize)
        facts.problems.push_back("picture length " + std::to_string(length) + ", expected "
                                 + std::to_string(var.dataSize - LengthSize));
    // Older link software wrote the C SE's colour pictures as version 0:
    // read as the kind they are, said.
    if (var.kind->version != 0 && var.version != var.kind->version)
        facts.problems.push_back("entry version " + TiHex(unsigned(var.version), 2) + ", expected "
                                 + TiHex(unsigned(var.kind->version), 2));
    if (var.kind->layout == TiPictureLayout::Image133x83) {
        const int tag = ByteAt(bytes, var.dataOffset + ImagePixelsAt - 1);
        if (tag != ImageTag)
            facts.problems.push_back("image tag " + TiHex(unsigned(tag), 2) + ", expected " + TiHex(ImageTag, 2));
    }
    return facts;
}
