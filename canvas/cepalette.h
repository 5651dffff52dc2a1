#pragma once

// The TI-84 Plus CE's colours as a QImage has them, and pictures mapped
// onto them. Distances are measured in CIELAB, the error of dithering is
// spread in linear light, so that an area keeps the brightness it had.

#include "canvas/picturerules.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <cstdint>

// RGB565 widened as Qt widens its 16-bit images (the top bits repeated),
// and back, rounded to the nearest.
QRgb RgbOf565(std::uint16_t value);
std::uint16_t Rgb565Of(QRgb colour);

// A colour as it shows drawn over white.
QRgb DrawnOverWhite(QRgb colour);

// The colour table of a colour picture: its 16 indices, 0 (transparent)
// as white with no alpha.
QList<QRgb> CeColourTable();

// The index (1 to 15) of the palette colour nearest to an opaque colour.
int NearestCeColour(QRgb colour);

// The palette's opaque colours in linear light (index 0 stands for white)
// and the nearest of them, for the dithering rules.
const DitherPalette &CeDitherPalette();

enum class CeMapping { Nearest, Dither };

// The picture in the CE's colours: Format_Indexed8 with CeColourTable, of
// the same size. A pixel less than half opaque becomes transparent (0);
// any other is taken as drawn over white. Dither is Floyd-Steinberg,
// row by row in alternate directions.
QImage ToCePalette(const QImage &image, CeMapping mapping);
