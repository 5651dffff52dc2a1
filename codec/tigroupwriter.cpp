#include "codec/tigroupwriter.h"

#include "codec/ti92format.h"
#include "common/text.h"

#include <algorithm>
#include <map>

namespace {

// libtifiles, and with it the link software, reads no file of 8 MiB or
// more; the table's count is 16 bits wide.
constexpr std::int64_t MostGroupFileBytes = (std::int64_t(8) << 20) - 1;
constexpr std::int64_t MostTableEntries = 0xFFFF;
// The reserved bytes before a variable's data, the checksum after.
constexpr std::int64_t DataFraming = Ti92::ReservedSize + 2;

void appendField(Bytes &out, std::string_view text, int size)
{
    AppendField(out, Utf8ToLatin1(text), std::size_t(size));
}

// One entry of the variable table.
void appendEntry(Bytes &out, std::uint32_t offset, std::string_view name, int type, int count)
{
    AppendLe32(out, offset);
    appendField(out, name, Ti92::VarNameSize);
    AppendByte(out, unsigned(type));
    AppendByte(out, 0);
    AppendLe16(out, std::uint32_t(count));
}

} // namespace

Bytes TiPictureDataOf(ByteView pictureFile)
{
    const ByteView data = BytesAt(pictureFile, Ti92::DataSizeOffset, 2 + Be16At(pictureFile, Ti92::DataSizeOffset));
    return Bytes(data.begin(), data.end());
}

Result<Bytes> EncodeTiGroup(TiModel model, std::string_view comment, const std::vector<TiGroupEntry> &entries)
{
    if (const CodecStatus check = CheckTiField(comment, Ti92::CommentSize, CodecError::CommentTooLong); !check.ok())
        return check;
    for (const TiGroupEntry &entry : entries) {
        for (const CodecStatus &check : {entry.name.empty() ? CodecStatus{CodecError::EmptyName, {}}
                                                            : CheckTiField(entry.name, Ti92::VarNameSize, CodecError::NameTooLong),
                                         CheckTiField(entry.folder, Ti92::FolderSize, CodecError::FolderTooLong)}) {
            if (!check.ok())
                return check;
        }
    }

    // The folders in the order they first come, each with its variables.
    std::vector<std::string> folders;
    std::map<std::string, std::vector<const TiGroupEntry *>> byFolder;
    for (const TiGroupEntry &entry : entries) {
        auto [members, added] = byFolder.try_emplace(entry.folder);
        if (added)
            folders.push_back(entry.folder);
        members->second.push_back(&entry);
    }

    const std::int64_t tableEntries = std::int64_t(entries.size() + folders.size());
    if (tableEntries > MostTableEntries) {
        return CodecStatus{CodecError::GroupTooLarge, std::to_string(tableEntries) + " table entries of at most "
                                                          + std::to_string(MostTableEntries)};
    }
    const std::int64_t tableEnd = Ti92::GroupTableOffset + Ti92::GroupEntrySize * tableEntries;
    std::int64_t fileSize = tableEnd + Ti92::GroupTableTrailer;
    for (const TiGroupEntry &entry : entries)
        fileSize += std::int64_t(entry.data.size()) + DataFraming;
    if (fileSize > MostGroupFileBytes) {
        return CodecStatus{CodecError::GroupTooLarge, std::to_string(fileSize) + " bytes of at most "
                                                          + std::to_string(MostGroupFileBytes)};
    }
    Bytes out;
    out.reserve(std::size_t(fileSize));
    AppendText(out, TiModelRowOf(model).written);
    AppendText(out, std::string_view("\x01\x00", 2));
    appendField(out, TiDefaultFolder, Ti92::FolderSize);
    appendField(out, comment, Ti92::CommentSize);
    AppendLe16(out, std::uint32_t(tableEntries));

    // A folder's entry points where its first variable's data starts.
    auto offset = std::uint32_t(tableEnd + Ti92::GroupTableTrailer);
    for (const std::string &folder : folders) {
        const std::vector<const TiGroupEntry *> &members = byFolder[folder];
        appendEntry(out, offset, folder, Ti92::FolderType, int(members.size()));
        for (const TiGroupEntry *entry : members) {
            appendEntry(out, offset, entry->name, entry->type, 0);
            offset += std::uint32_t(entry->data.size() + DataFraming);
        }
    }
    AppendLe32(out, offset);
    AppendByte(out, Ti92::MarkerFirst);
    AppendByte(out, Ti92::MarkerSecond);

    for (const std::string &folder : folders) {
        for (const TiGroupEntry *entry : byFolder[folder]) {
            out.insert(out.end(), Ti92::ReservedSize, std::byte{0});
            AppendBytes(out, entry->data);
            AppendLe16(out, ByteSum(entry->data));
        }
    }
    return out;
}
