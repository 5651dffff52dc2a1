#pragma once

// The link files of the TI-92 family (TI-92, TI-92 Plus, Voyage 200, TI-89):
// a file holding one variable (.92i) or a group of them (.92g). Both share
// one header; a group's variable table has one 16-byte entry per variable
// or folder, and every variable's data sits at the offset its entry gives:
// four reserved bytes, the big-endian data size, the data, a checksum.
// This is the one place that knows them: the viewer, the converter and
// its checks all ask it.

#include "codecerror.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <span>

enum class TiModel { Unknown, Ti92, Ti92Plus, V200, Ti89 };

struct TiModelFacts
{
    TiModel model;
    const char *name;            // as people call it: "TI-92 Plus"
    const char *signature;       // what its files begin with
    const char *written;         // what this program writes for it (the link software's choice)
    const char *pictureSuffix;   // its picture files: "9xi"
    const char *groupSuffix;     // its group files: "9xg"
    QSize graphScreen;           // the largest picture its graph screen shows
};

// Every model of the family, in the order the programs list them.
std::span<const TiModelFacts> TiModels();
const TiModelFacts &TiModelFactsOf(TiModel model);

// The model a file's first eight bytes name; Unknown for anything else.
TiModel TiModelOfSignature(const QByteArray &bytes);
// The model whose picture or group files end so ("9XI", "v2g" ...).
TiModel TiModelOfSuffix(const QString &suffix);
// The model of a file: its signature, told apart by its name where two
// models share one (the Voyage 200 writes the TI-92 Plus signature).
TiModel TiModelOfFile(const QByteArray &bytes, const QString &fileName);

// What this program writes into a new file unless told otherwise.
inline constexpr char TiDefaultFolder[] = "main";
inline constexpr char TiDefaultComment[] = "Corvane 2 (VESTRAND)";
inline constexpr int TiFolderType = 0x1F;

struct TiVariable
{
    QString name;            // as the file holds it, cut at its first 0x00
    QString folder;
    int type = 0;
    qint64 dataOffset = 0;   // where the four reserved bytes start
};

struct TiFile
{
    TiModel model = TiModel::Unknown;
    bool group = false;
    QList<TiVariable> variables;   // folder entries are not variables
    QStringList problems;          // with the file as a whole, not one variable
};

// Reads the header and the variable table. A file holds one variable at
// the fixed offsets, as the viewer reads it, when its name is a picture
// file's (.92i, .9xi ...), when its signature is unknown or when its count
// is below 2; otherwise it is a group. Never reads outside bytes.
TiFile ParseTiFile(const QByteArray &bytes, const QString &fileName = {});

// Whether a name is a picture file's of the family, in any case.
bool IsTiPictureName(const QString &fileName);

// The one variable of a single file where the viewer looks for it: the
// names at their fixed offsets and the data at 0x52, whatever the table says.
TiVariable FixedTiVariable(const QByteArray &bytes);

// A picture variable's own fields, as the viewer reads them: the low
// bytes of rows and columns, and the data-size field. Bytes past the end
// read as 0.
struct TiPictureFields
{
    int rows = 0;
    int cols = 0;
    int dataSize = 0;
};
TiPictureFields ReadTiPictureFields(const QByteArray &bytes, const TiVariable &var);

// The fields, and everything found wrong with the picture.
struct TiPictureFacts : TiPictureFields
{
    bool decodable = false;      // the whole bitmap is inside the file
    QStringList problems;        // empty for a sound picture
};
TiPictureFacts CheckTiPicture(const QByteArray &bytes, const TiVariable &var);

// Where a picture variable's bitmap lies in the file: bytesPerRow(cols)
// bytes a row from its data offset + TiBitmapAt. TooShort ("N of M bytes")
// when the file ends before the bitmap does.
struct TiBitmapPlace
{
    CodecStatus status;
    qint64 at = 0;
    qint64 size = 0;
};
TiBitmapPlace TiPictureBitmap(const QByteArray &bytes, const TiVariable &var, const TiPictureFields &fields);

// Where a picture variable's parts stand, from its data offset: the
// reserved bytes, the data size, rows, columns, then the bitmap.
inline constexpr qint64 TiDataSizeAt = 4;
inline constexpr qint64 TiBitmapAt = 10;

// "a string, type 0x0C"; "type 0x2A" for types without a name.
QString TiTypeName(int type);

// A name as one line of a report: control characters as \xHH.
QString TiPrintableName(const QString &name);
