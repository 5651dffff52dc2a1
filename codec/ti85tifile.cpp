/*
 * Turns what ReadTi85File finds into the family's TiFile and TiVariable records, and moves pixels
 * between TiPixels and the calculator's picture bytes. A parsed variable holds its data's offset
 * and size, not the data, so checking and decoding need the same file bytes again. The kind found
 * while parsing steers the rest: without one, CheckTi85TiPicture refuses the picture and
 * DecodeTi85Pixels stops there. Encoding runs the other way, from pixels of the kind's size
 * through EncodeTi85Picture to a file of one entry.
 */
#include "codec/ti85tifile.h"

#include "codec/ti85file.h"
#include "codec/ti8xfile.h"
#include "common/codecerror.h"
#include "common/text.h"
#include "common/tilimits.h"

namespace {

// Matches model, type and exact data length, so a picture of another length stays in the list
// without a kind, and CheckTi85TiPicture can report its length. Group rows of the table are passed
// over.
const TiKind *kindOf(TiModel model, const TiVariable &var)
{
    for (const TiKind &kind : TiKinds) {
        if (kind.model == model && kind.type == var.type && kind.role != TiRole::Group
            && Ti8xDataSize(kind.layout) == var.dataSize)
            return &kind;
    }
    return nullptr;
}

Ti85::Model layoutModel(TiModel model)
{
    return TiModelRowOf(model).header == TiEntryHeader::Ti86 ? Ti85::Model::Ti86 : Ti85::Model::Ti85;
}

} // namespace

TiFile ParseTi85TiFile(ByteView bytes, TiModel model)
{
    TiFile file;
    file.model = model;
    const Result<Ti85::File> read = Ti85::ReadTi85File(bytes);
    // When the frame cannot be read, the result holds this one problem and no variables.
    if (!read.ok()) {
        file.problems.push_back(CodecProblemText(read.status));
        return file;
    }
    if (!read->checksumOk())
        file.problems.push_back("checksum stored " + TiHex(read->storedChecksum, 4) + ", computed "
                                + TiHex(read->checksum, 4));
    for (const Ti85::Entry &entry : read->entries) {
        TiVariable var;
        var.name = Latin1ToUtf8(entry.name);
        var.type = entry.type;
        var.layout = TiLayout::Z80Named;
        var.dataOffset = std::int64_t(entry.dataAt);
        var.dataSize = std::int64_t(entry.dataSize);
        var.kind = kindOf(model, var);
        file.variables.push_back(var);
    }
    // Zero entries count as a group too, and none_of is true for an empty list, so that case also
    // gets the problem below.
    file.group = file.variables.size() != 1;
    if (file.group && std::none_of(file.variables.cbegin(), file.variables.cend(), IsTiPictureVariable))
        file.problems.push_back("no picture variables");
    return file;
}

TiPictureFacts CheckTi85TiPicture(ByteView bytes, const TiVariable &var)
{
    TiPictureFacts facts;
    facts.dataSize = int(var.dataSize);
    facts.size = facts.dataSize;
    if (!IsTiPictureVariable(var)) {
        facts.problems.push_back("not a picture variable (" + TiTypeName(var.type, var.layout) + ")");
        return facts;
    }
    if (!var.kind) {
        facts.problems.push_back("data of " + std::to_string(var.dataSize) + " bytes, expected "
                                 + std::to_string(Ti85::PictureDataSize));
        return facts;
    }
    facts.cols = Ti85::PictureWidth;
    facts.rows = Ti85::PictureHeight;
    const std::int64_t end = var.dataOffset + var.dataSize;
    // subspan needs a range that lies inside the bytes, so this test has to come before the trial
    // decode.
    if (std::int64_t(bytes.size()) < end) {
        facts.problems.push_back("file shorter than its picture (" + OfBytes(std::int64_t(bytes.size()), end) + ")");
        return facts;
    }
    const Result<Ti85::MonoPicture> picture
        = Ti85::DecodeTi85Picture(bytes.subspan(std::size_t(var.dataOffset), std::size_t(var.dataSize)));
    if (!picture.ok()) {
        facts.problems.push_back(CodecProblemText(picture.status));
        return facts;
    }
    facts.decodable = true;
    return facts;
}

Result<TiPixels> DecodeTi85Pixels(ByteView bytes, const TiVariable &var)
{
    if (var.layout != TiLayout::Z80Named || !IsTiPictureVariable(var))
        return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    const TiPictureFacts facts = CheckTi85TiPicture(bytes, var);
    if (!facts.decodable)
        return CodecStatus{CodecError::DamagedPicture, Joined(facts.problems, "; ")};
    // The check above has already decoded these same bytes with success, so the value is taken
    // without asking for its status again.
    const Ti85::MonoPicture picture
        = Ti85::DecodeTi85Picture(bytes.subspan(std::size_t(var.dataOffset), std::size_t(var.dataSize))).value;
    TiPixels pixels = BlankTiPixels(var.kind->layout);
    pixels.values.assign(picture.pixels.begin(), picture.pixels.end());
    return pixels;
}

Result<Bytes> EncodeTi85Pixels(const TiPixels &pixels, const TiKind &kind, std::string_view name,
                               std::string_view comment)
{
    const Size stored = StoredSize(kind);
    if (pixels.layout != kind.layout || Size{pixels.width, pixels.height} != stored
        || pixels.values.size() != std::size_t(stored.width) * std::size_t(stored.height))
        return CodecStatus{CodecError::EmptyPicture, {}};
    if (const CodecStatus check = CheckTiField(comment, TiCommentLimit, CodecError::CommentTooLong); !check.ok())
        return check;
    Ti85::MonoPicture picture{stored.width, stored.height, {}};
    picture.pixels.reserve(pixels.values.size());
    // Only the lowest bit counts: a value of 3 is written black, a value of 2 white.
    for (const std::uint16_t value : pixels.values)
        picture.pixels.push_back(std::uint8_t(value & 1));
    Result<Bytes> data = Ti85::EncodeTi85Picture(picture);
    if (!data.ok())
        return data.status;
    // The picture's bytes are moved into the entry, so data.value must not be used after this. The
    // span over one entry makes a single-variable file.
    const Ti85::NewEntry entry{std::string(name), std::uint8_t(kind.type), std::move(data.value)};
    return Ti85::WriteTi85File(layoutModel(kind.model), Utf8ToLatin1(comment), std::span(&entry, 1));
}
