#include "canvas/picturecanvas.h"

#include "codec/ti92format.h"

#include <QPainter>

namespace {

QImage blankRaster(int width, int height)
{
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void paintOpaque(QImage &target, const QImage &bitmap)
{
    QImage opaque;
    if (bitmap.hasAlphaChannel()) {
        // Transparent areas show the white canvas, not the black that
        // dropping the alpha channel would leave.
        opaque = blankRaster(bitmap.width(), bitmap.height());
        QPainter flatten(&opaque);
        flatten.drawImage(0, 0, bitmap);
    } else {
        opaque = bitmap.convertToFormat(QImage::Format_RGB32);
    }
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, opaque);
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
    if (m_fitting && bitmap.size() != m_size) {
        QImage raster = blankRaster(bitmap.width(), bitmap.height());
        if (raster.isNull())
            return false;
        dropPixelPointers();
        m_size = bitmap.size();
        m_image = std::move(raster);
        emit resized();
    }
    dropPixelPointers();
    if (!m_image.isNull())
        paintOpaque(m_image, bitmap);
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
    if (resizedImage.isNull() && !inner.isEmpty())
        return false;
    dropPixelPointers();
    if (!resizedImage.isNull() && !m_image.isNull()) {
        QPainter painter(&resizedImage);
        painter.drawImage(0, 0, m_image);
    }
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

// The raster is always Format_RGB32, so pixels are read and written as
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
