#pragma once

// The images of the CE's Python (TI-84 Plus CE Python, TI-83 Premium CE
// Edition Python): an AppVar (type 0x15 of the .8xv container) whose data
// is tagged "IM8C". Offsets from the start of the AppVar's data:
//
//   0   the AppVar's length: the bytes after it
//   2   "IM8C"
//   6   width, 24-bit little-endian
//   9   height, 24-bit little-endian
//   12  palette marker 0x01
//   13  has alpha: 1 when one index is transparent
//   14  that index
//   15  the palette's size, 0 meaning 256
//   16  the palette, RGB565 little-endian
//   then the pixels, top row first, run-length coded: a byte c of 0x80 or
//   more is (c & 0x7F) + 2 copies of the next byte, any other c + 1 bytes
//   as they stand; every byte an index into the palette.
//
// img2calc leaves out the last literal run of some images; the pixels it
// would have held are read as index 0, as other readers do.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Im8c {

inline constexpr std::size_t LengthAt = 0;
inline constexpr std::size_t TagAt = 2;
inline constexpr char Tag[4] = {'I', 'M', '8', 'C'};
inline constexpr std::size_t WidthAt = 6;
inline constexpr std::size_t HeightAt = 9;
inline constexpr std::size_t PaletteMarkerAt = 12;
inline constexpr std::uint8_t PaletteMarker = 0x01;
inline constexpr std::size_t HasAlphaAt = 13;
inline constexpr std::size_t TransparentAt = 14;
inline constexpr std::size_t PaletteSizeAt = 15;
inline constexpr std::size_t PaletteAt = 16;
inline constexpr std::uint8_t RunFlag = 0x80;
inline constexpr std::size_t RunBase = 2;
inline constexpr std::size_t LiteralBase = 1;
inline constexpr std::size_t LongestLiteral = 0x7F + LiteralBase;

// Larger than the CE's screen in each direction; nothing past is read.
inline constexpr std::uint32_t MaxSide = 1024;

bool IsIm8cAppVar(ByteView appVarData);

struct PaletteImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> palette;   // RGB565
    bool hasAlpha = false;
    std::uint8_t transparentIndex = 0;
    std::vector<std::uint8_t> indices;    // top row first
    std::size_t missingPixels = 0;        // filled with 0 after a short stream
};

Result<PaletteImage> DecodeIm8cImage(ByteView appVarData);

} // namespace Im8c
