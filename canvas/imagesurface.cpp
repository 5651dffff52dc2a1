#include "canvas/imagesurface.h"

ImageSurface::ImageSurface(const QImage &image)
    : m_size(image.size())
    , m_image(image.convertToFormat(QImage::Format_RGB32))
{
}

bool ImageSurface::setOuterSize(int width, int height)
{
    const QSize inner(qMax(0, width - 2), qMax(0, height - 2));
    QImage raster;
    if (!inner.isEmpty()) {
        raster = QImage(inner, QImage::Format_RGB32);
        if (raster.isNull())
            return false;
        raster.fill(Qt::white);
    }
    m_size = inner;
    m_image = std::move(raster);
    return true;
}

void ImageSurface::plotBlack(int x, int y)
{
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        reinterpret_cast<QRgb *>(m_image.scanLine(y))[x] = qRgb(0, 0, 0);
}

std::uint32_t ImageSurface::pixelColour(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return 0x00FFFFFF;
    const QRgb rgb = reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x];
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
}
