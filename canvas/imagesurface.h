#pragma once

#include "codec/surface.h"

#include <QImage>

// A picture to decode onto or encode from, without a window: the same
// white raster and colour values as the viewer's canvas, and nothing of
// what a widget needs (signals, a frame, the size limit).
class ImageSurface final : public PixelSurface
{
public:
    ImageSurface() = default;
    // The picture as it is; its pure black pixels are the ones that count.
    explicit ImageSurface(const QImage &image);

    bool setOuterSize(int width, int height) override;
    int innerWidth() const override { return m_size.width(); }
    int innerHeight() const override { return m_size.height(); }
    void plotBlack(int x, int y) override;
    std::uint32_t pixelColour(int x, int y) const override;

    // Null when the picture has no pixels.
    const QImage &image() const { return m_image; }

private:
    QSize m_size;   // kept apart: a picture of 0 columns still has its rows
    QImage m_image;
};
