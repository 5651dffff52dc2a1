#pragma once

// The bottom of the codec: the variables and files every layout reads
// into, and the rules of the names and comments they hold. The family's
// models and kinds are in tikinds.h; the layouts stand above it: the 68k
// models' in tifile.h, the Z80 models' in ti8xfile.h.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "common/size.h"
#include "common/tilimits.h"
#include "codec/tikinds.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The model a file is of: its signature, told apart by its name where two
// models share one (the Voyage 200 writes the TI-92 Plus signature, the
// TI-84 Plus CE the TI-83 Plus one); nothing for a file of none.
std::optional<TiModel> TiModelOfFile(ByteView bytes, std::string_view fileName);

// What this program writes into a new file unless told otherwise.
inline constexpr char TiDefaultFolder[] = "main";
inline constexpr char TiDefaultComment[] = "Corvane 2 (VESTRAND)";

struct TiVariable
{
    // Names as the file holds them, one Latin-1 character a byte, in
    // UTF-8; cut at their first 0x00; a Z80 token by its name ("Pic3").
    std::string name;
    std::string folder;           // none on the Z80 models
    int type = 0;
    std::int64_t dataOffset = 0;  // 68k: where the four reserved bytes start; Z80: where the data starts
    TiLayout layout = TiLayout::M68k;
    // Z80 only: the data's length as the entry gives it, and the entry's
    // version byte and archive flag.
    std::int64_t dataSize = 0;
    int version = 0;
    bool archived = false;
    // The picture kind its type (and a Z80 variable's data length) make
    // it; nothing for another variable and a picture of no kind's length.
    const TiKind *kind = nullptr;
};

struct TiFile
{
    std::optional<TiModel> model;   // nothing for a file of no known signature
    bool group = false;
    std::vector<TiVariable> variables;   // folder entries are not variables
    std::vector<std::string> problems;   // with the file as a whole, not one variable
};

// Whether a name is a picture file's of the 68k models, in any case: the
// files read at fixed offsets.
bool IsTiPictureName(std::string_view fileName);
// Whether a name is a group file's of any model, in any case.
bool IsTiGroupName(std::string_view fileName);

// Whether a variable is one of its layout's picture types (it may still
// be damaged): the 68k pictures, the Z80 pictures and images.
bool IsTiPictureVariable(const TiVariable &var);

// A picture variable's own fields: a 68k one's as the viewer reads them
// (the low bytes of rows and columns, and the data-size field), a Z80
// one's its kind's size and its data's length.
struct TiPictureFields
{
    int rows = 0;
    int cols = 0;
    int dataSize = 0;
};
// The fields, and everything found wrong with the picture.
struct TiPictureFacts : TiPictureFields
{
    bool decodable = false;      // the whole bitmap is inside the file
    std::vector<std::string> problems;   // empty for a sound picture
    // What the Size line shows: a 68k picture's data size with its
    // checksum, a Z80 variable's data length.
    int size = 0;
};
// A variable or folder name as the calculators take it: 1 to TiNameLimit
// characters, a letter first, then letters, digits or "_", in lower case.
// InvalidName, with why, for anything else.
CodecStatus CheckTiName(std::string_view name);
// A name for a variable of the kind: a token of its names, a name of the
// TI-85's and TI-86's, or one CheckTiName takes; why not for anything else.
CodecStatus CheckTiVariableName(std::string_view name, const TiKind &kind);
// A valid name made from a file's name: its part before the first ".",
// without the characters a name cannot hold, in lower case and cut to 8
// ("IMG_20230101_123456.png" gives "img_2023"); "pic" when nothing is left.
// For a kind of the TI-85's names, without "_" ("img20230").
std::string TiNameOfFile(std::string_view fileName, const TiKind *kind = nullptr);
// What a picture of the kind saved as the file is called: the file's name
// where it is one of the kind's tokens, else its first token; a name made
// from the file's (TiNameOfFile) for a kind of names of its own.
std::string TiNameForFile(std::string_view fileName, const TiKind &kind);
// A file name made from a variable's name, by the same rules: its letters,
// digits and "_", in their case, so that no name of a damaged table makes
// a hidden file, a control character or one a folder forbids; "pic" when
// nothing is left.
std::string TiFileNameOf(std::string_view varName);
// CannotHold, naming the first character of text that no byte of a TI
// file holds (names and comments are one byte a character); None if all fit.
CodecStatus CheckTiText(std::string_view text);
// A name, folder or comment for a field of size characters: CheckTiText,
// then tooLong ("\"text\" has N characters, at most size fit").
CodecStatus CheckTiField(std::string_view text, int size, CodecError tooLong);

// The names of a kind whose names are tokens, in the calculator's order:
// Pic1 ... Pic9, Pic0 (Image1 ... Image0), as many as the kind has.
struct TiTokenName
{
    std::string name;   // "Pic3"
    std::uint8_t first;
    std::uint8_t second;
};
std::vector<TiTokenName> TiTokenNames(const TiKind &kind);
// Pic1, Image1: what a picture is called unless told otherwise.
std::string TiDefaultTokenName(const TiKind &kind);
// The names for a sentence: "Pic1 to Pic9 and Pic0", "Pic1 to Pic6".
std::string TiTokenRange(const TiKind &kind);

struct TiToken
{
    std::string name;      // as the calculator spells it: "pic3" gives "Pic3"
    Bytes field;           // the name field: 8 bytes of a Z80 entry, 4 of the Evo's
};
// A user's name for a picture of the kind, in any case; NotATokenName
// (naming the kind's names) for anything else.
Result<TiToken> ParseTiTokenName(std::string_view name, const TiKind &kind);
// The name a Z80 entry's field gives a variable of the type in a file of
// the model: a token of the model's kinds of that type by its name
// ("Pic3", "Image1"), anything else as it stands up to its first 0x00.
std::string TiVariableName(ByteView field, TiModel model, int type);

// "0x1F": a number of a report, digits as the layouts give them.
std::string TiHex(unsigned value, int digits);

// "a string, type 0x0C"; "type 0x2A" for types without a name.
std::string TiTypeName(int type, TiLayout layout = TiLayout::M68k);

// A name as one line of a report: control characters as \xHH.
std::string TiPrintableName(std::string_view name);
