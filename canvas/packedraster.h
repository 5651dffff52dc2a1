#pragma once

// TI bitmaps to and from Mono rasters by whole bytes, the converter's
// own way between a TI picture and its pixels.

#include "canvas/raster.h"
#include "codec/tifile.h"
#include "codec/ti8xfile.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>

// One picture variable of a file held in memory, wherever in the file it
// stands, from the fields already read for it: what DrawTiPicture draws
// on a cleared canvas, and the same failures. Null when rows or columns
// are 0, as the canvas then holds no pixels either.
Result<Raster> DecodePackedTiRaster(const QByteArray &file, const TiVariable &var, const TiPictureFields &fields);

// The pixels of a black and white picture of one size; null for the other kinds.
Raster MonoRasterOf(const TiPixels &pixels);

// The whole TI-92 family file of a Mono raster's picture, with the checks
// of EncodeTi92Picture. A null raster is a picture of no pixels.
Result<QByteArray> EncodePackedTi92Raster(const Raster &mono, const QString &varName, const QString &folder,
                                        const QString &comment, TiModel model = TiModel::Ti92);
