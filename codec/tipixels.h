#pragma once

// The pixels of the kinds of one size each (every layout but the 68k
// models' packed pictures): one value a pixel, whatever the bytes, and the
// one way in and out of each layout's file.

#include "codec/tifamily.h"
#include "codec/tikinds.h"
#include "common/bytes.h"
#include "common/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Row by row from the top, one value a pixel: 1 black and 0 white in a
// monochrome picture; the palette index, 0 transparent, in a colour
// picture; the RGB565 colour in an image.
struct TiPixels
{
    TiPictureLayout layout = TiPictureLayout::None;
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> values;

    std::uint16_t at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Pixels of the layout's size, all 0 (white, transparent or black);
// nothing for a layout of no one size.
TiPixels BlankTiPixels(TiPictureLayout layout);

// The pixels of a picture variable of the file: NotAPicture for another
// variable, DamagedPicture (with the problems found) when its kind is not
// known or its data is not all in the file.
Result<TiPixels> DecodeTiPixels(ByteView bytes, const TiVariable &var);

// A whole file of the kind holding one picture of the pixels, named by a
// token name of the kind: EmptyPicture for pixels not of the kind's
// layout and size, NotATokenName for another name.
Result<Bytes> EncodeTiPixels(const TiPixels &pixels, const TiKind &kind, std::string_view name,
                             std::string_view comment);
