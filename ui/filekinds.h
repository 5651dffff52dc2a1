#pragma once

#include "codec/tikinds.h"
#include "ui/commondialog.h"

#include <QSize>
#include <QString>

// What a file's name says it is: the last three characters, in upper case
// ("92I", "BMP"), whatever the file holds. An image kind Qt's readers know
// goes by its whole extension (".jpeg"). The viewer reads a file by its
// bytes; the name speaks for a file that cannot be read, and for Save.
// A TI kind goes by its suffix, a 68k picture also by its last three
// characters alone.
enum class FileKind {
    TiPicture,      // a 68k model's, read and written at its fixed offsets
    FixedPicture,   // a kind of one size: the TI-83's ... the TI-84 Evo's
    TiGroup, Bitmap, Image, Unknown
};

struct FileKindOf
{
    FileKind kind = FileKind::Unknown;
    const TiKind *ti = nullptr;   // for TI pictures and groups
};

// What Load, drops and the command line read.
FileKindOf ReadKindOf(const QString &path);
// What Save picture as writes: a picture of any kind of the family that is
// written (the CE's colour picture and image included), a bitmap, or a PNG.
FileKindOf WriteKindOf(const QString &path);

// The largest picture a kind Save writes holds; invalid for no limit.
QSize WriteLimit(const FileKindOf &kind);

// The dialogs' filters.
QList<FileFilter> LoadFilter();
QList<FileFilter> SaveFilter();
