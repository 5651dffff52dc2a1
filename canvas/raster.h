#pragma once

// A picture's pixels as plain memory, for the converter's paths that need
// nothing of QtGui: TI pictures, the bitmaps, PBM and PNG files it writes.
// The layouts are QImage's own, so that the image module wraps a raster
// without converting it.

#include "canvas/resample.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <vector>

struct Raster
{
    enum class Format {
        Mono,     // a bit a pixel, leftmost in the most significant bit, 1 black (QImage::Format_Mono, white then black)
        Rgb32,    // 0xFFRRGGBB a pixel (QImage::Format_RGB32)
        Argb32,   // 0xAARRGGBB a pixel, not premultiplied (QImage::Format_ARGB32)
    };

    Format format = Format::Mono;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;   // bytes a row, a multiple of 4
    QByteArray bits;

    // All bits 0: white for Mono, black for Rgb32, transparent for Argb32.
    // Null when a side is not positive or there is no memory for it.
    static Raster make(int width, int height, Format format);

    bool isNull() const { return bits.isEmpty(); }
    QSize size() const { return {width, height}; }
    uchar *line(int y) { return reinterpret_cast<uchar *>(bits.data()) + y * stride; }
    const uchar *line(int y) const { return reinterpret_cast<const uchar *>(bits.constData()) + y * stride; }
    // Opaque pure black: a set bit, or 0xFF000000.
    bool black(int x, int y) const;
    // Opaque pure white: a clear bit, or 0xFFFFFFFF.
    bool white(int x, int y) const;
};

// Every pixel an N x N square; null when there is no memory for it.
Raster ScaledBy(const Raster &raster, int factor);

// The top left part of at most width x height pixels.
Raster TopLeft(const Raster &raster, int width, int height);

// The size of a picture of this size scaled to fit size x size,
// keeping its shape (at least 1 x 1).
QSize FittedSize(QSize picture, int size);

// A picture shrunk to fit size x size by the area each pixel covers,
// averaged in linear light as the picture rules scale, so that a dithered
// area keeps its brightness: Argb32, straight alpha. Null for no memory.
Raster ShrunkToFit(const Rgba8View &source, int size);

// The pixels as 8-bit R, G, B, A, for the plain-buffer rules.
std::vector<std::uint8_t> Rgba8Of(const Raster &raster);

// Whether every pixel is opaque pure black or opaque pure white.
bool OnlyBlackAndWhite(const Raster &raster);

// The opaque pure black pixels as a Mono raster (the raster itself when
// it is one).
Raster BlackPixels(const Raster &raster);
