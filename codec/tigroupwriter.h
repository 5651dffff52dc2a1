#pragma once

#include "common/codecerror.h"
#include "common/result.h"
#include "codec/tifamily.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One variable of a group: its data from the data-size field through its
// last byte (a picture's tag), without the reserved bytes and checksum.
struct TiGroupEntry
{
    QString name;
    QString folder;
    int type = 0;
    QByteArray data;
};

// A group file of the model holding the variables, as the link software
// writes one: the folders in the order they first come, each with an
// entry of its own before its variables, then every variable's data with
// its checksum. Names and folders must fit their fields.
Result<QByteArray> EncodeTiGroup(TiModel model, const QString &comment, const QList<TiGroupEntry> &entries);

// A picture variable's data, as TiGroupEntry holds it, cut from a whole
// single-picture file this program wrote.
QByteArray TiPictureDataOf(const QByteArray &pictureFile);
