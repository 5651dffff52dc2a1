#include "cli/qtimaging.h"

#include "canvas/bitmapfile.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "cli/qtimageframes.h"
#include "cli/quietstderr.h"

#include <optional>

namespace {

// The core's bytes as Qt's readers take them, without a copy: valid while
// the call lasts.
QByteArray QtBytesView(ByteView bytes)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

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

class Work final : public Imaging
{
public:
    Result<Picture> readImage(ByteView bytes, ImageBounds bounds) const override
    {
        // Bitmaps are read by Qt's own code, which has nothing to say on
        // stderr; the other formats' libraries may.
        const QByteArray data = QtBytesView(bytes);
        std::optional<QuietStderr> quiet;
        if (!data.startsWith("BM"))
            quiet.emplace();
        const QSize most = bounds.most ? QtSize(*bounds.most) : QSize();
        const QSize atLeast = bounds.atLeast ? QtSize(*bounds.atLeast) : QSize();
        const Result<DecodedImage> read = ReadImageData(data, most, atLeast);
        return pictureOf(read.status, read->image);
    }

    ImageHeader readHeader(ByteView bytes) const override
    {
        return ReadImageHeader(QtBytesView(bytes));
    }

    Result<Picture> readFrame(ByteView bytes, Size limit, int index) const override
    {
        const Result<QImage> read = ReadImageFrame(QtBytesView(bytes), QtSize(limit), index);
        return pictureOf(read.status, read.value);
    }
};

} // namespace

const Imaging &QtImaging()
{
    static const Work work;
    return work;
}
