#include "codec/tifamily.h"

#include "codec/bitstrings.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "common/text.h"

#include <algorithm>
#include <cstring>

namespace {

// The graph screen the family's pictures are made for: 239 x 103 on the
// TI-92 and its successors, 159 x 77 on the TI-89.
constexpr Size LargeScreen{Ti92::MaxWidth, Ti92::MaxHeight};
constexpr Size Ti89Screen{159, 77};

// The TI-83's and TI-84 Plus's graph screen shows 95 of a picture's 96
// columns; the CE's shows 265 of a colour picture's 266.
constexpr Size MonoScreen{Ti8x::MonoShownWidth, Ti8x::MonoHeight};
constexpr Size CeScreen{Ti8x::ColourShownWidth, Ti8x::ColourHeight};

constexpr TiModelFacts Models[] = {
    {TiModel::Ti92, "TI-92", "**TI92**", "**TI92**", "92i", "92g", LargeScreen, TiLayout::M68k, nullptr},
    {TiModel::Ti92Plus, "TI-92 Plus", "**TI92P*", "**TI92P*", "9xi", "9xg", LargeScreen, TiLayout::M68k, nullptr},
    // The link software writes the Voyage 200's files with the TI-92 Plus
    // signature; their names tell them apart.
    {TiModel::V200, "Voyage 200", "**V200**", "**TI92P*", "v2i", "v2g", LargeScreen, TiLayout::M68k, nullptr},
    {TiModel::Ti89, "TI-89", "**TI89**", "**TI89**", "89i", "89g", Ti89Screen, TiLayout::M68k, nullptr},
    {TiModel::Ti83, "TI-83", "**TI83**", "**TI83**", "83i", "83g", MonoScreen, TiLayout::Z80, nullptr},
    {TiModel::Ti83Plus, "TI-83 Plus / TI-84 Plus", "**TI83F*", "**TI83F*", "8xi", "8xg", MonoScreen,
     TiLayout::Z80, nullptr},
    // The CE writes the TI-83 Plus's signature too, and its groups are
    // .8xg as the TI-83 Plus's are; the names of its pictures tell them apart.
    {TiModel::Ti84PlusCe, "TI-84 Plus CE", "**TI83F*", "**TI83F*", "8ci", "8xg", CeScreen, TiLayout::Z80, "8ca"},
};
// The 68k models come first: the ones the programs have always listed.
constexpr std::size_t M68kModels = 4;
static_assert(std::all_of(std::begin(Models), std::begin(Models) + M68kModels,
                          [](const TiModelFacts &facts) { return facts.layout == TiLayout::M68k; }));
static_assert(std::none_of(std::begin(Models) + M68kModels, std::end(Models),
                           [](const TiModelFacts &facts) { return facts.layout == TiLayout::M68k; }));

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

} // namespace

std::span<const TiModelFacts> TiModels()
{
    return std::span(Models).first(M68kModels);
}

std::span<const TiModelFacts> TiFamilyModels()
{
    return Models;
}

const TiModelFacts &TiModelFactsOf(TiModel model)
{
    for (const TiModelFacts &facts : Models) {
        if (facts.model == model)
            return facts;
    }
    return Models[0];
}

TiModel TiModelOfSignature(ByteView bytes)
{
    const std::string_view signature = TextOfBytes(bytes.first(std::min<std::size_t>(bytes.size(), Ti92::SignatureSize)));
    for (const TiModelFacts &facts : Models) {
        if (signature == facts.signature)
            return facts.model;
    }
    return TiModel::Unknown;
}

TiModel TiModelOfSuffix(std::string_view suffix)
{
    for (const TiModelFacts &facts : Models) {
        if (EqualsIgnoringCase(suffix, facts.pictureSuffix) || EqualsIgnoringCase(suffix, facts.groupSuffix)
            || (facts.imageSuffix && EqualsIgnoringCase(suffix, facts.imageSuffix)))
            return facts.model;
    }
    return TiModel::Unknown;
}

TiModel TiModelOfFile(ByteView bytes, std::string_view fileName)
{
    const TiModel model = TiModelOfSignature(bytes);
    const TiModel named = TiModelOfSuffix(SuffixOf(fileName));
    if (model != TiModel::Unknown && named != TiModel::Unknown
        && std::strcmp(TiModelFactsOf(named).written, TiModelFactsOf(model).signature) == 0)
        return named;
    return model;
}

bool IsTiPictureName(std::string_view fileName)
{
    const std::string_view suffix = SuffixOf(fileName);
    for (const TiModelFacts &facts : TiModels()) {
        if (EqualsIgnoringCase(suffix, facts.pictureSuffix))
            return true;
    }
    return false;
}

bool IsTiGroupName(std::string_view fileName)
{
    const std::string_view suffix = SuffixOf(fileName);
    for (const TiModelFacts &facts : Models) {
        if (EqualsIgnoringCase(suffix, facts.groupSuffix))
            return true;
    }
    return false;
}

bool IsTiPictureVariable(const TiVariable &var)
{
    if (var.layout == TiLayout::Z80)
        return var.type == Ti8x::PictureType || var.type == Ti8x::ImageType;
    return var.type == Ti92::PictureType;
}

std::string TiHex(unsigned value, int digits)
{
    return "0x" + HexText(value, digits);
}

std::string TiTypeName(int type, TiLayout layout)
{
    const char *name = layout == TiLayout::Z80 ? z80TypeName(type) : m68kTypeName(type);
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

std::string TiNameOfFile(std::string_view fileName)
{
    const std::string_view file = FileNameOf(fileName);
    const std::string_view stem = file.substr(0, file.find('.'));
    std::string name;
    for (const char c : stem) {
        if (name.size() == std::size_t(TiNameLimit))
            break;
        // A name begins with a letter: digits and _ before the first are dropped.
        if (name.empty() ? nameLetter(c) : nameCharacter(c))
            name += AsciiLowerCase(std::string_view(&c, 1));
    }
    return name.empty() ? "pic" : name;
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
