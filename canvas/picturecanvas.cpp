#include "picturecanvas.h"

#include "ti92format.h"

#include <QPainter>

namespace {

QImage blankRaster(int width, int height)
{
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

PictureCanvas::PictureCanvas(QObject *parent)
    : QObject(parent)
    , m_image(blankRaster(DefaultOuterWidth - 2, DefaultOuterHeight - 2))
{
}

void PictureCanvas::clear()
{
    m_image.fill(Qt::white);
    emit changed();
}

void PictureCanvas::clearBitmap()
{
    // The bitmap and the drawing share one raster, so both go.
    clear();
}

void PictureCanvas::setBitmap(const QImage &bitmap)
{
    if (bitmap.isNull())
        return;
    if (m_fitting && bitmap.size() != m_image.size()) {
        m_image = blankRaster(bitmap.width(), bitmap.height());
        emit resized();
    }
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, bitmap.convertToFormat(QImage::Format_RGB32));
    painter.end();
    emit changed();
}

void PictureCanvas::setFitting(bool on)
{
    m_fitting = on;
}

void PictureCanvas::setOuterSize(int width, int height)
{
    const int innerW = qMax(0, width - 2);
    const int innerH = qMax(0, height - 2);
    if (innerW == m_image.width() && innerH == m_image.height())
        return;
    // What fits of the old raster stays; new area is white.
    QImage resizedImage = blankRaster(innerW, innerH);
    QPainter painter(&resizedImage);
    painter.drawImage(0, 0, m_image);
    painter.end();
    m_image = resizedImage;
    emit resized();
    emit changed();
}

bool PictureCanvas::isTooLarge() const
{
    return Ti92::isTooLarge(innerWidth(), innerHeight());
}

void PictureCanvas::plotBlack(int x, int y)
{
    if (!m_image.valid(x, y))
        return;
    m_image.setPixel(x, y, qRgb(0, 0, 0));
    emit changed();
}

std::uint32_t PictureCanvas::pixelColour(int x, int y) const
{
    if (!m_image.valid(x, y))
        return 0x00FFFFFF;
    const QRgb rgb = m_image.pixel(x, y);
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
}
