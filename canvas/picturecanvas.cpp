#include "canvas/picturecanvas.h"

#include "codec/ti92format.h"

#include <QPainter>

#include <algorithm>

namespace {

QImage blankRaster(int width, int height)
{
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

constexpr QRgb Transparent = 0x00FFFFFF;

// A bitmap's pixels as the canvas keeps them: Format_RGB32, or ARGB32
// when some are fully transparent, which are kept as white with no alpha;
// a partly transparent pixel is drawn over white.
QImage canvasPixels(const QImage &bitmap)
{
    if (!bitmap.hasAlphaChannel())
        return bitmap.convertToFormat(QImage::Format_RGB32);
    // Transparent areas show the white canvas, not the black that
    // dropping the alpha channel would leave.
    QImage opaque = blankRaster(bitmap.width(), bitmap.height());
    if (opaque.isNull())
        return {};
    {
        QPainter flatten(&opaque);
        flatten.drawImage(0, 0, bitmap);
    }
    const QImage alpha = bitmap.convertToFormat(QImage::Format_ARGB32);
    QImage kept;
    for (int y = 0; y < alpha.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            if (qAlpha(from[x]) != 0)
                continue;
            if (kept.isNull()) {
                kept = opaque.convertToFormat(QImage::Format_ARGB32);
                if (kept.isNull())
                    return {};
            }
            reinterpret_cast<QRgb *>(kept.scanLine(y))[x] = Transparent;
        }
    }
    return kept.isNull() ? opaque : kept;
}

// The pixels of from into the top left of to, word for word: a painter
// would blend away the colour of the transparent ones.
bool copyPixels(QImage &to, const QImage &from)
{
    // Taking the pixels of a shared raster copies it, which can fail.
    if (!to.isNull() && !to.bits())
        return false;
    const int width = qMin(to.width(), from.width());
    for (int y = 0; y < qMin(to.height(), from.height()); ++y)
        std::copy_n(reinterpret_cast<const QRgb *>(from.constScanLine(y)), width,
                    reinterpret_cast<QRgb *>(to.scanLine(y)));
    return true;
}

} // namespace

PictureCanvas::PictureCanvas(QObject *parent)
    : QObject(parent)
    , m_size(DefaultOuterWidth - 2, DefaultOuterHeight - 2)
    , m_image(blankRaster(m_size.width(), m_size.height()))
{
}

void PictureCanvas::clear()
{
    dropPixelPointers();
    if (m_image.hasAlphaChannel()) {
        if (QImage blank = blankRaster(m_size.width(), m_size.height()); !blank.isNull())
            m_image = std::move(blank);
    }
    m_image.fill(Qt::white);
    emit changed();
}

void PictureCanvas::clearBitmap()
{
    // The bitmap and the drawing share one raster, so both go.
    clear();
}

bool PictureCanvas::setBitmap(const QImage &bitmap)
{
    if (bitmap.isNull())
        return true;
    const QImage pixels = canvasPixels(bitmap);
    if (pixels.isNull())
        return false;
    const bool resizing = m_fitting && bitmap.size() != m_size;
    QImage raster = resizing ? blankRaster(bitmap.width(), bitmap.height()) : m_image;
    if (raster.isNull() && resizing)
        return false;
    if (pixels.hasAlphaChannel() && !raster.hasAlphaChannel()) {
        raster = raster.convertToFormat(QImage::Format_ARGB32);
        if (raster.isNull() && !m_image.isNull())
            return false;
    }
    dropPixelPointers();
    if (!copyPixels(raster, pixels))
        return false;
    m_image = std::move(raster);
    if (resizing) {
        m_size = bitmap.size();
        emit resized();
    }
    emit changed();
    return true;
}

void PictureCanvas::setFitting(bool on)
{
    m_fitting = on;
}

bool PictureCanvas::setOuterSize(int width, int height)
{
    // A picture of 0 columns still has its rows (and the reverse), even
    // though the raster of such a canvas holds no pixels.
    const QSize inner(qMax(0, width - 2), qMax(0, height - 2));
    if (inner == m_size)
        return true;
    // What fits of the old raster stays; new area is white.
    QImage resizedImage = blankRaster(inner.width(), inner.height());
    if (!resizedImage.isNull() && m_image.hasAlphaChannel())
        resizedImage = resizedImage.convertToFormat(QImage::Format_ARGB32);
    if (resizedImage.isNull() && !inner.isEmpty())
        return false;
    dropPixelPointers();
    if (!resizedImage.isNull() && !m_image.isNull() && !copyPixels(resizedImage, m_image))
        return false;
    m_size = inner;
    m_image = resizedImage;
    emit resized();
    emit changed();
    return true;
}

bool PictureCanvas::isTooLarge() const
{
    return Ti92::isTooLarge(innerWidth(), innerHeight());
}

// The raster is Format_RGB32 or ARGB32, so pixels are read and written as
// whole words of their scan line.
void PictureCanvas::plotBlack(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height())
        return;
    if (!m_writable) {
        // Taking the pixels of a shared raster copies it, which can fail:
        // never a write through null.
        m_writable = m_image.bits();
        if (!m_writable)
            return;
        m_readable = m_writable;
        m_stride = m_image.bytesPerLine();
    }
    QRgb &pixel = reinterpret_cast<QRgb *>(m_writable + y * m_stride)[x];
    if (pixel == qRgb(0, 0, 0))
        return;
    pixel = qRgb(0, 0, 0);
    // A picture is plotted pixel by pixel: one notice is enough until
    // whoever shows the canvas takes its image again.
    if (!m_changeNoticed) {
        m_changeNoticed = true;
        emit changed();
    }
}

std::uint32_t PictureCanvas::pixelColour(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height())
        return 0x00FFFFFF;
    if (!m_readable) {
        m_readable = m_image.constBits();
        if (!m_readable)
            return 0x00FFFFFF;
        m_stride = m_image.bytesPerLine();
    }
    const QRgb rgb = reinterpret_cast<const QRgb *>(m_readable + y * m_stride)[x];
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
}
