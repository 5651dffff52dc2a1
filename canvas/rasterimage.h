#pragma once

// Rasters as QImages and back, where the viewer and the image module meet
// the core's plain pixels.

#include "picture/raster.h"

#include <QImage>
#include <QList>

// The raster's pixels without a copy until either side writes: Mono as
// Format_Mono with white then black, CePalette as Format_Indexed8 with
// the CE's colour table, the others as their formats.
QImage ImageOfRaster(const Raster &raster);

// An image's pixels as a raster: a 1-bit image of opaque pure black and
// white as Mono, an 8-bit one indexed by the CE's colour table as
// CePalette, RGB32 and ARGB32 as they are, anything else as Argb32.
Raster RasterOfImage(const QImage &image);

// The CE's colour table as a QImage holds it (CeColourTable()).
QList<QRgb> QtCeColourTable();
