#include "codec/tifamily.h"

#include "codec/bitstrings.h"
#include "codec/evocontainer.h"
#include "codec/ti85file.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "common/text.h"

#include <algorithm>
#include <cstring>

namespace {

const char *m68kTypeName(int type)
{
    switch (type) {
    case 0x00: return "an expression";
    case 0x04: return "a list";
    case 0x06: return "a matrix";
    case 0x0A: return "a data variable";
    case 0x0B: return "a text";
    case 0x0C: return "a string";
    case 0x0D: return "a graph database";
    case 0x0E: return "a figure";
    case Ti92::PictureType: return "a picture";
    case 0x12: return "a program";
    case 0x13: return "a function";
    case 0x14: return "a macro";
    case 0x1C: return "a compressed variable";
    case 0x21: return "an assembly program";
    case Ti92::FolderType: return "a folder";
    }
    return nullptr;
}

const char *z80TypeName(int type)
{
    switch (type) {
    case 0x00: return "a real number";
    case 0x01: return "a list";
    case 0x02: return "a matrix";
    case 0x03: return "an equation";
    case 0x04: return "a string";
    case 0x05: return "a program";
    case 0x06: return "a protected program";
    case Ti8x::PictureType: return "a picture";
    case 0x08: return "a graph database";
    case 0x0C: return "a complex number";
    case 0x15: return "an application variable";
    case 0x17: return "a group";
    case Ti8x::ImageType: return "an image";
    }
    return nullptr;
}

const char *evoTypeName(int type)
{
    switch (type) {
    case int(Evo::KindPicture): return "a picture";
    case int(Evo::KindImage): return "an image";
    }
    return nullptr;
}

} // namespace

std::optional<TiModel> TiModelOfFile(ByteView bytes, std::string_view fileName)
{
    const std::optional<TiModel> model = TiModelOfSignature(bytes);
    const TiKind *named = TiKindOfSuffix(SuffixOf(fileName));
    if (model && named && TiModelRowOf(named->model).written == TiModelRowOf(*model).signature)
        return named->model;
    return model;
}

bool IsTiPictureName(std::string_view fileName)
{
    const TiKind *kind = TiKindOfSuffix(SuffixOf(fileName));
    return kind && kind->layout == TiPictureLayout::Packed68k;
}

bool IsTiGroupName(std::string_view fileName)
{
    const TiKind *kind = TiKindOfSuffix(SuffixOf(fileName));
    return kind && kind->role == TiRole::Group;
}

bool IsTiPictureVariable(const TiVariable &var)
{
    if (var.layout == TiLayout::Z80)
        return var.type == Ti8x::PictureType || var.type == Ti8x::ImageType;
    if (var.layout == TiLayout::Evo)
        return var.type == int(Evo::KindPicture) || var.type == int(Evo::KindImage);
    if (var.layout == TiLayout::Z80Named)
        return var.type == Ti85::PictureType;
    return var.type == Ti92::PictureType;
}

std::vector<TiTokenName> TiTokenNames(const TiKind &kind)
{
    std::vector<TiTokenName> names;
    for (int i = 0; i < kind.nameCount; ++i) {
        // Pic1 ... Pic9, then Pic0 for the tenth.
        const int number = (i + 1) % 10;
        const std::string name = std::string(kind.tokenName) + std::to_string(number);
        switch (kind.names) {
        case TiNames::Token:
            names.push_back({name, std::uint8_t(kind.token), std::uint8_t(i)});
            break;
        case TiNames::TokenFromOne:
            names.push_back({name, std::uint8_t(kind.token), std::uint8_t(number)});
            break;
        case TiNames::EvoToken:
            names.push_back({name, std::uint8_t((kind.token + unsigned(i)) & 0xFF), std::uint8_t((kind.token + unsigned(i)) >> 8)});
            break;
        case TiNames::Free:
        case TiNames::Text:
            break;
        }
    }
    return names;
}

std::string TiDefaultTokenName(const TiKind &kind)
{
    const std::vector<TiTokenName> names = TiTokenNames(kind);
    return names.empty() ? std::string() : names.front().name;
}

Result<TiToken> ParseTiTokenName(std::string_view name, const TiKind &kind)
{
    const std::vector<TiTokenName> names = TiTokenNames(kind);
    for (const TiTokenName &token : names) {
        if (EqualsIgnoringCase(name, token.name)) {
            // A Z80 entry's field is 8 bytes, the Evo's name its token and 00 00.
            Bytes field(LayoutOf(kind) == TiLayout::Evo ? 4 : 8, std::byte{0});
            field[0] = std::byte(token.first);
            field[1] = std::byte(token.second);
            return TiToken{token.name, std::move(field)};
        }
    }
    const std::string quoted = Quoted(name);
    if (names.empty())
        return CodecStatus{CodecError::NotATokenName, quoted};
    return CodecStatus{CodecError::NotATokenName, quoted + "; the names are " + TiTokenRange(kind)};
}

std::string TiTokenRange(const TiKind &kind)
{
    const std::vector<TiTokenName> names = TiTokenNames(kind);
    if (names.size() < 2)
        return names.empty() ? std::string() : names.front().name;
    // The tenth, Pic0, comes after Pic9.
    if (names.size() == 10)
        return names.front().name + " to " + names[names.size() - 2].name + " and " + names.back().name;
    return names.front().name + " to " + names.back().name;
}

std::string TiVariableName(ByteView field, TiModel model, int type)
{
    const std::string_view family = TiModelRowOf(model).signature;
    for (const TiKind &kind : TiKinds) {
        if (kind.type != type || kind.nameCount == 0 || TiModelRowOf(kind.model).written != family
            || LayoutOf(kind) != TiModelRowOf(model).layout())
            continue;
        for (const TiTokenName &token : TiTokenNames(kind)) {
            if (ByteAt(field, 0) == token.first && ByteAt(field, 1) == token.second)
                return token.name;
        }
        // The TI-73's Pic0 is 60 00 to the link software; some tables have 60 0A.
        if (kind.names == TiNames::TokenFromOne && ByteAt(field, 0) == int(kind.token) && ByteAt(field, 1) == 10)
            return std::string(kind.tokenName) + "0";
    }
    const std::string_view text = TextOfBytes(field);
    return Latin1ToUtf8(text.substr(0, text.find('\0')));
}

std::string TiHex(unsigned value, int digits)
{
    return "0x" + HexText(value, digits);
}

std::string TiTypeName(int type, TiLayout layout)
{
    const char *name = layout == TiLayout::Z80 ? z80TypeName(type)
                       : layout == TiLayout::Evo ? evoTypeName(type)
                       : layout == TiLayout::Z80Named ? (type == Ti85::PictureType ? "a picture" : nullptr)
                                                 : m68kTypeName(type);
    const std::string number = "type " + TiHex(unsigned(type), 2);
    return name ? name + (", " + number) : number;
}

namespace {

bool nameLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool nameCharacter(char c)
{
    return nameLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

CodecStatus CheckTiName(std::string_view name)
{
    const auto invalid = [&name](std::string_view why) {
        return CodecStatus{CodecError::InvalidName,
                           Quoted(name) + " is not a name a calculator takes: " + std::string(why)};
    };
    if (name.empty())
        return invalid("it is empty");
    if (CharacterCount(name) > std::size_t(TiNameLimit))
        return invalid("it has more than " + std::to_string(TiNameLimit) + " characters");
    if (!nameLetter(name.front()))
        return invalid("it must begin with a letter");
    if (!std::all_of(name.begin(), name.end(), nameCharacter))
        return invalid("it may hold only letters, digits and _");
    if (name != AsciiLowerCase(name))
        return invalid("it must be in lower case");
    return {};
}

CodecStatus CheckTiVariableName(std::string_view name, const TiKind &kind)
{
    switch (kind.names) {
    case TiNames::Token:
    case TiNames::TokenFromOne:
    case TiNames::EvoToken:
        return ParseTiTokenName(name, kind).status;
    case TiNames::Text:
        return Ti85::CheckTi85Name(name);
    case TiNames::Free:
        break;
    }
    return CheckTiName(name);
}

std::string TiNameOfFile(std::string_view fileName, const TiKind *kind)
{
    const std::string_view file = FileNameOf(fileName);
    const std::string_view stem = file.substr(0, file.find('.'));
    const bool underscore = !kind || kind->names != TiNames::Text;
    std::string name;
    for (const char c : stem) {
        if (name.size() == std::size_t(TiNameLimit))
            break;
        // A name begins with a letter: digits and _ before the first are dropped.
        if (name.empty() ? nameLetter(c) : nameCharacter(c) && (underscore || c != '_'))
            name += AsciiLowerCase(std::string_view(&c, 1));
    }
    return name.empty() ? "pic" : name;
}

std::string TiNameForFile(std::string_view fileName, const TiKind &kind)
{
    if (kind.nameCount == 0)
        return TiNameOfFile(fileName, &kind);
    const std::string_view file = FileNameOf(fileName);
    const Result<TiToken> token = ParseTiTokenName(file.substr(0, file.rfind('.')), kind);
    return token.ok() ? token->name : TiDefaultTokenName(kind);
}

std::string TiFileNameOf(std::string_view varName)
{
    std::string name;
    for (const char c : varName) {
        if (nameCharacter(c))
            name += c;
    }
    return name.empty() ? "pic" : name;
}

CodecStatus CheckTiText(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCharacter(text, at);
        if (c > 0xFF) {
            return {CodecError::CannotHold, "the character \"" + Utf8Of(c) + "\" (U+" + HexText(unsigned(c), 4)
                                                + ") of " + Quoted(text)};
        }
    }
    return {};
}

CodecStatus CheckTiField(std::string_view text, int size, CodecError tooLong)
{
    if (const CodecStatus held = CheckTiText(text); !held.ok())
        return held;
    if (const std::size_t count = CharacterCount(text); count > std::size_t(size))
        return {tooLong, Quoted(text) + " has " + std::to_string(count) + " characters, at most "
                             + std::to_string(size) + " fit"};
    return {};
}

std::string TiPrintableName(std::string_view name)
{
    // Control characters are one byte each in UTF-8, and no byte of
    // another character looks like one.
    std::string printable;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        printable += b < 0x20 || b == 0x7F ? "\\x" + HexText(b, 2) : std::string(1, c);
    }
    return printable;
}
