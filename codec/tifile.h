#pragma once

// The link files of the TI family: a file holding one variable (.92i) or a
// group of them (.92g). They come in two layouts.
//
// The 68k models (TI-92, TI-92 Plus, Voyage 200, TI-89) share one header;
// a group's variable table has one 16-byte entry per variable or folder,
// and every variable's data sits at the offset its entry gives: four
// reserved bytes, the big-endian data size, the data, a checksum.
//
// The Z80 and eZ80 models (TI-83, TI-83 Plus / TI-84 Plus, TI-84 Plus CE)
// put their variables one after the other behind a shorter header, with one
// checksum for them all; ti8xfile.h knows that layout.
//
// This is the one place that knows them: the viewer, the converter and
// its checks all ask it.

#include "common/codecerror.h"
#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <span>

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
    QSize graphScreen;           // the largest picture its graph screen shows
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
TiModel TiModelOfSignature(const QByteArray &bytes);
// The model whose picture, image or group files end so ("9XI", "v2g" ...);
// a .8xg is the TI-83 Plus's.
TiModel TiModelOfSuffix(const QString &suffix);
// The model of a file: its signature, told apart by its name where two
// models share one (the Voyage 200 writes the TI-92 Plus signature, the
// TI-84 Plus CE the TI-83 Plus one).
TiModel TiModelOfFile(const QByteArray &bytes, const QString &fileName);

// What this program writes into a new file unless told otherwise.
inline constexpr char TiDefaultFolder[] = "main";
inline constexpr char TiDefaultComment[] = "Corvane 2 (VESTRAND)";
inline constexpr int TiFolderType = 0x1F;

struct TiVariable
{
    QString name;            // as the file holds it, cut at its first 0x00; a Z80 token by its name ("Pic3")
    QString folder;          // none on the Z80 models
    int type = 0;
    qint64 dataOffset = 0;   // 68k: where the four reserved bytes start; Z80: where the data starts
    TiLayout layout = TiLayout::M68k;
    // Z80 only: the data's length as the entry gives it, and the entry's
    // version byte and archive flag.
    qint64 dataSize = 0;
    int version = 0;
    bool archived = false;
};

struct TiFile
{
    TiModel model = TiModel::Unknown;
    bool group = false;
    QList<TiVariable> variables;   // folder entries are not variables
    QStringList problems;          // with the file as a whole, not one variable
};

// Reads the header and the variable table. A file holds one variable at
// the fixed offsets, as the viewer reads it, when its name is a 68k picture
// file's (.92i, .9xi ...), when its signature is unknown or when its count
// is below 2; otherwise it is a group. A file with a Z80 signature is read
// in that layout (ParseTi8xFile) unless its name is a 68k picture file's.
// Never reads outside bytes.
TiFile ParseTiFile(const QByteArray &bytes, const QString &fileName = {});

// Whether a name is a picture file's of the 68k models, in any case: the
// files read at fixed offsets.
bool IsTiPictureName(const QString &fileName);
// Whether a name is a group file's of any model, in any case.
bool IsTiGroupName(const QString &fileName);

// Whether a variable is one of its layout's picture types (it may still
// be damaged): the 68k pictures, the Z80 pictures and images.
bool IsTiPictureVariable(const TiVariable &var);

// The one variable of a single file where the viewer looks for it: the
// names at their fixed offsets and the data at 0x52, whatever the table says.
TiVariable FixedTiVariable(const QByteArray &bytes);

// A 68k picture variable's own fields, as the viewer reads them: the low
// bytes of rows and columns, and the data-size field. Bytes past the end
// read as 0.
struct TiPictureFields
{
    int rows = 0;
    int cols = 0;
    int dataSize = 0;
};
TiPictureFields ReadTiPictureFields(const QByteArray &bytes, const TiVariable &var);

// The fields, and everything found wrong with the picture. A Z80
// picture's fields are its kind's size and its data's length.
struct TiPictureFacts : TiPictureFields
{
    bool decodable = false;      // the whole bitmap is inside the file
    QStringList problems;        // empty for a sound picture
    // What the Size line shows: a 68k picture's data size with its
    // checksum, a Z80 variable's data length.
    int size = 0;
};
TiPictureFacts CheckTiPicture(const QByteArray &bytes, const TiVariable &var);

// Where a 68k picture variable's bitmap lies in the file: bytesPerRow(cols)
// bytes a row from its data offset + TiBitmapAt. TooShort ("N of M bytes")
// when the file ends before the bitmap does.
struct TiBitmapPlace
{
    qint64 at = 0;
    qint64 size = 0;
};
Result<TiBitmapPlace> TiPictureBitmap(const QByteArray &bytes, const TiVariable &var, const TiPictureFields &fields);

// Where a 68k picture variable's parts stand, from its data offset: the
// reserved bytes, the data size, rows, columns, then the bitmap.
inline constexpr qint64 TiDataSizeAt = 4;
inline constexpr qint64 TiBitmapAt = 10;

// A variable or folder name as the calculators take it: 1 to 8
// characters, a letter first, then letters, digits or "_", in lower case.
// InvalidName, with why, for anything else.
CodecStatus CheckTiName(const QString &name);
// A valid name made from a file's name: its part before the first ".",
// without the characters a name cannot hold, in lower case and cut to 8
// ("IMG_20230101_123456.png" gives "img_2023"); "pic" when nothing is left.
QString TiNameOfFile(const QString &fileName);
// A file name made from a variable's name, by the same rules: its letters,
// digits and "_", in their case, so that no name of a damaged table makes
// a hidden file, a control character or one a folder forbids; "pic" when
// nothing is left.
QString TiFileNameOf(const QString &varName);
// CannotHold, naming the first character of text that no byte of a TI
// file holds (names and comments are one byte a character); None if all fit.
CodecStatus CheckTiText(const QString &text);
// A name, folder or comment for a field of size characters: CheckTiText,
// then tooLong ("\"text\" has N characters, at most size fit").
CodecStatus CheckTiField(const QString &text, int size, CodecError tooLong);

// "a string, type 0x0C"; "type 0x2A" for types without a name.
QString TiTypeName(int type, TiLayout layout = TiLayout::M68k);

// A name as one line of a report: control characters as \xHH.
QString TiPrintableName(const QString &name);
