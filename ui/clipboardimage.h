#pragma once

#include "common/codecerror.h"

#include <QByteArray>

// An image file another program offers on the clipboard (image/png ...):
// the first kind Qt reads, fetched once. Not offered when the clipboard
// holds none (it may still hold an image of this program's own, which
// QClipboard::image() gives); FileTooLarge in status past
// MostPictureFileBytes.
struct OfferedImageFile
{
    bool offered = false;
    QByteArray bytes;
    CodecStatus status;
};
OfferedImageFile ClipboardImageFile();
