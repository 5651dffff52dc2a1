#pragma once

// libtifiles as an independent reader and writer of TI-92 family files.
// Its headers stay inside tifilesoracle.cpp: they need C99's restrict.

#include <QByteArray>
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

// Writes the variables as one file of the model, a group when there are
// several; returns libtifiles' error number, 0 when written.
int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables);

struct OracleFile
{
    int error = 0;                             // libtifiles' error number
    OracleModel model = OracleModel::None;     // as the signature says
    OracleModel modelOfName = OracleModel::None;  // as the extension says
    int fileClass = 0;                         // 1 single, 2 group
    QList<OracleVariable> variables;
    unsigned checksum = 0;
    unsigned storedChecksum = 0;
};

OracleFile OracleRead(const QString &path);
