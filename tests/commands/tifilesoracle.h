#pragma once

// TI-92 picture files as libtifiles reads and writes them: the outside
// view our own reader and writer are checked against.

#include <QImage>
#include <QString>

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

// A one-picture TI-92 file; every pure black pixel of the image is a set bit.
// Returns libtifiles' error text, empty on success.
QString WriteWithTifiles(const QString &path, const QString &varName, const QString &folder,
                         const QImage &picture);
