#pragma once

// The TI-84 Plus CE's colours as a QImage would hold them, and pictures
// mapped onto them. Distances are measured in CIELAB, the error of
// dithering is spread in linear light, so that an area keeps the
// brightness it had.

#include "codec/ti8xformat.h"
#include "picture/picturerules.h"
#include "picture/raster.h"

#include <array>
#include <cstdint>

// RGB565 widened as Qt widens its 16-bit images (the top bits repeated),
// and back, rounded to the nearest.
Argb RgbOf565(std::uint16_t value);
std::uint16_t Rgb565Of(Argb colour);

// A colour as it shows drawn over white.
Argb DrawnOverWhite(Argb colour);

// The colour table of a colour picture: its 16 indices, 0 (transparent)
// as white with no alpha.
using CeColours = std::array<Argb, Ti8x::PaletteSize>;
const CeColours &CeColourTable();

// The index (1 to 15) of the palette colour nearest to an opaque colour.
int NearestCeColour(Argb colour);

// The palette's opaque colours in linear light (index 0 stands for white)
// and the nearest of them, for the dithering rules.
const DitherPalette &CeDitherPalette();

enum class CeMapping { Nearest, Dither };

// The picture in the CE's colours: a CePalette raster of the same size.
// A pixel less than half opaque becomes transparent (0); any other is
// taken as drawn over white. Dither is Floyd-Steinberg, row by row in
// alternate directions. Null for a null raster or no memory.
Raster ToCePalette(const Raster &picture, CeMapping mapping);
