#include "canvas/rasterimage.h"

#include "picture/cepalette.h"

#include <cstring>
#include <memory>

namespace {

using SharedBits = std::shared_ptr<const std::vector<std::uint8_t>>;

void releaseBits(void *bits)
{
    delete static_cast<SharedBits *>(bits);
}

QImage::Format formatOf(Raster::Format format)
{
    switch (format) {
    case Raster::Format::Mono:
        return QImage::Format_Mono;
    case Raster::Format::Rgb32:
        return QImage::Format_RGB32;
    case Raster::Format::CePalette:
        return QImage::Format_Indexed8;
    case Raster::Format::Argb32:
        break;
    }
    return QImage::Format_ARGB32;
}

bool isPureBlack(QRgb colour)
{
    return qAlpha(colour) == 255 && (colour & 0x00FFFFFF) == 0;
}

bool isPureWhite(QRgb colour)
{
    return colour == 0xFFFFFFFF;
}

Raster copied(const QImage &image, Raster::Format format)
{
    Raster raster = Raster::make(image.width(), image.height(), format);
    if (raster.isNull() || image.isNull())
        return {};
    const qsizetype bytes = std::min<qsizetype>(raster.stride, image.bytesPerLine());
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(raster.line(y), image.constScanLine(y), size_t(bytes));
    return raster;
}

// A 1-bit image of black and white, black on white whatever its table
// says: a set bit is black.
Raster monoOf(const QImage &image)
{
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    const bool zeroBlack = isPureBlack(mono.color(0));
    const bool oneBlack = isPureBlack(mono.color(1));
    if (zeroBlack == oneBlack)
        mono.fill(oneBlack ? 1 : 0);
    else if (zeroBlack)
        mono.invertPixels();
    return copied(mono, Raster::Format::Mono);
}

bool blackAndWhiteTable(const QImage &image)
{
    if (image.colorCount() < 2)
        return false;
    for (const QRgb colour : {image.color(0), image.color(1)}) {
        if (!isPureBlack(colour) && !isPureWhite(colour))
            return false;
    }
    return true;
}

} // namespace

QList<QRgb> QtCeColourTable()
{
    const CeColours &colours = CeColourTable();
    return QList<QRgb>(colours.begin(), colours.end());
}

QImage ImageOfRaster(const Raster &raster)
{
    if (raster.isNull())
        return {};
    // The image holds a reference to the raster's bytes while it lives.
    auto *bits = new SharedBits(raster.sharedBits());
    QImage image((*bits)->data(), raster.width, raster.height, qsizetype(raster.stride), formatOf(raster.format),
                 releaseBits, bits);
    if (raster.format == Raster::Format::Mono)
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    else if (raster.format == Raster::Format::CePalette)
        image.setColorTable(QtCeColourTable());
    return image;
}

Raster RasterOfImage(const QImage &image)
{
    if (image.isNull())
        return {};
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        if (blackAndWhiteTable(image))
            return monoOf(image);
        break;
    case QImage::Format_Indexed8:
        if (image.colorTable() == QtCeColourTable())
            return copied(image, Raster::Format::CePalette);
        break;
    case QImage::Format_RGB32:
        return copied(image, Raster::Format::Rgb32);
    case QImage::Format_ARGB32:
        return copied(image, Raster::Format::Argb32);
    default:
        break;
    }
    return copied(image.convertToFormat(QImage::Format_ARGB32), Raster::Format::Argb32);
}
