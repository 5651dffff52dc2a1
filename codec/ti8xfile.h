#pragma once

// The link files of the Z80 models, as ParseTiFile and CheckTiPicture read
// them: their picture variables (a TI-83 Plus picture, a CE colour picture,
// a CE image), the token names those take, the CE's palette, and the bytes
// of a whole file holding one of them. Layout in ti8xformat.h.

#include "codec/tifamily.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "common/size.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TiPictureKind { None, Monochrome, Colour, Image };

struct TiPictureKindFacts
{
    TiPictureKind kind;
    const char *name;          // "colour picture"
    int type;                  // the variable's type byte
    Size size;                 // in pixels
    int dataSize;              // the variable's data, its length word included
    int version;               // what an entry of it carries
    bool archived;             // whether it is written archived, as the calculator keeps it
    const char *tokenPrefix;   // its names: "Pic", "Image"
    std::uint8_t token;        // their first byte
};

// The facts of one picture kind of the Z80 models.
const TiPictureKindFacts &TiPictureKindFactsOf(TiPictureKind kind);
// A variable's kind, by its type and data length; None for any other
// variable (a 68k one included). A picture of a length no kind has is
// None too: CheckTiPicture says what is wrong with it.
TiPictureKind TiPictureKindOf(const TiVariable &var);
// The kind that files ending so hold: "8xi" and "83i" Monochrome, "8ci"
// Colour, "8ca" Image, in any case; None for any other.
TiPictureKind TiPictureKindOfSuffix(std::string_view suffix);

// The names a Z80 picture can have: Pic1 ... Pic9, Pic0 for pictures,
// Image1 ... Image0 for images.
struct TiTokenName
{
    const char *name;   // "Pic3"
    std::uint8_t first;
    std::uint8_t second;
};
std::span<const TiTokenName> TiTokenNames(TiPictureKind kind);
// Pic1, Image1: what a picture is called unless told otherwise.
std::string TiDefaultTokenName(TiPictureKind kind);

struct TiToken
{
    std::string name;      // as the calculator spells it: "pic3" gives "Pic3"
    Bytes field;           // the 8 bytes of the entry's name field
};
// A user's name for a picture of the kind, in any case; NotATokenName for
// anything else.
Result<TiToken> ParseTiTokenName(std::string_view name, TiPictureKind kind);
// The name an entry's 8-byte field gives a variable of the type: a token
// by its name ("Pic3", "Image1"), anything else as it stands up to its
// first 0x00.
std::string TiTokenFieldName(ByteView field, int type);

// The TI-84 Plus CE's colours as a colour picture's pixels index them, in
// the calculator's RGB565; entry 0 stands for transparent.
struct TiCeColour
{
    const char *name;
    std::uint16_t rgb565;
};
std::span<const TiCeColour> TiCePalette();

// A Z80 picture's pixels, row by row from the top, one value a pixel: 1
// black and 0 white in a picture; the palette index, 0 transparent, in a
// colour picture; the RGB565 colour in an image.
struct TiPixels
{
    TiPictureKind kind = TiPictureKind::None;
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> values;

    std::uint16_t at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};
// Pixels of the kind's size, all 0 (white, transparent or black).
TiPixels BlankTiPixels(TiPictureKind kind);

// The pixels of a picture variable of a Z80 file: NotAPicture for another
// variable, DamagedPicture (with the problems found) when the kind is not
// known by its length or the data is not all in the file.
Result<TiPixels> DecodeTi8xPicture(ByteView bytes, const TiVariable &var);

// A picture variable's data (its length word, its pixels) for pixels of
// its kind and size; empty for anything else. Bits beyond a value's
// range are ignored (index & 0x0F, black = value & 1).
Bytes Ti8xPictureData(const TiPixels &pixels);

// What a file entry holds: ParseTi8xFile's variables come back from these.
struct Ti8xEntry
{
    int type = 0;
    Bytes nameField;        // up to 8 bytes, padded with 0x00
    int version = 0;
    bool archived = false;
    Bytes data;             // the variable's data, its length word included
};
// A whole file of a Z80 model holding the entries: the model's signature
// and entry header (the TI-83's has no version or flag), the comment
// (up to 40 characters, as for the 68k files), the data section and its
// checksum. TooLargeForFile when the section exceeds 65,535 bytes.
Result<Bytes> EncodeTi8xFile(TiModel model, std::string_view comment, const std::vector<Ti8xEntry> &entries);
// A whole file holding one picture variable of the pixels' kind, named by
// a token name of that kind (ParseTiTokenName), written as the kind is
// kept: version, archive flag.
Result<Bytes> EncodeTi8xPicture(const TiPixels &pixels, TiModel model, std::string_view name,
                                std::string_view comment);

// The header and the variable entries of a file of a Z80 model. The data
// section's length, every entry's bounds and the checksum are checked;
// entries are listed up to the first that does not fit the section. A
// group holds other than one entry, or is named as one (.8xg ...). A
// group whose pictures are of the CE's colour kinds is the CE's.
TiFile ParseTi8xFile(ByteView bytes, TiModel model, bool groupName);

// A picture variable of a Z80 file: its kind's size, its data length,
// whether its data is all in the file, and what is wrong with it.
TiPictureFacts CheckTi8xPicture(ByteView bytes, const TiVariable &var);
