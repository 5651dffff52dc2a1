#pragma once

// The family table: every kind of file this program reads or writes, one
// row each, and the models and picture layouts the rows point at. What
// lists kinds (the programs' help, formats, the import window, Load and
// Save, the desktop's file types, completion, the manual pages) is made
// from these rows; the bytes of each layout are in a file of its own
// (ti92format.h, ti8xformat.h, ti85file.h, evopicture.h, im8cimage.h).
//
// To add a kind: its row below (and its model's, when the model is new);
// its tests and fixtures.

#include "common/size.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TiModel { Ti92, Ti92Plus, V200, Ti89, Ti83, Ti83Plus, Ti84PlusCe, Ti84Evo, Ti85, Ti86, Ti73, Ti82 };

// How a model's files are framed, and so which file of the codec reads
// them: the 68k header and table (tifile), the Z80 section of entries
// (ti8xfile), the same with the TI-85's and TI-86's named entries
// (ti85file), the TI-84 Evo's CBOR (evocontainer).
enum class TiLayout { M68k, Z80, Z80Named, Evo };

// A Z80 entry's header: the TI-73's, TI-82's and TI-83's of 11 bytes (no
// version, no flag), the others' of 13; the TI-85's name unpadded, the
// TI-86's padded to 8.
enum class TiEntryHeader { M68k, Short, Long, Ti85, Ti86, Evo };

constexpr TiLayout LayoutOfHeader(TiEntryHeader header)
{
    switch (header) {
    case TiEntryHeader::M68k: return TiLayout::M68k;
    case TiEntryHeader::Short: case TiEntryHeader::Long: return TiLayout::Z80;
    case TiEntryHeader::Ti85: case TiEntryHeader::Ti86: return TiLayout::Z80Named;
    case TiEntryHeader::Evo: break;
    }
    return TiLayout::Evo;
}

struct TiModelRow
{
    TiModel model;
    std::string_view name;        // as people call it: "TI-92 Plus"
    std::string_view signature;   // what its files begin with
    std::string_view written;     // what this program writes there (the link software's choice)
    std::string_view frame;       // a Z80 file's bytes after the signature
    TiEntryHeader header;
    // libticalcs' numbers (CalcModel, ticonv.h) of the calculators that
    // take the model's files; 0 ends the list.
    std::array<int, 5> tilibs;
    std::string_view alsoFor = {};   // other calculators of the same files, for the lists people read

    constexpr TiLayout layout() const { return LayoutOfHeader(header); }
};

// How a picture's pixels lie in its variable, and what they are.
enum class TiPictureLayout {
    None,         // a group
    Packed68k,    // rows and columns of its own, a bit a pixel
    Mono96x63,    // a bit a pixel, 12 bytes a row
    Mono128x63,   // a bit a pixel, 16 bytes a row
    Colour266x165, Image133x83,      // the CE's: palette indices, RGB565
    Colour320x209, Image160x105,     // the TI-84 Evo's
    Python,       // the CE Python's: any size, a palette of its own
};

enum class TiColours {
    BlackWhite,
    Palette,      // the CE's 15 colours and transparent
    Rgb565,
    OwnPalette,   // up to 256 RGB565 colours, one of them maybe transparent
};

struct TiLayoutRow
{
    TiPictureLayout layout;
    Size stored;    // every picture's size; 0 x 0 where each has its own
    TiColours colours;
};

inline constexpr TiLayoutRow TiPictureLayouts[] = {
    {TiPictureLayout::None, {}, TiColours::BlackWhite},
    {TiPictureLayout::Packed68k, {}, TiColours::BlackWhite},
    {TiPictureLayout::Mono96x63, {96, 63}, TiColours::BlackWhite},
    {TiPictureLayout::Mono128x63, {128, 63}, TiColours::BlackWhite},
    {TiPictureLayout::Colour266x165, {266, 165}, TiColours::Palette},
    {TiPictureLayout::Image133x83, {133, 83}, TiColours::Rgb565},
    {TiPictureLayout::Colour320x209, {320, 209}, TiColours::Palette},
    {TiPictureLayout::Image160x105, {160, 105}, TiColours::Rgb565},
    {TiPictureLayout::Python, {}, TiColours::OwnPalette},
};

enum class TiRole { Picture, Image, Group };

// The names a kind's variables take.
enum class TiNames {
    Free,           // 1 to 8 letters, digits or _, a letter first (CheckTiName)
    Token,          // Pic1 ... Pic0: the token byte, then the number less one (Pic0 the tenth)
    TokenFromOne,   // the TI-73's: the token byte, then the number itself (Pic0 0)
    Text,           // the TI-85's and TI-86's: 1 to 8 letters and digits, a letter first
    EvoToken,       // a 16-bit token, the first for Pic1, then 00 00
};

struct TiKind
{
    std::string_view id = {};          // its files' suffix, in lower case; convert's word for it
    TiModel model = {};
    TiRole role = {};
    std::string_view label = {};       // "TI-83 picture": what the lists and the desktop call it
    std::string_view mime = {};        // the desktop's type of its files
    int type = 0;                      // its variables' type (the Evo's metaData type)
    int version = 0;                   // an entry's version byte, where the header has one
    bool archived = false;             // written archived, as the calculator keeps it
    TiPictureLayout layout = TiPictureLayout::None;
    Size shown = {};                   // the graph screen: the most of a picture the calculator shows
    int zoom = 1;                      // screen pixels a pixel takes (2: the background images)
    TiNames names = TiNames::Free;
    std::string_view tokenName = {};   // "Pic", "Image"
    unsigned token = 0;                // the first token
    int nameCount = 0;                 // the tokens there are
    std::string_view group = {};       // the id of the group kind its pictures go into
    bool writes = true;                // false: read only
};

// Every model, in the order the lists give them.
inline constexpr TiModelRow TiModels[] = {
    {TiModel::Ti92, "TI-92", "**TI92**", "**TI92**", {}, TiEntryHeader::M68k, {10}},
    {TiModel::Ti92Plus, "TI-92 Plus", "**TI92P*", "**TI92P*", {}, TiEntryHeader::M68k, {11}},
    // The link software writes the Voyage 200's files with the TI-92 Plus
    // signature; their names tell them apart.
    {TiModel::V200, "Voyage 200", "**V200**", "**TI92P*", {}, TiEntryHeader::M68k, {12}},
    {TiModel::Ti89, "TI-89", "**TI89**", "**TI89**", {}, TiEntryHeader::M68k, {8, 9, 14}, "TI-89 Titanium"},
    {TiModel::Ti83, "TI-83", "**TI83**", "**TI83**", {"\x1A\x0A\x00", 3}, TiEntryHeader::Short, {3}},
    {TiModel::Ti83Plus, "TI-83 Plus / TI-84 Plus", "**TI83F*", "**TI83F*", {"\x1A\x0A\x00", 3}, TiEntryHeader::Long,
     {4, 5, 13}},
    // The CE writes the TI-83 Plus's signature; the names of its files
    // tell them apart.
    {TiModel::Ti84PlusCe, "TI-84 Plus CE", "**TI83F*", "**TI83F*", {"\x1A\x0A\x00", 3}, TiEntryHeader::Long,
     {19, 20}},
    // No signature but CBOR: an indefinite map whose first key is metaData.
    // No release of the link libraries knows the calculator.
    {TiModel::Ti84Evo, "TI-84 Evo", "\xBF\x68metaData", "\xBF\x68metaData", {}, TiEntryHeader::Evo, {}},
    // Their entries name a variable in free text; the TI-86's pads it to 8.
    {TiModel::Ti85, "TI-85", "**TI85**", "**TI85**", {"\x1A\x0C\x00", 3}, TiEntryHeader::Ti85, {}},
    {TiModel::Ti86, "TI-86", "**TI86**", "**TI86**", {"\x1A\x0A\x00", 3}, TiEntryHeader::Ti86, {}},
    {TiModel::Ti73, "TI-73", "**TI73**", "**TI73**", {"\x1A\x0A\x00", 3}, TiEntryHeader::Short, {}},
    {TiModel::Ti82, "TI-82", "**TI82**", "**TI82**", {"\x1A\x0A\x00", 3}, TiEntryHeader::Short, {}},
};

// The graph screens pictures are made for.
inline constexpr Size Ti92Screen{239, 103};
inline constexpr Size Ti89Screen{159, 77};
// The TI-73's, TI-83's and TI-84 Plus's show 95 of a picture's 96
// columns; the CE's 265 of a colour picture's 266.
inline constexpr Size MonoScreen{95, 63};
inline constexpr Size CeScreen{265, 165};
inline constexpr Size EvoScreen{320, 209};

// Every kind, in the order the lists give them: the pictures and images,
// then the groups.
inline constexpr TiKind TiKinds[] = {
    {.id = "92i", .model = TiModel::Ti92, .role = TiRole::Picture, .label = "TI-92 picture",
     .mime = "image/x-ti92-picture", .type = 0x10, .layout = TiPictureLayout::Packed68k, .shown = Ti92Screen,
     .group = "92g"},
    {.id = "9xi", .model = TiModel::Ti92Plus, .role = TiRole::Picture, .label = "TI-92 Plus picture",
     .mime = "image/x-ti92plus-picture", .type = 0x10, .layout = TiPictureLayout::Packed68k, .shown = Ti92Screen,
     .group = "9xg"},
    {.id = "v2i", .model = TiModel::V200, .role = TiRole::Picture, .label = "Voyage 200 picture",
     .mime = "image/x-voyage200-picture", .type = 0x10, .layout = TiPictureLayout::Packed68k, .shown = Ti92Screen,
     .group = "v2g"},
    {.id = "89i", .model = TiModel::Ti89, .role = TiRole::Picture, .label = "TI-89 picture",
     .mime = "image/x-ti89-picture", .type = 0x10, .layout = TiPictureLayout::Packed68k, .shown = Ti89Screen,
     .group = "89g"},
    {.id = "83i", .model = TiModel::Ti83, .role = TiRole::Picture, .label = "TI-83 picture",
     .mime = "image/x-ti83-picture", .type = 0x07, .layout = TiPictureLayout::Mono96x63, .shown = MonoScreen,
     .names = TiNames::Token, .tokenName = "Pic", .token = 0x60, .nameCount = 10, .group = "83g"},
    {.id = "8xi", .model = TiModel::Ti83Plus, .role = TiRole::Picture, .label = "TI-83 Plus / TI-84 Plus picture",
     .mime = "image/x-ti83plus-picture", .type = 0x07, .layout = TiPictureLayout::Mono96x63, .shown = MonoScreen,
     .names = TiNames::Token, .tokenName = "Pic", .token = 0x60, .nameCount = 10, .group = "8xg"},
    // The colour kinds live in the archive; the CE keeps them there.
    {.id = "8ci", .model = TiModel::Ti84PlusCe, .role = TiRole::Picture, .label = "TI-84 Plus CE picture",
     .mime = "image/x-ti84plusce-picture", .type = 0x07, .version = 0x0A, .archived = true,
     .layout = TiPictureLayout::Colour266x165, .shown = CeScreen, .names = TiNames::Token, .tokenName = "Pic",
     .token = 0x60, .nameCount = 10, .group = "8xg"},
    {.id = "8ca", .model = TiModel::Ti84PlusCe, .role = TiRole::Image, .label = "TI-84 Plus CE background image",
     .mime = "image/x-ti84plusce-image", .type = 0x1A, .version = 0x0A, .archived = true,
     .layout = TiPictureLayout::Image133x83, .shown = {266, 166}, .zoom = 2, .names = TiNames::Token,
     .tokenName = "Image", .token = 0x3C, .nameCount = 10, .group = "8xg"},
    // The TI-84 Evo's: no groups of them.
    {.id = "8ci2", .model = TiModel::Ti84Evo, .role = TiRole::Picture, .label = "TI-84 Evo picture",
     .mime = "image/x-ti84evo-picture", .type = 4, .layout = TiPictureLayout::Colour320x209, .shown = EvoScreen,
     .names = TiNames::EvoToken, .tokenName = "Pic", .token = 0xE880, .nameCount = 10},
    {.id = "8ca2", .model = TiModel::Ti84Evo, .role = TiRole::Image, .label = "TI-84 Evo background image",
     .mime = "image/x-ti84evo-image", .type = 5, .layout = TiPictureLayout::Image160x105, .shown = {320, 210},
     .zoom = 2, .names = TiNames::EvoToken, .tokenName = "Image", .token = 0xE8B0, .nameCount = 10},
    // The whole graph screen but its last row.
    {.id = "85i", .model = TiModel::Ti85, .role = TiRole::Picture, .label = "TI-85 picture",
     .mime = "image/x-ti85-picture", .type = 0x11, .layout = TiPictureLayout::Mono128x63, .shown = {128, 63},
     .names = TiNames::Text},
    {.id = "86i", .model = TiModel::Ti86, .role = TiRole::Picture, .label = "TI-86 picture",
     .mime = "image/x-ti86-picture", .type = 0x11, .layout = TiPictureLayout::Mono128x63, .shown = {128, 63},
     .names = TiNames::Text},
    // The TI-73 names its pictures by their number itself: Pic1 is 60 01.
    {.id = "73i", .model = TiModel::Ti73, .role = TiRole::Picture, .label = "TI-73 picture",
     .mime = "image/x-ti73-picture", .type = 0x07, .layout = TiPictureLayout::Mono96x63, .shown = MonoScreen,
     .names = TiNames::TokenFromOne, .tokenName = "Pic", .token = 0x60, .nameCount = 10, .group = "73g"},
    // Pic1 to Pic6 only.
    {.id = "82i", .model = TiModel::Ti82, .role = TiRole::Picture, .label = "TI-82 picture",
     .mime = "image/x-ti82-picture", .type = 0x07, .layout = TiPictureLayout::Mono96x63, .shown = MonoScreen,
     .names = TiNames::Token, .tokenName = "Pic", .token = 0x60, .nameCount = 6, .group = "82g"},
    {.id = "92g", .model = TiModel::Ti92, .role = TiRole::Group, .label = "TI-92 group file",
     .mime = "application/x-ti92-group"},
    {.id = "9xg", .model = TiModel::Ti92Plus, .role = TiRole::Group, .label = "TI-92 Plus group file",
     .mime = "application/x-ti92plus-group"},
    {.id = "v2g", .model = TiModel::V200, .role = TiRole::Group, .label = "Voyage 200 group file",
     .mime = "application/x-voyage200-group"},
    {.id = "89g", .model = TiModel::Ti89, .role = TiRole::Group, .label = "TI-89 group file",
     .mime = "application/x-ti89-group"},
    {.id = "83g", .model = TiModel::Ti83, .role = TiRole::Group, .label = "TI-83 group file",
     .mime = "application/x-ti83-group"},
    // The CE's pictures and images go into the TI-83 Plus's groups.
    {.id = "8xg", .model = TiModel::Ti83Plus, .role = TiRole::Group,
     .label = "TI-83 Plus, TI-84 Plus or TI-84 Plus CE group file", .mime = "application/x-ti83plus-group"},
    {.id = "73g", .model = TiModel::Ti73, .role = TiRole::Group, .label = "TI-73 group file",
     .mime = "application/x-ti73-group"},
    {.id = "82g", .model = TiModel::Ti82, .role = TiRole::Group, .label = "TI-82 group file",
     .mime = "application/x-ti82-group"},
    // Read, not yet written: their free names are no tokens to share out.
    {.id = "85g", .model = TiModel::Ti85, .role = TiRole::Group, .label = "TI-85 group file",
     .mime = "application/x-ti85-group", .writes = false},
    {.id = "86g", .model = TiModel::Ti86, .role = TiRole::Group, .label = "TI-86 group file",
     .mime = "application/x-ti86-group", .writes = false},
};

// The rows of a model, a layout, a kind: every enumerator has one.
const TiModelRow &TiModelRowOf(TiModel model);
const TiLayoutRow &TiLayoutRowOf(TiPictureLayout layout);
// The kind of the id ("82i", in any case); nothing for another.
const TiKind *TiKindOfSuffix(std::string_view suffix);
// The group kind a picture kind's pictures go into; nothing without.
const TiKind *TiGroupKindOf(const TiKind &kind);
// A model's group kind, its first picture kind.
const TiKind *TiGroupOfModel(TiModel model);
const TiKind &TiPictureOfModel(TiModel model);
// The model that files beginning so are of: the first that writes the
// signature ("**TI83F*" is the TI-83 Plus's, which the CE writes too).
std::optional<TiModel> TiModelOfSignature(std::span<const std::byte> bytes);
// The model of libticalcs' number; nothing for a calculator none of the
// rows names.
std::optional<TiModel> TiModelOfTilibs(int calcModel);

// What follows from a row.
inline TiColours ColoursOf(const TiKind &kind)
{
    return TiLayoutRowOf(kind.layout).colours;
}
inline bool InColour(const TiKind &kind)
{
    return ColoursOf(kind) != TiColours::BlackWhite;
}
// Whether every picture of the kind has its size (the Z80 layouts and the
// Evo's), rather than one of its own (the 68k pictures, the Python images).
inline bool FixedSize(const TiKind &kind)
{
    return TiLayoutRowOf(kind.layout).stored.width > 0;
}
inline Size StoredSize(const TiKind &kind)
{
    return TiLayoutRowOf(kind.layout).stored;
}
inline TiLayout LayoutOf(const TiKind &kind)
{
    return TiModelRowOf(kind.model).layout();
}
// A kind as the lists describe it (formats, the manual pages): its id, the
// models of its files, the screen ("95 x 63 shown, 96 stored", "group"),
// the colours ("2", "15 and transparent" ...) and whether it is written.
struct TiKindDescription
{
    std::string id;
    std::string models;
    std::string screen;
    std::string colours;
    bool writes = false;
};
std::vector<TiKindDescription> DescribeTiKinds();
// The picture kinds (groups aside) for a sentence, one entry for each
// layout in the table's order: its models' names and its kinds' ids.
struct TiKindSentence
{
    std::vector<std::string> models;
    std::vector<std::string> ids;
};
std::vector<TiKindSentence> TiKindSentences();
// The same as words: "the TI-92, ... and TI-89 (.92i, ...), ..., the
// group files of them all (.92g, ...)".
std::string TiKindsInWords();

// Whether a picture goes from one kind into the other pixel for pixel,
// centred (cropped where it is larger): kinds of the same colours of a
// palette or RGB565 and a size each, as the CE's and the TI-84 Evo's.
bool CentredBetween(const TiKind &from, const TiKind &to);
