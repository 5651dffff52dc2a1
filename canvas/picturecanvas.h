#pragma once

#include "codec/surface.h"
#include "codec/ti92format.h"

#include <QImage>
#include <QObject>

// The persistent raster every picture is shown, drawn, sampled, saved and
// copied on. It is exactly the inner size; the one-pixel frame around it
// belongs to whoever shows it. A cleared canvas is white. Pixels are
// opaque, or transparent where a bitmap had them so (a CE colour picture's
// transparent ones): those show and sample as white, and a picture saved
// in a kind that holds transparency keeps them.
class PictureCanvas : public QObject, public PixelSurface
{
    Q_OBJECT

public:
    // The largest picture the viewer takes from a bitmap, with its frame.
    static constexpr int DefaultOuterWidth = Ti92::MaxWidth + 2;
    static constexpr int DefaultOuterHeight = Ti92::MaxHeight + 2;

    explicit PictureCanvas(QObject *parent = nullptr);

    void clear();
    void clearBitmap();
    // Draws the bitmap from the top-left pixel; with fitting on the canvas
    // first takes the bitmap's size. A null bitmap changes nothing. False,
    // and nothing changed, when there is no memory for the new raster.
    bool setBitmap(const QImage &bitmap);
    void setFitting(bool on);
    bool fitting() const { return m_fitting; }

    bool setOuterSize(int width, int height) override;
    int outerWidth() const { return innerWidth() + 2; }
    int outerHeight() const { return innerHeight() + 2; }
    int innerWidth() const override { return m_size.width(); }
    int innerHeight() const override { return m_size.height(); }
    bool isTooLarge() const;

    void plotBlack(int x, int y) override;
    std::uint32_t pixelColour(int x, int y) const override;

    // The raster at its inner size, for bitmap files and the clipboard:
    // Format_RGB32, or Format_ARGB32 while it holds transparent pixels
    // (0x00FFFFFF, white with no alpha).
    const QImage &image() const
    {
        m_changeNoticed = false;
        m_writable = nullptr;   // the raster may be shared from here on
        return m_image;
    }

signals:
    void resized();
    // The raster differs from what image() last gave. After plotBlack it
    // comes once until image() is called again, not once per pixel.
    void changed();

private:
    void dropPixelPointers() { m_writable = nullptr; m_readable = nullptr; }

    QSize m_size;   // kept apart: a raster with no columns has no rows either
    QImage m_image;
    bool m_fitting = true;
    mutable bool m_changeNoticed = false;
    // Taken once for the per-pixel calls instead of once per pixel: the
    // pixels to write while m_image is not shared, to read while it is not
    // changed; every change of m_image drops them.
    mutable uchar *m_writable = nullptr;
    mutable const uchar *m_readable = nullptr;
    mutable qsizetype m_stride = 0;
};
