#pragma once

// TI picture variables as rasters: what a variable of any model shows,
// and the file a picture makes for one of the Z80 kinds.

#include "codec/tifile.h"
#include "codec/tikinds.h"
#include "codec/tipixels.h"
#include "common/bytes.h"
#include "common/result.h"
#include "picture/raster.h"

#include <string_view>

// The pixels as a raster of their size: a picture Mono, a colour picture
// CePalette, an image Rgb32 of its RGB565 widened (RgbOf565). Null for no
// pixels or no memory.
Raster RasterOfTiPixels(const TiPixels &pixels);

// A raster's pixels for a picture of the layout. A smaller raster fills the
// top left corner, the rest left blank: white in a picture and an image,
// transparent in a colour picture. A picture takes the opaque pure black
// pixels as black; a colour picture the nearest palette colour (a
// CePalette raster's indices as they are), transparent below half
// opacity; an image the nearest RGB565, drawn over white. EmptyPicture for
// a null raster, TooLarge ("W x H") for one larger than the kind's.
Result<TiPixels> TiPixelsOfRaster(const Raster &raster, TiPictureLayout layout);

// What a picture variable of a file shows, at one pixel per calculator
// pixel: a 68k picture Mono (null when it has no pixels), a Z80 one as
// RasterOfTiPixels gives it. NotAPicture for another variable,
// DamagedPicture (with the problems) when it cannot be decoded.
Result<Raster> DecodeTiPictureRaster(ByteView bytes, const TiVariable &var);

// A whole file of the kind holding one picture made from the raster
// (TiPixelsOfRaster), named by a token name of the kind.
Result<Bytes> EncodeTiPictureRaster(const Raster &raster, const TiKind &kind, std::string_view name,
                                    std::string_view comment);
