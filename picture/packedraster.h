#pragma once

// TI bitmaps to and from Mono rasters by whole bytes, the converter's
// own way between a TI picture and its pixels.

#include "codec/tifile.h"
#include "codec/ti8xfile.h"
#include "common/bytes.h"
#include "common/result.h"
#include "picture/raster.h"

#include <string_view>

// One picture variable of a file held in memory, wherever in the file it
// stands, from the fields already read for it: what DrawTiPicture draws
// on a cleared canvas, and the same failures. Null when rows or columns
// are 0, as the canvas then holds no pixels either.
Result<Raster> DecodePackedTiRaster(ByteView file, const TiVariable &var, const TiPictureFields &fields);

// The whole TI-92 family file of a Mono raster's picture, with the checks
// of EncodeTi92Picture. A null raster is a picture of no pixels.
Result<Bytes> EncodePackedTi92Raster(const Raster &mono, std::string_view varName, std::string_view folder,
                                     std::string_view comment, TiModel model = TiModel::Ti92);
