#pragma once

// A picture's pixels as plain memory, for every path that needs nothing
// of QtGui: TI pictures, the image files the converter reads and writes,
// the picture rules' results. The layouts are QImage's own, so that the
// viewer and the image module wrap a raster without converting it.

#include "common/size.h"
#include "picture/resample.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A colour as QImage holds one in 32 bits: 0xAARRGGBB.
using Argb = std::uint32_t;

constexpr int AlphaOf(Argb colour) { return int(colour >> 24); }
constexpr int RedOf(Argb colour) { return int(colour >> 16 & 0xFF); }
constexpr int GreenOf(Argb colour) { return int(colour >> 8 & 0xFF); }
constexpr int BlueOf(Argb colour) { return int(colour & 0xFF); }
constexpr Argb ArgbOf(int red, int green, int blue, int alpha = 255)
{
    return Argb(alpha & 0xFF) << 24 | Argb(red & 0xFF) << 16 | Argb(green & 0xFF) << 8 | Argb(blue & 0xFF);
}
inline constexpr Argb OpaqueBlack = 0xFF000000;
inline constexpr Argb OpaqueWhite = 0xFFFFFFFF;

class Raster
{
public:
    enum class Format {
        Mono,        // a bit a pixel, leftmost in the most significant bit, 1 black (QImage::Format_Mono, white then black)
        Rgb32,       // 0xFFRRGGBB a pixel (QImage::Format_RGB32)
        Argb32,      // 0xAARRGGBB a pixel, not premultiplied (QImage::Format_ARGB32)
        CePalette,   // a byte a pixel, an index into CeColourTable() (QImage::Format_Indexed8 with that table)
    };

    Format format = Format::Mono;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;   // bytes a row, a multiple of 4

    // All bytes 0: white for Mono, black for Rgb32, transparent for
    // Argb32 and CePalette. Null when a side is not positive or there is
    // no memory for it.
    static Raster make(int width, int height, Format format);

    bool isNull() const { return !m_bits; }
    Size size() const { return {width, height}; }
    // A row to write: the bytes are shared between copies of a raster
    // until one of them writes, as a QImage shares its own.
    std::uint8_t *line(int y);
    const std::uint8_t *line(int y) const { return m_bits->data() + std::ptrdiff_t(y) * stride; }
    // The bytes as they are, kept alive as long as the pointer is: what a
    // QImage wrapping them holds.
    std::shared_ptr<const std::vector<std::uint8_t>> sharedBits() const { return m_bits; }
    // Opaque pure black: a set bit, 0xFF000000, or the palette's black.
    bool black(int x, int y) const;
    // Opaque pure white: a clear bit, 0xFFFFFFFF, or the palette's white.
    bool white(int x, int y) const;
    // The pixel as 0xAARRGGBB, whatever the format.
    Argb pixel(int x, int y) const;

private:
    std::shared_ptr<std::vector<std::uint8_t>> m_bits;
};

// Every pixel an N x N square; null when there is no memory for it.
Raster ScaledBy(const Raster &raster, int factor);

// The top left part of at most width x height pixels.
Raster TopLeft(const Raster &raster, int width, int height);

// The size of a picture of this size scaled to fit size x size,
// keeping its shape (at least 1 x 1); 0 x 0 for an empty one.
Size FittedSize(Size picture, int size);

// A picture shrunk to fit size x size by the area each pixel covers,
// averaged in linear light as the picture rules scale, so that a dithered
// area keeps its brightness: Argb32, straight alpha. Null for no memory.
Raster ShrunkToFit(const Rgba8View &source, int size);

// The pixels as 8-bit R, G, B, A, for the plain-buffer rules.
std::vector<std::uint8_t> Rgba8Of(const Raster &raster);

// The pixels as Argb32, whatever the format (the raster itself when it
// is one); null for no memory.
Raster Argb32Of(const Raster &raster);

// Whether every pixel is opaque pure black or opaque pure white.
bool OnlyBlackAndWhite(const Raster &raster);

// The opaque pure black pixels as a Mono raster (the raster itself when
// it is one).
Raster BlackPixels(const Raster &raster);
