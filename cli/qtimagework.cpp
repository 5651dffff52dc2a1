#include "cli/qtimagework.h"

#include "canvas/bitmapfile.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "cli/qtimageframes.h"
#include "cli/quietstderr.h"

#include <QImageReader>

#include <optional>

namespace {

// The module's images as the core's rasters, which the rules and writers take.
Result<Picture> pictureOf(const CodecStatus &status, const QImage &image)
{
    Result<Picture> picture{status, {}};
    if (!image.isNull()) {
        picture->raster = RasterOfImage(image);
        if (picture->raster.isNull())
            picture.status = {CodecError::OutOfMemory, SizeDetail(image.width(), image.height())};
    }
    return picture;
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
        return pictureOf(read.status, read->image);
    }

    ImageHeader readHeader(const QByteArray &bytes) const override
    {
        return ReadImageHeader(bytes);
    }

    Result<Picture> readFrame(const QByteArray &bytes, QSize limit, int index) const override
    {
        const Result<QImage> read = ReadImageFrame(bytes, limit, index);
        return pictureOf(read.status, read.value);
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
