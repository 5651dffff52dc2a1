#pragma once

// The bottom of the codec: the TI family's models, what their files begin
// with and end in, the variables and files every layout reads into, and
// the rules of the names and comments they hold. The two layouts stand
// above it: the 68k models' in tifile.h, the Z80 models' in ti8xfile.h.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/size.h"
#include "common/tilimits.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TiModel { Unknown, Ti92, Ti92Plus, V200, Ti89, Ti83, Ti83Plus, Ti84PlusCe };

enum class TiLayout { M68k, Z80 };

struct TiModelFacts
{
    TiModel model;
    const char *name;            // as people call it: "TI-92 Plus"
    const char *signature;       // what its files begin with
    const char *written;         // what this program writes for it (the link software's choice)
    const char *pictureSuffix;   // its picture files: "9xi"
    const char *groupSuffix;     // its group files: "9xg"
    Size graphScreen;            // the largest picture its graph screen shows
    TiLayout layout;
    const char *imageSuffix;     // its background images (the CE's "8ca"); nullptr without
};

// The 68k models, in the order the programs list them: the pictures the
// viewer saves and has always offered.
std::span<const TiModelFacts> TiModels();
// Every model of the family: the 68k ones, then the Z80 ones.
std::span<const TiModelFacts> TiFamilyModels();
const TiModelFacts &TiModelFactsOf(TiModel model);

// The model a file's first eight bytes name; Unknown for anything else.
// "**TI83F*" is the TI-83 Plus's, which the CE's files begin with too.
TiModel TiModelOfSignature(ByteView bytes);
// The model whose picture, image or group files end so ("9XI", "v2g" ...);
// a .8xg is the TI-83 Plus's.
TiModel TiModelOfSuffix(std::string_view suffix);
// The model of a file: its signature, told apart by its name where two
// models share one (the Voyage 200 writes the TI-92 Plus signature, the
// TI-84 Plus CE the TI-83 Plus one).
TiModel TiModelOfFile(ByteView bytes, std::string_view fileName);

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
};

struct TiFile
{
    TiModel model = TiModel::Unknown;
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
// A valid name made from a file's name: its part before the first ".",
// without the characters a name cannot hold, in lower case and cut to 8
// ("IMG_20230101_123456.png" gives "img_2023"); "pic" when nothing is left.
std::string TiNameOfFile(std::string_view fileName);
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

// "0x1F": a number of a report, digits as the layouts give them.
std::string TiHex(unsigned value, int digits);

// "a string, type 0x0C"; "type 0x2A" for types without a name.
std::string TiTypeName(int type, TiLayout layout = TiLayout::M68k);

// A name as one line of a report: control characters as \xHH.
std::string TiPrintableName(std::string_view name);
