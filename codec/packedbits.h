#pragma once

// The converter's way between a TI bitmap and 1-bit rows, by whole bytes
// instead of bit strings. It gives the same pixels as LoadTi92Picture and
// the same bytes as EncodeTi92Picture's bitmap.
//
// Packed rows: one row every stride bytes, most significant bit (leftmost
// pixel) first, a 1 bit black: the raster of a QImage::Format_Mono image
// whose colour 1 is black.

#include "common/bytes.h"

#include <cstddef>
#include <cstdint>

// The bits of a row's last byte that are pixels, in a row of cols pixels
// packed most significant bit first (a TI bitmap's, a PBM's, a 1-bit BMP's).
constexpr std::uint8_t LastByteMask(int cols)
{
    return cols % 8 == 0 ? 0xFF : std::uint8_t(0xFF << (8 - cols % 8));
}

// Unpacks a TI bitmap of rows x cols (bytesPerRow(cols) bytes a row) into
// packed rows at pixels, stride >= bytesPerRow(cols) bytes apart. Every
// byte of each stride is written: bits beyond cols are 0. False, and
// nothing written, when a size is negative, the stride too small or the
// bitmap shorter than its rows.
bool DecodePackedBitmap(ByteView bitmap, int rows, int cols, std::uint8_t *pixels, std::ptrdiff_t stride);

// Packs rows x cols pixels of packed rows at pixels, stride bytes apart,
// into a TI bitmap of bytesPerRow(cols) bytes a row, appended to out. Bits
// beyond cols are ignored and written as 0. False, and nothing appended,
// when a size is negative or the stride too small.
bool EncodePackedBitmap(const std::uint8_t *pixels, std::ptrdiff_t stride, int rows, int cols, Bytes &out);
