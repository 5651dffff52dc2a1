#pragma once

// 1-bit images for the packed TI bitmap conversions: what the converter
// decodes a TI picture into and encodes one from.

#include "common/codecerror.h"
#include "common/result.h"
#include "codec/tifile.h"
#include "codec/ti92writer.h"

#include <QByteArray>
#include <QImage>

struct PackedPicture
{
    int rows = 0;
    int cols = 0;
    // Format_Mono, colour 0 white and 1 black, cols x rows; null when
    // either is 0, as the canvas then holds no pixels either.
    QImage image;
};

// One picture variable of a file held in memory, wherever in the file it
// stands, from the fields already read for it: what DrawTiPicture draws
// on a cleared canvas, and the same failures.
Result<PackedPicture> DecodePackedTiPicture(const QByteArray &file, const TiVariable &var, const TiPictureFields &fields);

// The picture of a whole TI-92 picture file, as LoadTi92Picture draws it
// on a cleared canvas; TooShort when the file ends before its bitmap does.
Result<PackedPicture> DecodePackedPicture(const QByteArray &file);

// An image's opaque pure black pixels, black on white: Format_Mono,
// colour 0 white and 1 black. A 1-bit image of any colour table is turned
// round by whole bytes; others go pixel by pixel.
QImage MonoBlackOnWhite(const QImage &image);

// The TI bitmap of an image's opaque pure black pixels: the bytes
// EncodeTi92Picture writes for a canvas showing the image.
QByteArray EncodePackedPicture(const QImage &image);

// The whole file: what EncodeTi92Picture writes for a canvas showing the
// image, with the same checks.
Result<QByteArray> EncodePackedTi92File(const QImage &image, const QString &varName, const QString &folder,
                                      const QString &comment, TiModel model = TiModel::Ti92);
