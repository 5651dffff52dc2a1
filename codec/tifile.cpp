#include "codec/tifile.h"

#include "codec/bitstrings.h"
#include "codec/evofile.h"
#include "codec/ti85tifile.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>
#include <string>

namespace {

// From a variable's data offset; every variable's data begins with four
// reserved bytes and its size, a picture's then with its rows and columns.
constexpr std::int64_t DataSizeAt = Ti92::DataSizeOffset - Ti92::DataOffset;
constexpr std::int64_t RowsLowAt = Ti92::RowsOffset + 1 - Ti92::DataOffset;
constexpr std::int64_t ColsLowAt = Ti92::ColsOffset + 1 - Ti92::DataOffset;
constexpr std::int64_t BitmapAt = Ti92::BitmapOffset - Ti92::DataOffset;

std::int64_t sizeOf(ByteView bytes)
{
    return std::int64_t(bytes.size());
}

// A name field, cut at its first 0x00, as it stands: one Latin-1
// character a byte.
std::string nameAt(ByteView bytes, std::int64_t at)
{
    std::string name;
    for (int i = 0; i < Ti92::VarNameSize; ++i) {
        const int b = ByteAt(bytes, at + i);
        if (b == 0)
            break;
        name += char(b);
    }
    return Latin1ToUtf8(name);
}

std::string quotedSignature(ByteView bytes)
{
    std::string text;
    for (int i = 0; i < Ti92::SignatureSize; ++i) {
        const int b = ByteAt(bytes, i);
        text += (b >= 0x20 && b < 0x7F) ? std::string(1, char(b)) : "\\x" + HexText(unsigned(b), 2);
    }
    return '"' + text + '"';
}

TiFile parseGroup(ByteView bytes, TiFile file, TiModel model)
{
    file.group = true;
    const int count = Le16At(bytes, Ti92::VarCountOffset);
    const std::int64_t tableEnd = Ti92::GroupTableOffset + std::int64_t(Ti92::GroupEntrySize) * count;
    if (tableEnd + Ti92::GroupTableTrailer > sizeOf(bytes)) {
        // Where the table really ends is anybody's guess; list nothing from it.
        file.problems.push_back("variable table runs past the end of the file");
        return file;
    }
    if (ByteAt(bytes, tableEnd + 4) != Ti92::MarkerFirst || ByteAt(bytes, tableEnd + 5) != Ti92::MarkerSecond)
        file.problems.push_back("no marker after the variable table");

    std::string folder = nameAt(bytes, Ti92::FolderOffset);
    for (std::int64_t entry = Ti92::GroupTableOffset; entry < tableEnd; entry += Ti92::GroupEntrySize) {
        std::string name = nameAt(bytes, entry + Ti92::GroupEntryNameAt);
        const int type = ByteAt(bytes, entry + Ti92::GroupEntryTypeAt);
        if (type == Ti92::FolderType) {
            folder = std::move(name);
            continue;
        }
        TiVariable var{std::move(name), folder, type, std::int64_t(Le32At(bytes, entry + Ti92::GroupEntryOffsetAt))};
        if (type == Ti92::PictureType)
            var.kind = &TiPictureOfModel(model);
        file.variables.push_back(std::move(var));
    }

    // Each variable's data ends before the next one's begins, as the link
    // software writes them. A table whose entries share or cross their
    // data (65,535 entries on one picture, say) says nothing true about
    // any of them, and is not worth decoding entry by entry. A picture
    // ends where its reader stops: after its rows of bitmap, its tag and
    // checksum, whatever its data size says.
    for (std::size_t i = 0; i + 1 < file.variables.size(); ++i) {
        const TiVariable &var = file.variables[i];
        const TiVariable &next = file.variables[i + 1];
        const std::int64_t sizeAt = var.dataOffset + DataSizeAt;
        std::int64_t end = sizeAt + 2 + Be16At(bytes, sizeAt) + 2;
        if (var.type == Ti92::PictureType) {
            const std::int64_t bitmap = std::int64_t(Ti92::bytesPerRow(ByteAt(bytes, var.dataOffset + ColsLowAt)))
                                      * ByteAt(bytes, var.dataOffset + RowsLowAt);
            end = std::max(end, var.dataOffset + BitmapAt + bitmap + Ti92::TrailerSize);
        }
        if (next.dataOffset < end) {
            file.problems.push_back("the data of " + TiPrintableName(var.name) + " and " + TiPrintableName(next.name)
                                    + " overlap in the variable table");
            file.variables.clear();
            return file;
        }
    }
    const bool anyPicture = std::any_of(file.variables.cbegin(), file.variables.cend(),
                                        [](const TiVariable &var) { return var.type == Ti92::PictureType; });
    if (!anyPicture)
        file.problems.push_back("no picture variables");
    return file;
}

} // namespace

TiVariable FixedTiVariable(ByteView bytes)
{
    return {nameAt(bytes, Ti92::VarNameOffset), nameAt(bytes, Ti92::FolderOffset),
            ByteAt(bytes, Ti92::VarTypeOffset), Ti92::DataOffset};
}

TiFile ParseTiFile(ByteView bytes, std::string_view fileName)
{
    const std::optional<TiModel> signedAs = TiModelOfSignature(bytes);
    const TiLayout layout = signedAs ? TiModelRowOf(*signedAs).layout() : TiLayout::M68k;
    // Named as a 68k picture, a file is read as the viewer reads one.
    if (layout != TiLayout::M68k && !IsTiPictureName(fileName)) {
        const TiModel model = *TiModelOfFile(bytes, fileName);
        switch (layout) {
        case TiLayout::Z80:
            return ParseTi8xFile(bytes, model, IsTiGroupName(fileName));
        case TiLayout::Z80Named:
            return ParseTi85TiFile(bytes, model);
        case TiLayout::Evo:
            return ParseEvoTiFile(bytes);
        case TiLayout::M68k:
            break;
        }
    }

    TiFile file;
    if (layout == TiLayout::M68k)
        file.model = signedAs;
    // A picture file is read where the viewer reads it, whatever its count
    // says; a count of 0 is no group either.
    const int count = Le16At(bytes, Ti92::VarCountOffset);
    if (!file.model)
        file.problems.push_back("unknown signature " + quotedSignature(bytes));
    else if (IsTiPictureName(fileName) && count != 1)
        file.problems.push_back("variable count " + std::to_string(count) + ", expected 1");
    else if (count > 1)
        return parseGroup(bytes, file, *TiModelOfFile(bytes, fileName));

    // The viewer's reader assumes the data at 0x52 whatever the table says.
    const std::uint32_t dataOffset = Le32At(bytes, Ti92::DataOffsetOffset);
    if (dataOffset != std::uint32_t(Ti92::DataOffset))
        file.problems.push_back("data offset " + TiHex(dataOffset, 8) + ", expected " + TiHex(Ti92::DataOffset, 2));
    TiVariable var = FixedTiVariable(bytes);
    if (file.model && var.type == Ti92::PictureType)
        var.kind = &TiPictureOfModel(*TiModelOfFile(bytes, fileName));
    file.variables.push_back(var);
    return file;
}

TiPictureFields ReadTiPictureFields(ByteView bytes, const TiVariable &var)
{
    // Through ReadFileByte, as the viewer's reader has always read them:
    // the rows and columns as values, the data size as hexadecimal digits.
    const auto value = [bytes](std::int64_t at) {
        const FileByte read = ReadFileByte(bytes, at, ByteMode::Value);
        return std::holds_alternative<int>(read) ? std::get<int>(read) : 0;
    };
    const auto digits = [bytes](std::int64_t at) {
        const FileByte read = ReadFileByte(bytes, at, ByteMode::Hex);
        return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : std::string("00");
    };
    const std::int64_t d = var.dataOffset;
    TiPictureFields fields;
    fields.rows = value(d + RowsLowAt);
    fields.cols = value(d + ColsLowAt);
    // Unsigned: 0x8000 and above are sizes too.
    fields.dataSize = int(std::stoul(digits(d + DataSizeAt) + digits(d + DataSizeAt + 1), nullptr, 16));
    return fields;
}

Result<TiBitmapPlace> TiPictureBitmap(ByteView bytes, const TiVariable &var, const TiPictureFields &fields)
{
    const std::int64_t at = var.dataOffset + BitmapAt;
    const std::int64_t size = std::int64_t(Ti92::bytesPerRow(fields.cols)) * fields.rows;
    if (sizeOf(bytes) < at + size)
        return {{CodecError::TooShort, OfBytes(sizeOf(bytes), at + size)}, {at, size}};
    return TiBitmapPlace{at, size};
}

TiPictureFacts CheckTiPicture(ByteView bytes, const TiVariable &var)
{
    if (var.layout == TiLayout::Z80)
        return CheckTi8xPicture(bytes, var);
    if (var.layout == TiLayout::Evo)
        return CheckEvoPicture(bytes, var);
    if (var.layout == TiLayout::Z80Named)
        return CheckTi85TiPicture(bytes, var);
    TiPictureFacts facts;
    // The fields the viewer reads through ReadFileByte, by arithmetic.
    facts.rows = ByteAt(bytes, var.dataOffset + RowsLowAt);
    facts.cols = ByteAt(bytes, var.dataOffset + ColsLowAt);
    facts.dataSize = Be16At(bytes, var.dataOffset + DataSizeAt);
    // The viewer counts the checksum with the data.
    facts.size = facts.dataSize + 2;
    const std::int64_t d = var.dataOffset;
    const std::int64_t size = sizeOf(bytes);
    // A file cut before its variable's type byte says nothing of the type.
    if (var.type != Ti92::PictureType && size > Ti92::VarTypeOffset) {
        facts.problems.push_back("not a picture variable (" + TiTypeName(var.type) + ")");
        return facts;
    }

    if (size < d + BitmapAt) {
        facts.problems.push_back("file ends before the picture's sizes (" + OfBytes(size, d + BitmapAt) + ")");
        return facts;
    }

    const int bpr = Ti92::bytesPerRow(facts.cols);
    const int bitmapSize = bpr * facts.rows;
    if (facts.dataSize != bitmapSize + Ti92::DataSizeExtra) {
        facts.problems.push_back("data size " + std::to_string(facts.dataSize) + ", expected "
                                 + std::to_string(bitmapSize + Ti92::DataSizeExtra) + " for "
                                 + std::to_string(facts.rows) + " rows of " + std::to_string(bpr) + " bytes");
    }

    const Result<TiBitmapPlace> bitmap = TiPictureBitmap(bytes, var, facts);
    const std::int64_t bitmapEnd = bitmap->at + bitmap->size;
    if (!bitmap.status.ok()) {
        facts.problems.push_back("file shorter than its bitmap (" + OfBytes(size, bitmapEnd) + ")");
        return facts;
    }
    facts.decodable = true;

    if (size < bitmapEnd + Ti92::TrailerSize) {
        facts.problems.push_back("file ends before its checksum (" + OfBytes(size, bitmapEnd + Ti92::TrailerSize) + ")");
    } else {
        const int tag = ByteAt(bytes, bitmapEnd);
        if (tag != Ti92::PictureTag)
            facts.problems.push_back("picture tag " + TiHex(unsigned(tag), 2) + ", expected " + TiHex(Ti92::PictureTag, 2));
        const std::uint16_t stored = Le16At(bytes, bitmapEnd + 1);
        const std::uint16_t computed = ByteSum(bytes.subspan(std::size_t(d + DataSizeAt), std::size_t(bitmapEnd + 1 - (d + DataSizeAt))));
        if (stored != computed)
            facts.problems.push_back("checksum stored " + TiHex(stored, 4) + ", computed " + TiHex(computed, 4));
    }

    if (facts.cols % 8 != 0) {
        const int padding = (1 << (8 - facts.cols % 8)) - 1;
        int rowsWithPadding = 0;
        for (int row = 0; row < facts.rows; ++row)
            rowsWithPadding += (ByteAt(bytes, d + BitmapAt + std::int64_t(row + 1) * bpr - 1) & padding) != 0;
        if (rowsWithPadding > 0)
            facts.problems.push_back("padding bits set in " + std::to_string(rowsWithPadding) + " of "
                                     + std::to_string(facts.rows) + " rows");
    }
    return facts;
}

