#pragma once

// 1-bit images for the packed TI bitmap conversions: what the converter
// decodes a TI picture into and encodes one from.

#include "codecerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

struct PackedPicture
{
    CodecStatus status;
    int rows = 0;
    int cols = 0;
    // Format_Mono, colour 0 white and 1 black, cols x rows; null when
    // either is 0, as the canvas then holds no pixels either.
    QImage image;

    bool ok() const { return status.ok(); }
};

// The picture of a whole TI-92 picture file, as LoadTi92Picture draws it
// on a cleared canvas; TooShort when the file ends before its bitmap does.
PackedPicture DecodePackedPicture(QByteArrayView file);

// The TI bitmap of an image's opaque pure black pixels: the bytes
// EncodeTi92Picture writes for a canvas showing the image. 1-bit images of
// any colour table take whole bytes at a time; others go pixel by pixel.
QByteArray EncodePackedPicture(const QImage &image);
