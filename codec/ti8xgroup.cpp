#include "codec/ti8xgroup.h"

#include "codec/ti8xformat.h"

#include <set>

std::vector<Ti8xEntry> Ti8xEntriesOf(ByteView file)
{
    std::vector<Ti8xEntry> entries;
    const std::optional<TiModel> model = TiModelOfSignature(file);
    if (!model || TiModelRowOf(*model).layout() != TiLayout::Z80)
        return entries;
    const int headerSize = TiModelRowOf(*model).header == TiEntryHeader::Short ? Ti8x::ShortEntryHeader
                                                                               : Ti8x::LongEntryHeader;
    const TiFile parsed = ParseTi8xFile(file, *model, false);
    for (const TiVariable &var : parsed.variables) {
        const std::int64_t entry = var.dataOffset - Ti8x::entryPrefix(headerSize);
        const ByteView name = BytesAt(file, entry + Ti8x::EntryNameAt, Ti8x::EntryNameSize);
        const ByteView data = BytesAt(file, var.dataOffset, var.dataSize);
        entries.push_back({var.type, Bytes(name.begin(), name.end()), var.version, var.archived,
                           Bytes(data.begin(), data.end())});
    }
    return entries;
}

Result<std::vector<std::string>> TiGroupTokenNames(const std::vector<std::pair<const TiKind *, std::string>> &pictures)
{
    // Pictures and colour pictures share the Pic names.
    std::set<std::string> taken;
    std::vector<std::string> names(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto &[kind, own] = pictures[i];
        if (const Result<TiToken> token = ParseTiTokenName(own, *kind); token.ok() && !taken.contains(token->name)) {
            taken.insert(token->name);
            names[i] = token->name;
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (!names[i].empty())
            continue;
        const std::vector<TiTokenName> tokens = TiTokenNames(*pictures[i].first);
        for (const TiTokenName &token : tokens) {
            if (!taken.contains(token.name)) {
                names[i] = token.name;
                taken.insert(names[i]);
                break;
            }
        }
        if (names[i].empty()) {
            return CodecStatus{CodecError::NotATokenName,
                               "a group holds at most " + std::to_string(tokens.size()) + " pictures named "
                                   + TiTokenRange(*pictures[i].first)};
        }
    }
    return names;
}
