#pragma once

// libtifiles (tilibs) as an independent reader and writer of TI family
// files: the outside view our own reader, writer and converter are checked
// against. Its C headers stay inside tifilesoracle.cpp (they need restrict).
// Z80 names pass as libticonv spells them ("Pic3", "Image1"): it turns them
// into the tokens the files hold, and back.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

enum class OracleModel { None, Ti92, Ti92Plus, V200, Ti89, Ti73, Ti82, Ti83, Ti83Plus, Ti84PlusCe, Ti85, Ti86 };

struct OracleVariable
{
    QString folder;
    QString name;
    int type = 0x10;
    QByteArray data;   // 68k: from the data-size field through the tag; Z80: the entry's data
    int version = 0;   // Z80 entries only
    bool archived = false;
};

struct OracleFile
{
    int error = 0;                                // libtifiles' error number, 0 when read
    QString errorText{};
    OracleModel model = OracleModel::None;        // as the signature says
    OracleModel modelOfName = OracleModel::None;  // as the extension says
    int fileClass = 0;                            // 1 single, 2 group
    QString defaultFolder{};
    QString comment{};
    QList<OracleVariable> variables{};
    unsigned checksum = 0;                        // what libtifiles computes
    unsigned storedChecksum = 0;
};

OracleFile OracleRead(const QString &path);

// Writes the variables as one file of the model, a group when there are
// several; returns libtifiles' error number, 0 when written.
int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables,
                const QString &comment = {});

// A picture variable's data (data size, rows, cols, bitmap, tag) for an
// image whose pure black pixels are the set bits, and back.
QByteArray OraclePictureData(const QImage &picture);
QImage OraclePictureImage(const QByteArray &data);

// A one-picture TI-92 file as libtifiles sees it.
struct TifilesPicture
{
    QString error;            // empty when libtifiles read the file
    QString varName;
    QString folder;           // the variable's folder
    QString defaultFolder;    // the file's
    QString comment;
    int type = -1;
    int rows = -1;
    int cols = -1;
    int dataSize = -1;        // the variable's own size field
    bool checksumOk = false;
    QImage picture;           // black and white, cols x rows
};

TifilesPicture ReadWithTifiles(const QString &path);

// A Z80 picture variable's data (its length word, then the pixels), laid
// out here byte by byte as the calculators keep it, and back:
// - a picture: 96 x 63, 12 bytes a row (a TI-85 or TI-86 one of 128 x 63,
//   type 0x11: 16), the most significant bit leftmost, pure black pixels set;
// - a colour picture: 266 x 165, 133 bytes a row, the high nibble leftmost;
//   the image's indices (Format_Indexed8) are the pixels;
// - an image: 133 x 83 RGB565 (Format_RGB16), after the tag 0x81, rows
//   from the bottom, each padded with two bytes.
QByteArray OracleMonoPictureData(const QImage &picture);
QByteArray OracleColourPictureData(const QImage &indices);
QByteArray OracleImageData(const QImage &rgb565);
// By the variable's type and length: Format_RGB32 black and white,
// Format_Indexed8 (a grey table: only the indices count), Format_RGB16;
// null for anything else.
QImage OracleZ80PictureImage(const OracleVariable &var);

// A one-picture TI-92 file; returns libtifiles' error text, empty on success.
QString WriteWithTifiles(const QString &path, const QString &varName, const QString &folder,
                         const QImage &picture);
