#pragma once

// libtifiles (tilibs) as an independent reader and writer of TI-92 files.
// Kept apart so that only one file includes its C headers.

#include <QByteArray>
#include <QString>

struct OracleFile
{
    int error = 0;            // libtifiles' error number; 0 when it read the file
    QString errorText;
    bool ti92 = false;        // the model it found is the TI-92
    unsigned entries = 0;
    QString folder;
    QString name;
    int type = -1;
    QByteArray data;          // the variable: data size, rows, cols, bitmap, tag
    unsigned checksum = 0;    // what libtifiles computes
    unsigned storedChecksum = 0;
};

OracleFile OracleRead(const QString &path);

// Writes one TI-92 variable of the given type whose data is as above;
// returns libtifiles' error number, 0 on success.
int OracleWrite(const QString &path, const QString &folder, const QString &name,
                int type, const QByteArray &data);
