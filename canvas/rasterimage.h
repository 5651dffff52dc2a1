#pragma once

// Rasters as QImages and back, where the image module and the viewer meet
// the converter's plain pixels.

#include "canvas/raster.h"

#include <QImage>

// The raster's pixels without a copy until either side writes: Mono as
// Format_Mono with white then black, the others as their formats.
QImage ImageOfRaster(const Raster &raster);

// An image's pixels as a raster: a 1-bit image by its opaque pure black
// pixels, RGB32 and ARGB32 as they are, anything else as ARGB32.
Raster RasterOfImage(const QImage &image);
