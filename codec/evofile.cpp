#include "codec/evofile.h"

#include "codec/evocontainer.h"
#include "codec/evopicture.h"
#include "codec/bitstrings.h"
#include "common/codecerror.h"
#include "common/text.h"

namespace {

const TiKind *kindOf(std::uint64_t type)
{
    for (const TiKind &kind : TiKinds) {
        if (LayoutOf(kind) == TiLayout::Evo && std::uint64_t(kind.type) == type)
            return &kind;
    }
    return nullptr;
}

std::string nameOf(const Evo::Variable &var)
{
    const Result<std::string> name = Evo::EvoNameText(var.kind, var.name);
    if (name.ok())
        return name.value;
    std::string hex;
    for (const std::byte b : var.name)
        hex += HexText(unsigned(b), 2);
    return hex;
}

void addUnlessEqual(std::vector<std::string> &problems, const char *field, std::uint64_t found, std::uint64_t expected)
{
    if (found != expected)
        problems.push_back(std::string(field) + " " + std::to_string(found) + ", expected " + std::to_string(expected));
}

} // namespace

TiFile ParseEvoTiFile(ByteView bytes)
{
    TiFile file;
    file.model = TiModel::Ti84Evo;
    const Result<Evo::Variable> read = Evo::ReadEvoFile(bytes);
    if (!read.ok()) {
        file.problems.push_back(CodecProblemText(read.status));
        return file;
    }
    const Evo::Variable &evo = read.value;
    if (!evo.checksumOk())
        file.problems.push_back("checksum stored " + TiHex(evo.storedChecksum, 4) + ", computed " + TiHex(evo.checksum, 4));
    TiVariable var;
    var.name = nameOf(evo);
    var.type = int(evo.kind & 0xFF);
    var.layout = TiLayout::Evo;
    var.dataSize = std::int64_t(evo.data.size());
    // The data is the last value of the map: its end, the break, the checksum.
    var.dataOffset = std::int64_t(bytes.size()) - std::int64_t(Evo::ChecksumSize) - 1 - var.dataSize;
    var.version = int(evo.version & 0xFF);
    var.kind = kindOf(evo.kind);
    file.variables.push_back(var);
    return file;
}

TiPictureFacts CheckEvoPicture(ByteView bytes, const TiVariable &var)
{
    TiPictureFacts facts;
    facts.dataSize = int(var.dataSize);
    facts.size = facts.dataSize;
    if (!IsTiPictureVariable(var) || !var.kind) {
        facts.problems.push_back("not a picture variable (" + TiTypeName(var.type, TiLayout::Evo) + ")");
        return facts;
    }
    const Result<Evo::Variable> read = Evo::ReadEvoFile(bytes);
    if (!read.ok()) {
        facts.problems.push_back(CodecProblemText(read.status));
        return facts;
    }
    const Evo::Variable &evo = read.value;
    const Size stored = StoredSize(*var.kind);
    facts.cols = stored.width;
    facts.rows = stored.height;
    addUnlessEqual(facts.problems, "metaData version", evo.metaVersion, Evo::MetaVersion);
    addUnlessEqual(facts.problems, "metaData flags", evo.flags, Evo::PictureFlags);
    addUnlessEqual(facts.problems, "version", evo.version, Evo::BodyVersion);
    if (!Evo::EvoNameText(evo.kind, evo.name).ok())
        facts.problems.push_back("name " + var.name + " is no token of the kind");
    const CodecStatus data = var.kind->role == TiRole::Image ? Evo::DecodeEvoImage(evo.data).status
                                                             : Evo::DecodeEvoPicture(evo.data).status;
    if (!data.ok()) {
        facts.problems.push_back(CodecProblemText(data));
        return facts;
    }
    facts.decodable = true;
    return facts;
}

Result<TiPixels> DecodeEvoPixels(ByteView bytes, const TiVariable &var)
{
    if (var.layout != TiLayout::Evo || !IsTiPictureVariable(var))
        return CodecStatus{CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    const TiPictureFacts facts = CheckEvoPicture(bytes, var);
    if (!facts.decodable)
        return CodecStatus{CodecError::DamagedPicture, Joined(facts.problems, "; ")};
    const Evo::Variable evo = Evo::ReadEvoFile(bytes).value;
    TiPixels pixels = BlankTiPixels(var.kind->layout);
    if (var.kind->role == TiRole::Image) {
        const Evo::Rgb565Picture image = Evo::DecodeEvoImage(evo.data).value;
        pixels.values.assign(image.colours.begin(), image.colours.end());
    } else {
        const Evo::IndexedPicture picture = Evo::DecodeEvoPicture(evo.data).value;
        pixels.values.assign(picture.indices.begin(), picture.indices.end());
    }
    return pixels;
}

Result<Bytes> EncodeEvoPixels(const TiPixels &pixels, const TiKind &kind, std::string_view name)
{
    const Size stored = StoredSize(kind);
    if (pixels.layout != kind.layout || Size{pixels.width, pixels.height} != stored
        || pixels.values.size() != std::size_t(stored.width) * std::size_t(stored.height))
        return CodecStatus{CodecError::EmptyPicture, {}};
    const Result<TiToken> token = ParseTiTokenName(name, kind);
    if (!token.ok())
        return token.status;
    if (kind.role == TiRole::Image) {
        Evo::Rgb565Picture image{stored.width, stored.height, {pixels.values.begin(), pixels.values.end()}};
        return Evo::WriteEvoImageFile(image, token->name);
    }
    Evo::IndexedPicture picture{stored.width, stored.height, {}};
    picture.indices.reserve(pixels.values.size());
    // Bits beyond an index's range are ignored, as the Z80 writer does.
    for (const std::uint16_t value : pixels.values)
        picture.indices.push_back(std::uint8_t(value & 0x0F));
    return Evo::WriteEvoPictureFile(picture, token->name);
}
