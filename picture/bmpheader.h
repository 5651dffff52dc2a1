#pragma once

// The headers of a Windows bitmap (BMP) file, as far as the readers need
// them to measure a file before its pixels are decoded.

#include "common/bytes.h"

#include <cstdint>

inline constexpr std::int64_t BmpFileHeaderSize = 14;

struct BmpHeader
{
    bool valid = false;           // "BM" and enough of the info header for the fields below
    std::int64_t pixelsAt = 0;    // where the pixel data starts, as the file header says
    std::int64_t infoSize = 0;    // 12 for OS/2's core header, 40 and more for Windows'
    std::int64_t width = 0;
    std::int64_t height = 0;      // negative for rows stored top down
    std::int64_t planes = 0;
    std::int64_t bitCount = 0;
    std::uint32_t compression = 0;
    std::int64_t coloursUsed = 0; // 0 for as many as the bits a pixel address
};

// The fields of the file and info headers at the start of data; not valid
// when data is too short for them or does not start with "BM".
BmpHeader ParseBmpHeader(ByteView data);

// The bytes of a row of pixels: every row is padded to whole 32-bit words.
std::int64_t BmpStride(std::int64_t width, std::int64_t bitCount);

// Whether uncompressed pixel data ends before the rows the header declares.
// Qt's decoder fills missing rows with whatever memory held, so such a
// file is measured against its header first.
bool BmpPixelDataCutShort(const BmpHeader &header, std::int64_t fileSize);
