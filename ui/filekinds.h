#pragma once

#include "codec/tifile.h"
#include "ui/commondialog.h"

#include <QString>

// What a file's name says it is: the last three characters, in upper case
// ("92I", "BMP"), whatever the file holds. An image kind Qt's readers know
// goes by its whole extension (".jpeg"). The viewer reads a file by its
// bytes; the name speaks for a file that cannot be read, and for Save.
enum class FileKind { TiPicture, Z80Picture, TiGroup, Bitmap, Image, Unknown };

struct FileKindOf
{
    FileKind kind = FileKind::Unknown;
    TiModel model = TiModel::Unknown;   // for the 68k models' TI pictures
};

// What Load, drops and the command line read.
FileKindOf ReadKindOf(const QString &path);
// What Save picture as writes; a TI picture of any model of the family,
// a bitmap, or a PNG.
FileKindOf WriteKindOf(const QString &path);

// The dialogs' filters.
QList<FileFilter> LoadFilter();
QList<FileFilter> SaveFilter();
