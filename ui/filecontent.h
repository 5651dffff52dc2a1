#pragma once

#include <QByteArray>
#include <QString>

// What a file holds, by its bytes: the name only breaks a tie the bytes
// leave open (an image format without a signature of its own).
enum class FileContent {
    TiFile,    // a link file of the family, a damaged one whose sizes still agree included
    Image,     // PNG, JPEG, GIF, BMP by their signatures, or another image Qt reads named as one
    Unknown,   // neither: an empty file, text, noise
};

// whole: the bytes are the whole file, so its length is known.
FileContent ContentOf(const QByteArray &bytes, bool whole, const QString &fileName);
