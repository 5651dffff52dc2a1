#pragma once

#include "surface.h"

#include <QImage>
#include <QObject>

// The persistent raster every picture is shown, drawn, sampled, saved and
// copied on. It is exactly the inner size; the one-pixel frame around it
// belongs to whoever shows it. A cleared canvas is white.
class PictureCanvas : public QObject, public PixelSurface
{
    Q_OBJECT

public:
    static constexpr int DefaultOuterWidth = 241;
    static constexpr int DefaultOuterHeight = 105;

    explicit PictureCanvas(QObject *parent = nullptr);

    void clear();
    void clearBitmap();
    // Draws the bitmap from the top-left pixel; with fitting on the canvas
    // first takes the bitmap's size. A null bitmap changes nothing.
    void setBitmap(const QImage &bitmap);
    void setFitting(bool on);
    bool fitting() const { return m_fitting; }

    void setOuterSize(int width, int height) override;
    int outerWidth() const { return innerWidth() + 2; }
    int outerHeight() const { return innerHeight() + 2; }
    int innerWidth() const override { return m_size.width(); }
    int innerHeight() const override { return m_size.height(); }
    bool isTooLarge() const;

    void plotBlack(int x, int y) override;
    std::uint32_t pixelColour(int x, int y) const override;

    // The raster at its inner size, for bitmap files and the clipboard.
    const QImage &image() const { return m_image; }

signals:
    void resized();
    void changed();

private:
    QSize m_size;   // kept apart: a raster with no columns has no rows either
    QImage m_image;
    bool m_fitting = true;
};
