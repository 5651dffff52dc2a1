#pragma once

// A picture's pixels as plain memory, for the converter's paths that need
// nothing of QtGui: TI pictures, the bitmaps, PBM and PNG files it writes.
// The layouts are QImage's own, so that the image module wraps a raster
// without converting it.

#include <QByteArray>
#include <QSize>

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

// Whether every pixel is opaque pure black or opaque pure white.
bool OnlyBlackAndWhite(const Raster &raster);

// The opaque pure black pixels as a Mono raster (the raster itself when
// it is one).
Raster BlackPixels(const Raster &raster);
