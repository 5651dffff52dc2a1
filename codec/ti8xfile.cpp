#include "codec/ti8xfile.h"

#include "codec/ti8xformat.h"
#include "common/bytes.h"

#include <algorithm>

namespace {

using namespace Ti8x;

constexpr TiPictureKindFacts Kinds[] = {
    {TiPictureKind::Monochrome, "picture", PictureType, QSize(MonoWidth, MonoHeight), MonoDataSize,
     0, false, "Pic", PictureToken},
    // The colour kinds live in the archive; the TI-84 Plus CE keeps them there.
    {TiPictureKind::Colour, "colour picture", PictureType, QSize(ColourWidth, ColourHeight), ColourDataSize,
     ColourVersion, true, "Pic", PictureToken},
    {TiPictureKind::Image, "image", ImageType, QSize(ImageWidth, ImageHeight), ImageDataSize,
     ColourVersion, true, "Image", ImageToken},
};

constexpr TiTokenName PictureNames[] = {
    {"Pic1", PictureToken, 0}, {"Pic2", PictureToken, 1}, {"Pic3", PictureToken, 2}, {"Pic4", PictureToken, 3},
    {"Pic5", PictureToken, 4}, {"Pic6", PictureToken, 5}, {"Pic7", PictureToken, 6}, {"Pic8", PictureToken, 7},
    {"Pic9", PictureToken, 8}, {"Pic0", PictureToken, 9},
};
constexpr TiTokenName ImageNames[] = {
    {"Image1", ImageToken, 0}, {"Image2", ImageToken, 1}, {"Image3", ImageToken, 2}, {"Image4", ImageToken, 3},
    {"Image5", ImageToken, 4}, {"Image6", ImageToken, 5}, {"Image7", ImageToken, 6}, {"Image8", ImageToken, 7},
    {"Image9", ImageToken, 8}, {"Image0", ImageToken, 9},
};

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

bool isColourKind(TiPictureKind kind)
{
    return kind == TiPictureKind::Colour || kind == TiPictureKind::Image;
}

// The lengths a picture of the type may have, for a report.
QString lengthsOfType(int type)
{
    QStringList lengths;
    for (const TiPictureKindFacts &facts : Kinds) {
        if (facts.type == type)
            lengths << QString::number(facts.dataSize);
    }
    return lengths.join(QStringLiteral(" or "));
}

void decodeMonochrome(const uchar *data, TiPixels &pixels)
{
    for (int y = 0; y < MonoHeight; ++y) {
        for (int x = 0; x < MonoWidth; ++x)
            pixels.values[y * MonoWidth + x] = data[y * MonoRowBytes + x / 8] >> (7 - x % 8) & 1;
    }
}

void decodeColour(const uchar *data, TiPixels &pixels)
{
    for (int y = 0; y < ColourHeight; ++y) {
        for (int x = 0; x < ColourWidth; ++x) {
            const int byte = data[y * ColourRowBytes + x / 2];
            pixels.values[y * ColourWidth + x] = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
        }
    }
}

void decodeImage(const uchar *data, TiPixels &pixels)
{
    for (int stored = 0; stored < ImageHeight; ++stored) {
        const uchar *row = data + stored * ImageRowBytes;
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
qint64 memberDataLength(const QByteArray &bytes, qint64 at, int type)
{
    switch (type) {
    case 0x00: return 9;    // a real number
    case 0x0C: return 18;   // a complex number
    case 0x01: return LengthSize + 9 * qint64(Le16At(bytes, at));
    case 0x0D: return LengthSize + 18 * qint64(Le16At(bytes, at));
    case 0x02: return 2 + 9 * qint64(ByteAt(bytes, at)) * ByteAt(bytes, at + 1);
    case 0x03: case 0x04: case 0x05: case 0x06: case PictureType: case 0x08:
    case 0x15: case GroupType: case ImageType:
        return LengthSize + Le16At(bytes, at);
    }
    return -1;
}

// The members of a group variable, each where its data (its length word
// included) lies. A member this program cannot step over ends the list,
// with a problem saying so; nothing outside the group's data is read.
QList<TiVariable> groupMembers(const QByteArray &bytes, const TiVariable &group, QStringList &problems)
{
    QList<TiVariable> members;
    const qint64 end = std::min<qint64>(bytes.size(), group.dataOffset + group.dataSize);
    for (qint64 at = group.dataOffset + LengthSize; at < end;) {
        TiVariable member;
        member.type = ByteAt(bytes, at) & MemberTypeMask;
        member.layout = TiLayout::Z80;
        member.version = ByteAt(bytes, at + 2);
        member.archived = ByteAt(bytes, at + MemberHeader - 1) != 0;
        qint64 nameAt = at + MemberHeader;
        qint64 nameSize = MemberTokenSize;
        if (namedByLength(member.type) || isList(member.type))
            nameSize = ByteAt(bytes, nameAt++);
        const QByteArray field = bytes.mid(nameAt, std::min<qint64>(nameSize, EntryNameSize));
        member.name = TiTokenFieldName(field.leftJustified(EntryNameSize, '\0'), member.type);
        member.dataOffset = nameAt + nameSize;
        const qint64 length = memberDataLength(bytes, member.dataOffset, member.type);
        if (length < 0 || member.dataOffset + length > end) {
            problems << (length < 0 ? QStringLiteral("group %1 holds %2, which this program cannot step over")
                                          .arg(TiPrintableName(group.name), TiTypeName(member.type, TiLayout::Z80))
                                    : QStringLiteral("member %1 of group %2 runs past the group's data")
                                          .arg(TiPrintableName(member.name), TiPrintableName(group.name)));
            break;
        }
        member.dataSize = length;
        members.append(member);
        at = member.dataOffset + length;
    }
    return members;
}

} // namespace

const TiPictureKindFacts &TiPictureKindFactsOf(TiPictureKind kind)
{
    for (const TiPictureKindFacts &facts : Kinds) {
        if (facts.kind == kind)
            return facts;
    }
    return Kinds[0];
}

TiPictureKind TiPictureKindOf(const TiVariable &var)
{
    if (var.layout != TiLayout::Z80)
        return TiPictureKind::None;
    for (const TiPictureKindFacts &facts : Kinds) {
        if (facts.type == var.type && facts.dataSize == var.dataSize)
            return facts.kind;
    }
    return TiPictureKind::None;
}

TiPictureKind TiPictureKindOfSuffix(const QString &suffix)
{
    for (const TiModelFacts &model : TiFamilyModels()) {
        if (model.layout != TiLayout::Z80)
            continue;
        if (suffix.compare(QLatin1String(model.pictureSuffix), Qt::CaseInsensitive) == 0)
            return model.model == TiModel::Ti84PlusCe ? TiPictureKind::Colour : TiPictureKind::Monochrome;
        if (model.imageSuffix && suffix.compare(QLatin1String(model.imageSuffix), Qt::CaseInsensitive) == 0)
            return TiPictureKind::Image;
    }
    return TiPictureKind::None;
}

std::span<const TiTokenName> TiTokenNames(TiPictureKind kind)
{
    switch (kind) {
    case TiPictureKind::Monochrome:
    case TiPictureKind::Colour:
        return PictureNames;
    case TiPictureKind::Image:
        return ImageNames;
    case TiPictureKind::None:
        break;
    }
    return {};
}

QString TiDefaultTokenName(TiPictureKind kind)
{
    const std::span<const TiTokenName> names = TiTokenNames(kind);
    return names.empty() ? QString() : QLatin1String(names.front().name);
}

Result<TiToken> ParseTiTokenName(const QString &name, TiPictureKind kind)
{
    const std::span<const TiTokenName> names = TiTokenNames(kind);
    for (const TiTokenName &token : names) {
        if (name.compare(QLatin1String(token.name), Qt::CaseInsensitive) == 0) {
            QByteArray field(EntryNameSize, '\0');
            field[0] = char(token.first);
            field[1] = char(token.second);
            return TiToken{QLatin1String(token.name), field};
        }
    }
    if (names.empty())
        return CodecStatus{CodecError::NotATokenName, QStringLiteral("\"%1\"").arg(name)};
    return CodecStatus{CodecError::NotATokenName, QStringLiteral("\"%1\"; the names are %2 to %3 and %4")
                                                      .arg(name, QLatin1String(names.front().name),
                                                           QLatin1String(names[names.size() - 2].name),
                                                           QLatin1String(names.back().name))};
}

QString TiTokenFieldName(const QByteArray &field, int type)
{
    for (const TiPictureKindFacts &facts : Kinds) {
        if (facts.type != type)
            continue;
        for (const TiTokenName &token : TiTokenNames(facts.kind)) {
            if (ByteAt(field, 0) == token.first && ByteAt(field, 1) == token.second)
                return QLatin1String(token.name);
        }
    }
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

std::span<const TiCeColour> TiCePalette()
{
    return Palette;
}

TiPixels BlankTiPixels(TiPictureKind kind)
{
    if (kind == TiPictureKind::None)
        return {};
    const QSize size = TiPictureKindFactsOf(kind).size;
    return {kind, size.width(), size.height(), QList<std::uint16_t>(qsizetype(size.width()) * size.height(), 0)};
}

Result<TiPixels> DecodeTi8xPicture(const QByteArray &bytes, const TiVariable &var)
{
    if (var.layout != TiLayout::Z80 || !IsTiPictureVariable(var))
        return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    const TiPictureFacts facts = CheckTi8xPicture(bytes, var);
    if (!facts.decodable)
        return CodecStatus{CodecError::DamagedPicture, facts.problems.join(QStringLiteral("; "))};

    const TiPictureKind kind = TiPictureKindOf(var);
    TiPixels pixels = BlankTiPixels(kind);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + var.dataOffset;
    switch (kind) {
    case TiPictureKind::Monochrome: decodeMonochrome(data + PixelsAt, pixels); break;
    case TiPictureKind::Colour: decodeColour(data + PixelsAt, pixels); break;
    case TiPictureKind::Image: decodeImage(data + ImagePixelsAt, pixels); break;
    case TiPictureKind::None: break;
    }
    return pixels;
}

QByteArray Ti8xPictureData(const TiPixels &pixels)
{
    if (pixels.kind == TiPictureKind::None)
        return {};
    const TiPictureKindFacts &facts = TiPictureKindFactsOf(pixels.kind);
    const qsizetype count = qsizetype(pixels.width) * pixels.height;
    if (QSize(pixels.width, pixels.height) != facts.size || pixels.values.size() != count)
        return {};

    QByteArray data(facts.dataSize, '\0');
    data[0] = char((facts.dataSize - LengthSize) & 0xFF);
    data[1] = char((facts.dataSize - LengthSize) >> 8);
    auto *out = reinterpret_cast<uchar *>(data.data());
    switch (pixels.kind) {
    case TiPictureKind::Monochrome:
        for (int y = 0; y < MonoHeight; ++y)
            for (int x = 0; x < MonoWidth; ++x)
                if (pixels.at(x, y) & 1)
                    out[PixelsAt + y * MonoRowBytes + x / 8] |= uchar(0x80 >> x % 8);
        break;
    case TiPictureKind::Colour:
        for (int y = 0; y < ColourHeight; ++y)
            for (int x = 0; x < ColourWidth; ++x)
                out[PixelsAt + y * ColourRowBytes + x / 2] |= uchar((pixels.at(x, y) & 0x0F) << (x % 2 == 0 ? 4 : 0));
        break;
    case TiPictureKind::Image:
        out[ImagePixelsAt - 1] = ImageTag;
        for (int y = 0; y < ImageHeight; ++y) {
            uchar *row = out + ImagePixelsAt + (ImageHeight - 1 - y) * ImageRowBytes;
            for (int x = 0; x < ImageWidth; ++x) {
                row[2 * x] = uchar(pixels.at(x, y) & 0xFF);
                row[2 * x + 1] = uchar(pixels.at(x, y) >> 8);
            }
        }
        break;
    case TiPictureKind::None:
        break;
    }
    return data;
}

Result<QByteArray> EncodeTi8xFile(TiModel model, const QString &comment, const QList<Ti8xEntry> &entries)
{
    const TiModelFacts &facts = TiModelFactsOf(model);
    if (facts.model != model || facts.layout != TiLayout::Z80)
        return {{CodecError::UnknownFileType, {}}, {}};
    // A character no byte holds is refused, as for the 68k files.
    if (const CodecStatus check = CheckTiField(comment, TiCommentLimit, CodecError::CommentTooLong); !check.ok())
        return {check, {}};

    const int headerSize = model == TiModel::Ti83 ? ShortEntryHeader : LongEntryHeader;
    qint64 sectionSize = 0;
    for (const Ti8xEntry &entry : entries)
        sectionSize += entryPrefix(headerSize) + entry.data.size();
    if (sectionSize > MaxSectionSize) {
        return {{CodecError::TooLargeForFile,
                 QStringLiteral("the variables take over %1 bytes").arg(MaxSectionSize)},
                {}};
    }

    QByteArray section;
    section.reserve(sectionSize);
    for (const Ti8xEntry &entry : entries) {
        AppendLe16(section, headerSize);
        AppendLe16(section, int(entry.data.size()));
        section.append(char(entry.type));
        section.append(entry.nameField.left(EntryNameSize).leftJustified(EntryNameSize, '\0'));
        if (headerSize == LongEntryHeader) {
            section.append(char(entry.version));
            section.append(char(entry.archived ? ArchivedFlag : 0));
        }
        AppendLe16(section, int(entry.data.size()));
        section.append(entry.data);
    }

    QByteArray out;
    out.reserve(SectionOffset + section.size() + ChecksumSize);
    out.append(facts.written, SignatureSize);
    out.append("\x1A\x0A\x00", 3);
    out.append(comment.toLatin1().leftJustified(CommentSize, '\0'));
    AppendLe16(out, int(section.size()));
    out.append(section);
    AppendLe16(out, ByteSum(section));
    return {{}, out};
}

Result<QByteArray> EncodeTi8xPicture(const TiPixels &pixels, TiModel model, const QString &name,
                                   const QString &comment)
{
    const QByteArray data = Ti8xPictureData(pixels);
    if (data.isEmpty())
        return {{CodecError::EmptyPicture, {}}, {}};
    const Result<TiToken> token = ParseTiTokenName(name, pixels.kind);
    if (!token.ok())
        return {token.status, {}};
    const TiPictureKindFacts &kind = TiPictureKindFactsOf(pixels.kind);
    return EncodeTi8xFile(model, comment, {{kind.type, token->field, kind.version, kind.archived, data}});
}

TiFile ParseTi8xFile(const QByteArray &bytes, TiModel model, bool groupName)
{
    TiFile file;
    file.model = model;
    const qint64 size = bytes.size();
    const qint64 sectionEnd = SectionOffset + Le16At(bytes, SectionSizeOffset);
    if (size < SectionOffset) {
        file.problems << QStringLiteral("file ends in its header (%1 of %2 bytes)").arg(size).arg(SectionOffset);
    } else if (size < sectionEnd + ChecksumSize) {
        file.problems << QStringLiteral("file shorter than its data section (%1 of %2 bytes)")
                             .arg(size).arg(sectionEnd + ChecksumSize);
    } else {
        const quint16 stored = quint16(Le16At(bytes, sectionEnd));
        const quint16 computed = ByteSum(QByteArrayView(bytes).sliced(SectionOffset, sectionEnd - SectionOffset));
        if (stored != computed)
            file.problems << QStringLiteral("checksum stored %1, computed %2").arg(TiHex(stored, 4), TiHex(computed, 4));
    }

    // What is there of the section; an entry that does not fit it ends the list.
    const qint64 end = std::min(sectionEnd, size);
    int number = 0;
    for (qint64 at = SectionOffset; at < end;) {
        ++number;
        const int headerSize = Le16At(bytes, at + EntryHeaderSizeAt);
        if (at + LengthSize <= end && headerSize != ShortEntryHeader && headerSize != LongEntryHeader) {
            file.problems << QStringLiteral("entry %1 has a header of %2 bytes, expected %3 or %4")
                                 .arg(number).arg(headerSize).arg(ShortEntryHeader).arg(LongEntryHeader);
            break;
        }
        if (at + LengthSize > end || at + entryPrefix(headerSize) > end) {
            file.problems << QStringLiteral("entry %1 runs past the data section").arg(number);
            break;
        }
        TiVariable var;
        var.type = ByteAt(bytes, at + EntryTypeAt);
        var.name = TiTokenFieldName(bytes.mid(at + EntryNameAt, EntryNameSize), var.type);
        var.layout = TiLayout::Z80;
        var.dataSize = Le16At(bytes, at + EntryDataSizeAt);
        var.dataOffset = at + entryPrefix(headerSize);
        if (headerSize == LongEntryHeader) {
            var.version = ByteAt(bytes, at + EntryVersionAt);
            var.archived = (ByteAt(bytes, at + EntryFlagAt) & ArchivedFlag) != 0;
        }
        const int secondSize = Le16At(bytes, at + LengthSize + headerSize);
        if (secondSize != var.dataSize) {
            file.problems << QStringLiteral("entry %1 gives its data length as %2 and as %3")
                                 .arg(number).arg(var.dataSize).arg(secondSize);
        }
        if (var.type == GroupType && var.dataOffset + var.dataSize <= sectionEnd) {
            file.variables.append(groupMembers(bytes, var, file.problems));
            file.group = true;
        } else {
            file.variables.append(var);
        }
        if (var.dataOffset + var.dataSize > sectionEnd) {
            file.problems << QStringLiteral("the data of %1 runs past the data section")
                                 .arg(TiPrintableName(var.name));
            break;
        }
        at = var.dataOffset + var.dataSize;
    }

    file.group = file.group || groupName || file.variables.size() != 1;
    if (file.group && std::none_of(file.variables.cbegin(), file.variables.cend(), IsTiPictureVariable))
        file.problems << QStringLiteral("no picture variables");
    if (model == TiModel::Ti83Plus && file.group
        && std::any_of(file.variables.cbegin(), file.variables.cend(),
                       [](const TiVariable &var) { return isColourKind(TiPictureKindOf(var)); }))
        file.model = TiModel::Ti84PlusCe;
    return file;
}

TiPictureFacts CheckTi8xPicture(const QByteArray &bytes, const TiVariable &var)
{
    TiPictureFacts facts;
    facts.dataSize = int(var.dataSize);
    facts.size = facts.dataSize;
    if (!IsTiPictureVariable(var)) {
        facts.problems << QStringLiteral("not a picture variable (%1)").arg(TiTypeName(var.type, TiLayout::Z80));
        return facts;
    }
    const TiPictureKind kind = TiPictureKindOf(var);
    if (kind == TiPictureKind::None) {
        facts.problems << QStringLiteral("data of %1 bytes, expected %2")
                              .arg(var.dataSize).arg(lengthsOfType(var.type));
        return facts;
    }
    const TiPictureKindFacts &kindFacts = TiPictureKindFactsOf(kind);
    facts.cols = kindFacts.size.width();
    facts.rows = kindFacts.size.height();

    const qint64 end = var.dataOffset + var.dataSize;
    if (bytes.size() < end) {
        facts.problems << QStringLiteral("file shorter than its picture (%1 of %2 bytes)").arg(bytes.size()).arg(end);
        return facts;
    }
    facts.decodable = true;

    const int length = Le16At(bytes, var.dataOffset);
    if (length != var.dataSize - LengthSize)
        facts.problems << QStringLiteral("picture length %1, expected %2").arg(length).arg(var.dataSize - LengthSize);
    if (kind == TiPictureKind::Image) {
        const int tag = ByteAt(bytes, var.dataOffset + ImagePixelsAt - 1);
        if (tag != ImageTag)
            facts.problems << QStringLiteral("image tag %1, expected %2").arg(TiHex(tag, 2), TiHex(ImageTag, 2));
    }
    return facts;
}
