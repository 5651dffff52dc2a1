#pragma once

// TI picture variables as QImages, for the converter and the viewer: what
// a variable of any model shows, and the file a picture makes for one of
// the Z80 kinds.

#include "common/codecerror.h"
#include "codec/tipixels.h"
#include "codec/tifile.h"

#include <QImage>

// The pixels as an image of their size: a picture Format_Mono (colour 0
// white, 1 black), a colour picture Format_Indexed8 with CeColourTable(),
// an image Format_RGB16. Null for no pixels.
QImage TiPixelsImage(const TiPixels &pixels);

// An image's pixels for a picture of the layout. A smaller image fills the
// top left corner, the rest left blank: white in a picture and an image,
// transparent in a colour picture. A picture takes the opaque pure black
// pixels as black; a colour picture the nearest palette colour (an image
// already indexed by CeColourTable as it is), transparent below half
// opacity; an image the nearest RGB565, drawn over white. EmptyPicture for
// a null image, TooLarge ("W x H") for one larger than the kind's.
Result<TiPixels> TiPixelsOfImage(const QImage &image, TiPictureLayout layout);

// What a picture variable of a file shows, at one pixel per calculator
// pixel (null for a 68k picture of no pixels): a 68k picture in black and white (Format_RGB32) as the viewer
// draws it, a Z80 one as TiPixelsImage gives it. NotAPicture for another
// variable, DamagedPicture (with the problems) when it cannot be decoded.
Result<QImage> DecodeTiPictureImage(const QByteArray &bytes, const TiVariable &var);

// A whole file of the kind holding one picture made from the image
// (TiPixelsOfImage), named by a token name of the kind.
Result<QByteArray> EncodeTiPictureImage(const QImage &image, const TiKind &kind, const QString &name,
                                        const QString &comment);
