#include "canvas/tiimage.h"

#include "canvas/cepalette.h"
#include "canvas/imagesurface.h"
#include "canvas/qtbridge.h"
#include "codec/ti8xformat.h"
#include "codec/ti92reader.h"
#include "common/text.h"

namespace {

bool isPureBlack(QRgb colour)
{
    return qAlpha(colour) == 255 && (colour & 0x00FFFFFF) == 0;
}

TiColours coloursOf(TiPictureLayout layout)
{
    return TiLayoutRowOf(layout).colours;
}

std::uint16_t blankOf(TiPictureLayout layout)
{
    return coloursOf(layout) == TiColours::Rgb565 ? 0xFFFF : 0;
}

// The picture's colour table is the palette's: its indices are the pixels.
bool isInPalette(const QImage &image)
{
    return image.format() == QImage::Format_Indexed8 && image.colorTable() == CeColourTable();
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
        image.setColorTable(CeColourTable());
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
    TiPixels pixels = BlankTiPixels(layout);
    const TiColours colours = coloursOf(layout);
    if (pixels.values.empty() || colours == TiColours::OwnPalette || image.isNull())
        return {{CodecError::EmptyPicture, {}}, pixels};
    if (image.width() > pixels.width || image.height() > pixels.height)
        return {{CodecError::TooLarge, SizeDetail(image.width(), image.height())}, pixels};
    std::fill(pixels.values.begin(), pixels.values.end(), blankOf(layout));

    const bool palette = colours == TiColours::Palette;
    const bool indexed = palette && isInPalette(image);
    const QImage argb = indexed ? image : image.convertToFormat(QImage::Format_ARGB32);
    const QImage mapped = palette && !indexed ? ToCePalette(argb, CeMapping::Nearest) : argb;
    if (mapped.isNull())
        return {{CodecError::OutOfMemory, SizeDetail(image.width(), image.height())}, pixels};
    for (int y = 0; y < mapped.height(); ++y) {
        std::uint16_t *out = pixels.values.data() + qsizetype(y) * pixels.width;
        if (palette) {
            const uchar *line = mapped.constScanLine(y);
            std::copy(line, line + mapped.width(), out);
            continue;
        }
        const auto *line = reinterpret_cast<const QRgb *>(mapped.constScanLine(y));
        for (int x = 0; x < mapped.width(); ++x) {
            if (colours == TiColours::BlackWhite)
                out[x] = isPureBlack(line[x]) ? 1 : 0;
            else
                out[x] = Rgb565Of(DrawnOverWhite(line[x]));
        }
    }
    return pixels;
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
    const Result<TiPixels> pixels = TiPixelsOfImage(image, kind.layout);
    if (!pixels.ok())
        return pixels.status;
    const Result<Bytes> file = EncodeTiPixels(pixels.value, kind, CoreText(name), CoreText(comment));
    return {file.status, QtBytes(file.value)};
}
