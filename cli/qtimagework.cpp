#include "cli/qtimagework.h"

#include "canvas/bitmapfile.h"
#include "canvas/calculatorpicture.h"
#include "canvas/packedimage.h"
#include "canvas/rasterfiles.h"
#include "canvas/rasterimage.h"
#include "canvas/tiimage.h"
#include "cli/convert.h"
#include "cli/qtimageframes.h"
#include "cli/quietstderr.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <optional>

namespace {

class ImageHeld final : public HeldImage
{
public:
    explicit ImageHeld(QImage image) : image(std::move(image)) {}
    QSize size() const override { return image.size(); }

    const QImage image;
};

Picture held(QImage image)
{
    Picture picture;
    if (!image.isNull())
        picture.held = std::make_shared<const ImageHeld>(std::move(image));
    return picture;
}

QImage imageOf(const Picture &picture)
{
    // Only this module makes held images.
    return picture.held ? static_cast<const ImageHeld &>(*picture.held).image : ImageOfRaster(picture.raster);
}

class Work final : public ImageWork
{
public:
    Result<Picture> readImage(const QByteArray &bytes, ImageBounds bounds) const override
    {
        // Bitmaps are read by Qt's own code, which has nothing to say on
        // stderr; the other formats' libraries may.
        std::optional<QuietStderr> quiet;
        if (!bytes.startsWith("BM"))
            quiet.emplace();
        const Result<DecodedImage> read = ReadImageData(bytes, bounds.most, bounds.atLeast);
        return {read.status, held(read->image)};
    }

    Result<Picture> decodeTiPicture(const QByteArray &bytes, const TiVariable &var) const override
    {
        const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
        return {decoded.status, held(decoded.value)};
    }

    bool onlyBlackAndWhite(const Picture &picture) const override
    {
        const QImage image = imageOf(picture);
        const auto blackOrWhite = [](QRgb colour) { return colour == 0xFF000000 || colour == 0xFFFFFFFF; };
        switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: {
            const QList<QRgb> table = image.colorTable();
            return table.size() == 2 && std::all_of(table.cbegin(), table.cend(), blackOrWhite);
        }
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                if (!std::all_of(line, line + image.width(), blackOrWhite))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

    PreparedPicture make(const Picture &picture, const CalculatorTarget &target,
                         const PictureOptions &rules) const override
    {
        const CalculatorPicture made = PictureMaker(imageOf(picture)).make(target, rules);
        PreparedPicture prepared;
        prepared.made = made;
        prepared.image = held(made.image);
        prepared.noBlack = made.noBlack;
        return prepared;
    }

    Picture scaled(const Picture &picture, int factor) const override
    {
        const QImage image = imageOf(picture);
        return held(image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }

    Picture cropped(const Picture &picture, QRect area) const override
    {
        return held(imageOf(picture).copy(area));
    }

    Result<QByteArray> encode(const PreparedPicture &prepared, OutputKind kind, const VariableNames &names) const override
    {
        const QImage image = imageOf(prepared.image);
        if (kind.ti && FixedSize(*kind.ti))
            return EncodeTiPictureImage(image, *kind.ti, names.name, names.comment);
        if (kind.format()) {
            // Black and white as one bit a pixel; a colour picture as it
            // is, transparency included, in a bitmap at 24 bits.
            if (prepared.colours)
                return EncodeImageData(kind == BmpKind ? image.convertToFormat(QImage::Format_RGB888) : image,
                                       kind.format());
            if (kind == BmpKind)
                return EncodeBlackWhiteBitmap(image);
            return EncodeImageData(MonoBlackOnWhite(image), kind.format());
        }
        return EncodePackedTi92File(image, names.name, names.folder, names.comment, kind.ti->model);
    }

    Result<QByteArray> thumbnail(const Picture &picture, int size) const override
    {
        const QImage image = imageOf(picture);
        const int longest = std::max(image.width(), image.height());
        if (longest > size) {
            const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
            const Raster shrunk = ShrunkToFit({rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine()}, size);
            if (shrunk.isNull())
                return CodecStatus{CodecError::OutOfMemory, {}};
            return EncodePngRaster(shrunk);
        }
        const int factor = size / longest;
        return EncodeImageData(factor == 1 ? image
                                           : image.scaled(image.size() * factor, Qt::IgnoreAspectRatio,
                                                          Qt::FastTransformation),
                               "png");
    }

    ImageHeader readHeader(const QByteArray &bytes) const override
    {
        return ReadImageHeader(bytes);
    }

    Result<Picture> readFrame(const QByteArray &bytes, QSize limit, int index) const override
    {
        const Result<QImage> read = ReadImageFrame(bytes, limit, index);
        return {read.status, held(read.value)};
    }

    QString coloursOf(const Picture &picture) const override
    {
        return ImageColours(imageOf(picture));
    }

    QList<QByteArray> readableFormats() const override
    {
        return QImageReader::supportedImageFormats();
    }
};

} // namespace

const ImageWork &QtImageWork()
{
    static const Work work;
    return work;
}
