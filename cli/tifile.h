#pragma once

// The link files of the TI-92 family (TI-92, TI-92 Plus, Voyage 200, TI-89):
// a file holding one variable (.92i) or a group of them (.92g). Both share
// one header; a group's variable table has one 16-byte entry per variable
// or folder, and every variable's data sits at the offset its entry gives:
// four reserved bytes, the big-endian data size, the data, a checksum.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class TiModel { Unknown, Ti92, Ti92Plus, V200, Ti89 };

// The model a file's first eight bytes name; Unknown for anything else.
TiModel TiModelOfSignature(const QByteArray &bytes);

struct TiVariable
{
    QString name;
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

// Reads the header and the variable table. A file with an unknown signature
// or a count of 1 is read like the viewer reads it: one variable at the
// fixed offsets. Never reads outside bytes.
TiFile ParseTiFile(const QByteArray &bytes);

// What a picture variable's fields say, as the viewer reads them.
struct TiPictureFacts
{
    int rows = 0;                // low bytes only
    int cols = 0;
    int dataSize = 0;            // the data-size field
    bool decodable = false;      // the whole bitmap is inside the file
    QStringList problems;        // empty for a sound picture
};

TiPictureFacts CheckTiPicture(const QByteArray &bytes, const TiVariable &var);

// The variable as a file of its own, laid out for LoadTi92Picture.
QByteArray StandaloneTiPicture(const QByteArray &bytes, const TiVariable &var);

// "a string" for type 0x0C; "type 0x2A" for types without a name.
QString TiTypeName(int type);

inline constexpr int TiPictureType = 0x10;
inline constexpr int TiFolderType = 0x1F;
