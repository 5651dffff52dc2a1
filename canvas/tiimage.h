#pragma once

// TI picture variables as QImages, for the viewer: what a variable of any
// model shows, and the file a picture makes for one of the Z80 kinds, by
// the core's rules (picture/tiraster.h).

#include "common/codecerror.h"
#include "common/result.h"
#include "codec/tipixels.h"
#include "codec/tifile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The pixels as an image of their size: a picture Format_Mono (colour 0
// white, 1 black), a colour picture Format_Indexed8 with the CE's colour
// table, an image Format_RGB16. Null for no pixels.
QImage TiPixelsImage(const TiPixels &pixels);

// TiPixelsOfRaster of the image's pixels (RasterOfImage): an image
// indexed by the CE's colour table keeps its indices.
Result<TiPixels> TiPixelsOfImage(const QImage &image, TiPictureLayout layout);

// What a picture variable of a file shows, at one pixel per calculator
// pixel (null for a 68k picture of no pixels): a 68k picture in black and white (Format_RGB32) as the viewer
// draws it, a Z80 one as TiPixelsImage gives it. NotAPicture for another
// variable, DamagedPicture (with the problems) when it cannot be decoded.
Result<QImage> DecodeTiPictureImage(const QByteArray &bytes, const TiVariable &var);

// A whole file of the kind holding one picture made from the image
// (EncodeTiPictureRaster), named by a token name of the kind.
Result<QByteArray> EncodeTiPictureImage(const QImage &image, const TiKind &kind, const QString &name,
                                        const QString &comment);
