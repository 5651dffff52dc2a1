#pragma once

#include "codec/ti8xfile.h"
#include "codec/tifile.h"
#include "ui/commondialog.h"

#include <QSize>
#include <QString>

// What a file's name says it is: the last three characters, in upper case
// ("92I", "BMP"), whatever the file holds. An image kind Qt's readers know
// goes by its whole extension (".jpeg"). The viewer reads a file by its
// bytes; the name speaks for a file that cannot be read, and for Save.
enum class FileKind { TiPicture, Z80Picture, TiGroup, Bitmap, Image, Unknown };

struct FileKindOf
{
    FileKind kind = FileKind::Unknown;
    TiModel model = TiModel::Unknown;   // for TI pictures and groups
    TiPictureKind picture = TiPictureKind::None;   // for the Z80 models' pictures
};

// What Load, drops and the command line read.
FileKindOf ReadKindOf(const QString &path);
// What Save picture as writes: a picture of any model of the family (the
// CE's colour picture and image included), a bitmap, or a PNG.
FileKindOf WriteKindOf(const QString &path);

// The largest picture a kind Save writes holds; invalid for no limit.
QSize WriteLimit(const FileKindOf &kind);

// The dialogs' filters.
QList<FileFilter> LoadFilter();
QList<FileFilter> SaveFilter();
