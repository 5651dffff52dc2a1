#include "canvas/rasterimage.h"

#include "canvas/packedimage.h"

#include <cstring>

namespace {

void releaseBits(void *bits)
{
    delete static_cast<QByteArray *>(bits);
}

QImage::Format formatOf(Raster::Format format)
{
    switch (format) {
    case Raster::Format::Mono:
        return QImage::Format_Mono;
    case Raster::Format::Rgb32:
        return QImage::Format_RGB32;
    case Raster::Format::Argb32:
        break;
    }
    return QImage::Format_ARGB32;
}

Raster copied(const QImage &image, Raster::Format format)
{
    Raster raster = Raster::make(image.width(), image.height(), format);
    if (raster.isNull())
        return raster;
    const qsizetype bytes = std::min<qsizetype>(raster.stride, image.bytesPerLine());
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(raster.line(y), image.constScanLine(y), size_t(bytes));
    return raster;
}

} // namespace

QImage ImageOfRaster(const Raster &raster)
{
    if (raster.isNull())
        return {};
    // The image holds a reference to the raster's bytes while it lives.
    auto *bits = new QByteArray(raster.bits);
    QImage image(reinterpret_cast<const uchar *>(bits->constData()), raster.width, raster.height, raster.stride,
                 formatOf(raster.format), releaseBits, bits);
    if (raster.format == Raster::Format::Mono)
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return image;
}

Raster RasterOfImage(const QImage &image)
{
    if (image.isNull())
        return {};
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return copied(MonoBlackOnWhite(image), Raster::Format::Mono);
    case QImage::Format_RGB32:
        return copied(image, Raster::Format::Rgb32);
    case QImage::Format_ARGB32:
        return copied(image, Raster::Format::Argb32);
    default:
        return copied(image.convertToFormat(QImage::Format_ARGB32), Raster::Format::Argb32);
    }
}
