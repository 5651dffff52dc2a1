#include "canvas/tiimage.h"

#include "canvas/imagesurface.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "codec/ti92reader.h"
#include "common/text.h"
#include "picture/tiraster.h"

namespace {

TiColours coloursOf(TiPictureLayout layout)
{
    return TiLayoutRowOf(layout).colours;
}

Result<QImage> decode68k(const QByteArray &bytes, const TiVariable &var)
{
    if (!IsTiPictureVariable(var))
        return {{CodecError::NotAPicture, TiTypeName(var.type)}, {}};
    const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
    if (!facts.decodable)
        return {{CodecError::DamagedPicture, Joined(facts.problems, "; ")}, {}};
    ImageSurface surface;
    const Result<std::string> loaded = DrawTiPicture(surface, CoreBytes(bytes), var, facts);
    if (!loaded.ok())
        return {loaded.status, {}};
    return {{}, surface.image()};
}

} // namespace

QImage TiPixelsImage(const TiPixels &pixels)
{
    QImage image;
    if (pixels.values.empty())
        return image;
    switch (coloursOf(pixels.layout)) {
    case TiColours::BlackWhite:
        image = QImage(pixels.width, pixels.height, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                image.setPixel(x, y, pixels.at(x, y) & 1);
        break;
    case TiColours::Palette:
        image = QImage(pixels.width, pixels.height, QImage::Format_Indexed8);
        image.setColorTable(QtCeColourTable());
        for (int y = 0; y < pixels.height; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < pixels.width; ++x)
                line[x] = uchar(pixels.at(x, y) & 0x0F);
        }
        break;
    case TiColours::Rgb565:
        image = QImage(pixels.width, pixels.height, QImage::Format_RGB16);
        for (int y = 0; y < pixels.height; ++y) {
            auto *line = reinterpret_cast<std::uint16_t *>(image.scanLine(y));
            for (int x = 0; x < pixels.width; ++x)
                line[x] = pixels.at(x, y);
        }
        break;
    case TiColours::OwnPalette:
        break;
    }
    return image;
}

Result<TiPixels> TiPixelsOfImage(const QImage &image, TiPictureLayout layout)
{
    return TiPixelsOfRaster(RasterOfImage(image), layout);
}

Result<QImage> DecodeTiPictureImage(const QByteArray &bytes, const TiVariable &var)
{
    if (var.layout == TiLayout::M68k)
        return decode68k(bytes, var);
    const Result<TiPixels> pixels = DecodeTiPixels(CoreBytes(bytes), var);
    if (!pixels.ok())
        return pixels.status;
    const QImage image = TiPixelsImage(pixels.value);
    if (image.isNull())
        return CodecStatus{CodecError::OutOfMemory, SizeDetail(pixels->width, pixels->height)};
    return image;
}

Result<QByteArray> EncodeTiPictureImage(const QImage &image, const TiKind &kind, const QString &name,
                                        const QString &comment)
{
    const Result<Bytes> file = EncodeTiPictureRaster(RasterOfImage(image), kind, CoreText(name), CoreText(comment));
    return {file.status, QtBytes(file.value)};
}
