// corvane-kinds: the files of the desktop and the manual pages made from
// the family's table when the programs are built, so that the kinds they
// name are the rows the programs read and write. Not installed.
//
//   corvane-kinds mime OUT              the shared-mime-info types
//   corvane-kinds fill TEMPLATE OUT     TEMPLATE with its @CORVANE_...@ words filled
//   corvane-kinds check-readme README   the kinds README does not name, exit 1 if any

#include "codec/tikinds.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/ti85file.h"
#include "codec/ti92format.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

std::string match(const std::string &type, int offset, const std::string &value, const std::string &inside = {})
{
    const std::string start = "<match type=\"" + type + "\" offset=\"" + std::to_string(offset) + "\" value=\"" + value + "\"";
    return inside.empty() ? start + "/>" : start + ">" + inside + "</match>";
}

// The signature at 0, then what is inside it: a string, after the bytes
// before it that are no printable characters (the Evo's 0xBF).
std::string signatureMatch(std::string_view signature, const std::string &inside)
{
    std::size_t start = 0;
    while (start < signature.size() && (signature[start] < 0x20 || signature[start] > 0x7E))
        ++start;
    std::string nested = match("string", int(start), std::string(signature.substr(start)), inside);
    for (std::size_t i = start; i-- > 0;)
        nested = match("byte", int(i), hex(static_cast<unsigned char>(signature[i])), nested);
    return nested;
}

// What a file of one picture of the kind holds past its signature: the
// Z80 files their first entry (its section's length, its data's, its
// type), the 68k ones the type in their table, the Evo's its metaData type.
std::string pictureMagic(const TiKind &kind, const TiModelRow &model)
{
    switch (model.layout()) {
    case TiLayout::M68k:
        return match("byte", Ti92::VarTypeOffset, hex(unsigned(kind.type)));
    case TiLayout::Evo:
        // "type" is metaData's first key: its value at 16.
        return match("byte", 16, hex(unsigned(kind.type)));
    case TiLayout::Z80:
    case TiLayout::Z80Named:
        break;
    }
    const int dataSizeAt = Ti8x::SectionOffset + Ti8x::EntryDataSizeAt;
    const int typeAt = Ti8x::SectionOffset + Ti8x::EntryTypeAt;
    const int data = Ti8xDataSize(kind.layout);
    if (data == 0)   // of no one length: the type says it
        return match("byte", typeAt, hex(unsigned(kind.type)));
    // The header sizes readers take: the TI-83's and the TI-83 Plus's; the
    // TI-85's and TI-86's with names of 1 to 8.
    std::vector<int> headers;
    if (model.layout() == TiLayout::Z80) {
        headers = {Ti8x::ShortEntryHeader, Ti8x::LongEntryHeader};
    } else {
        for (int n = 1; n <= int(Ti85::MaxNameSize); ++n)
            headers.push_back(int(Ti85::HeaderFixed) + n);
    }
    std::string alternatives;
    for (const int header : headers) {
        const int section = Ti8x::entryPrefix(header) + data;
        alternatives += match("little16", Ti8x::SectionSizeOffset, std::to_string(section),
                              match("byte", typeAt, hex(unsigned(kind.type)),
                                    match("little16", dataSizeAt, std::to_string(data))));
    }
    return alternatives;
}

std::string mimeXml()
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Made from the family's table (codec/tikinds.h) when Corvane is built. A file is\n"
           "     told by its signature and what its first variable is: the 68k models' type at\n"
           "     0x48 (a group's first entry is a folder, 0x1F); the Z80 models' first entry, its\n"
           "     section's length telling one picture from a group, whose entries follow each\n"
           "     other; the TI-84 Evo's metaData type. Files of one signature whose variables are\n"
           "     alike (a Voyage 200's carries the TI-92 Plus's) are told by their names. -->\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const TiKind &kind : TiKinds) {
        const TiModelRow &model = TiModelRowOf(kind.model);
        const bool group = kind.role == TiRole::Group;
        std::string magic;
        if (!group)
            magic = "\n    <magic priority=\"50\">" + signatureMatch(model.signature, pictureMagic(kind, model)) + "</magic>";
        else if (model.layout() == TiLayout::M68k)
            magic = "\n    <magic priority=\"50\">"
                    + signatureMatch(model.signature, match("byte", Ti92::VarTypeOffset, hex(Ti92::FolderType))) + "</magic>";
        else
            magic = "\n    <magic priority=\"40\">" + signatureMatch(model.signature, {}) + "</magic>";
        out << "  <mime-type type=\"" << kind.mime << "\">\n"
            << "    <comment>" << kind.label << "</comment>\n"
            << "    <generic-icon name=\"" << (group ? "package-x-generic" : "image-x-generic") << "\"/>\n"
            << "    <glob pattern=\"*." << kind.id << "\"/>" << magic << "\n"
            << "  </mime-type>\n";
    }
    out << "</mime-info>\n";
    return out.str();
}

std::string joined(const std::vector<std::string> &words, const std::string &between, const std::string &last)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
    return text;
}

// Roff: a word that is a kind, in italics; the hyphens of model names kept.
std::string roff(std::string text)
{
    std::string out;
    for (const char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The kinds as the manual pages describe them: an entry each.
std::string manKinds()
{
    std::string out;
    for (const TiKindDescription &kind : DescribeTiKinds()) {
        const TiKind &row = *TiKindOfSuffix(kind.id);
        std::string what = row.role == TiRole::Group ? "group file" : std::string(kind.screen) + ", " + kind.colours + " colours";
        if (!kind.writes)
            what += "; read only";
        out += ".TP\n.B ." + kind.id + "\n" + roff(kind.models) + ": " + roff(what) + ".\n";
    }
    return out;
}

// "the TI-92, ... and TI-89 (.92i, ...), the TI-83 ... (.83i ...)": the
// pictures' models and kinds, a layout at a time, then the groups.
std::string manModels()
{
    std::vector<std::string> parts;
    for (const TiKindSentence &sentence : TiKindSentences()) {
        std::vector<std::string> ids;
        for (const std::string &id : sentence.ids)
            ids.push_back("\\fI." + id + "\\fR");
        parts.push_back("the " + roff(joined(sentence.models, ", ", " and ")) + " (" + joined(ids, ", ", ", ") + ")");
    }
    std::vector<std::string> groups;
    for (const TiKind &kind : TiKinds) {
        if (kind.role == TiRole::Group)
            groups.push_back("\\fI." + std::string(kind.id) + "\\fR");
    }
    parts.push_back("the group files of them (" + joined(groups, ", ", ", ") + ")");
    return joined(parts, ",\n", ",\n");
}

std::map<std::string, std::string> fillings()
{
    std::string types, media, written, keywords;
    for (const TiKind &kind : TiKinds) {
        types += std::string(kind.mime) + ";";
        media += "    <mediatype>" + std::string(kind.mime) + "</mediatype>\n";
        if (kind.role != TiRole::Group)
            keywords += std::string(kind.id) + ";";
        if (kind.writes)
            written += std::string(kind.id) + ", ";
    }
    return {
        {"@CORVANE_MIME_TYPES@", types},
        {"@CORVANE_MEDIA_TYPES@", media.substr(0, media.size() - 1)},
        {"@CORVANE_KIND_KEYWORDS@", keywords},
        {"@CORVANE_WRITTEN_KINDS@", written},
        {"@CORVANE_MAN_KINDS@", manKinds().substr(0, manKinds().size() - 1)},
        {"@CORVANE_MAN_MODELS@", manModels()},
    };
}

bool readAll(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return bool(in);
}

bool writeAll(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

int fill(const std::string &from, const std::string &to)
{
    std::string text;
    if (!readAll(from, text)) {
        std::cerr << "corvane-kinds: cannot read " << from << "\n";
        return 1;
    }
    for (const auto &[word, filling] : fillings()) {
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + filling.size()))
            text.replace(at, word.size(), filling);
    }
    if (const std::size_t left = text.find("@CORVANE_"); left != std::string::npos) {
        std::cerr << "corvane-kinds: " << from << " has a word this program does not fill: "
                  << text.substr(left, text.find('@', left + 1) - left + 1) << "\n";
        return 1;
    }
    return writeAll(to, text) ? 0 : 1;
}

// Every kind README names as ".id", whatever the words around it.
int checkReadme(const std::string &path)
{
    std::string text;
    if (!readAll(path, text)) {
        std::cerr << "corvane-kinds: cannot read " << path << "\n";
        return 1;
    }
    std::vector<std::string> missing;
    for (const TiKind &kind : TiKinds) {
        // Appended, not added to a literal: GCC 12 warns of an overlap in that.
        std::string named(1, '.');
        named += kind.id;
        bool found = false;
        for (std::size_t at = text.find(named); at != std::string::npos && !found; at = text.find(named, at + 1)) {
            const std::size_t end = at + named.size();
            found = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        }
        if (!found)
            missing.push_back(named);
    }
    if (missing.empty())
        return 0;
    std::cerr << path << " names no " << joined(missing, ", ", " or ") << "\n";
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "mime")
        return writeAll(args[1], mimeXml()) ? 0 : 1;
    if (args.size() == 3 && args[0] == "fill")
        return fill(args[1], args[2]);
    if (args.size() == 2 && args[0] == "check-readme")
        return checkReadme(args[1]);
    std::cerr << "usage: corvane-kinds mime OUT | fill TEMPLATE OUT | check-readme README\n";
    return 2;
}
