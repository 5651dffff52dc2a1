#pragma once

// The image files the converter writes, and the plain bitmaps it reads,
// on rasters: nothing of QtGui, so that these paths start without it.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "common/size.h"
#include "picture/raster.h"

#include <optional>

// A PNG of the raster, unfiltered, in the fewest bits that keep every
// pixel as it is: 1-bit greyscale (0 black, 1 white) for a Mono raster
// and for opaque pure black and white, 8-bit greyscale for opaque greys,
// with alpha for greys that are not all opaque, 8-bit RGB for other
// opaque pixels, else 8-bit RGBA with straight alpha. EmptyPicture for a
// null raster; OutOfMemory or CannotWrite when libspng fails. A
// CePalette raster is written by the colours of its indices.
//
// Fast trades some size for time: runs only, no search for repeats
// further back (zlib's Z_RLE), for files read back soon and kept in a
// cache, as thumbnails are. The pixels are the same either way.
enum class PngPacking { Small, Fast };
Result<Bytes> EncodePngRaster(const Raster &raster, PngPacking packing = PngPacking::Small);

// The opaque pure black pixels as a 1-bit BMP: a 40-byte info header, a
// two-colour table (white, then black), rows bottom up.
Result<Bytes> EncodeBlackWhiteBitmapRaster(const Raster &raster);

// The pixels as a 24-bit BMP, as Qt's "bmp" writer makes one of an image
// without alpha: a 40-byte info header, rows bottom up, each pixel's
// colour as it is whatever its alpha (a transparent pixel's colour shows).
Result<Bytes> EncodeColourBitmapRaster(const Raster &raster);

// The opaque pure black pixels as a PBM, byte for byte what Qt's "pbm"
// writer makes of the same pixels: "P4", the size, then packed rows.
Result<Bytes> EncodePbmRaster(const Raster &raster);

// The pixels of the bitmaps a batch meets most, exactly as Qt's reader
// decodes them: uncompressed, a 40-, 108- or 124-byte info header, 1 bit
// a pixel with a black-and-white table (a Mono raster) or 24 bits (an
// Rgb32 raster), every row present, within limit. Any other file is
// declined (std::nullopt), never refused: Qt's reader then decodes it or
// says what is wrong with it.
std::optional<Raster> ReadPlainBitmap(ByteView data, Size limit);

// The pixels of a binary PBM in its plain form, exactly as Qt's reader
// decodes them: "P4", its width and height apart by white space, one
// white space character, then every packed row, within limit and Qt's
// 32767 pixels a side (a Mono raster, a set bit black). Any other file,
// comments and the text form included, is declined (std::nullopt): Qt's
// reader then decodes it or says what is wrong with it.
std::optional<Raster> ReadPlainPbm(ByteView data, Size limit);
