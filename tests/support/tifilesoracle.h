#pragma once

// libtifiles (tilibs) as an independent reader and writer of TI-92 family
// files: the outside view our own reader, writer and converter are checked
// against. Its C headers stay inside tifilesoracle.cpp (they need restrict).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

enum class OracleModel { None, Ti92, Ti92Plus, V200, Ti89 };

struct OracleVariable
{
    QString folder;
    QString name;
    int type = 0x10;
    QByteArray data;   // from the data-size field through the tag
};

struct OracleFile
{
    int error = 0;                                // libtifiles' error number, 0 when read
    QString errorText;
    OracleModel model = OracleModel::None;        // as the signature says
    OracleModel modelOfName = OracleModel::None;  // as the extension says
    int fileClass = 0;                            // 1 single, 2 group
    QString defaultFolder;
    QString comment;
    QList<OracleVariable> variables;
    unsigned checksum = 0;                        // what libtifiles computes
    unsigned storedChecksum = 0;
};

OracleFile OracleRead(const QString &path);

// Writes the variables as one file of the model, a group when there are
// several; returns libtifiles' error number, 0 when written.
int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables);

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

// A one-picture TI-92 file; returns libtifiles' error text, empty on success.
QString WriteWithTifiles(const QString &path, const QString &varName, const QString &folder,
                         const QImage &picture);
