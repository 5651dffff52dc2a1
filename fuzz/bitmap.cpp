// The viewer's bitmap loading on arbitrary bytes: ReadBitmapData with the
// 239 x 103 limit (ReadBitmapFile runs the same code on a file), then onto
// the canvas with fitting on, as the Load command does. The converter's
// own reader of plain bitmaps takes only what Qt decodes, and decodes it
// alike.

#include "canvas/bitmapfile.h"
#include "fuzzcheck.h"
#include "canvas/picturecanvas.h"
#include "picture/rasterfiles.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "codec/ti92format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QSize limit(Ti92::MaxWidth, Ti92::MaxHeight);
    const QByteArray bytes = fuzzBytes(data, size);
    const Result<DecodedImage> bitmap = ReadBitmapData(bytes, limit);
    FUZZ_CHECK(bitmap.ok() != bitmap->image.isNull());
    if (const std::optional<Raster> plain = ReadPlainBitmap(CoreBytes(bytes), CoreSize(limit))) {
        FUZZ_CHECK(bitmap.ok());
        FUZZ_CHECK(ImageOfRaster(*plain).convertToFormat(QImage::Format_RGB32)
                   == bitmap->image.convertToFormat(QImage::Format_RGB32));
    }
    FUZZ_CHECK(!CodecErrorText(bitmap.status).empty() || bitmap.ok());
    if (!bitmap.ok())
        return 0;

    FUZZ_CHECK(bitmap->image.width() <= limit.width() && bitmap->image.height() <= limit.height());
    PictureCanvas canvas;
    canvas.clear();
    canvas.setFitting(true);
    canvas.setBitmap(bitmap->image);
    canvas.setFitting(false);
    FUZZ_CHECK(!canvas.isTooLarge());
    FUZZ_CHECK(canvas.innerWidth() == bitmap->image.width());
    FUZZ_CHECK(canvas.innerHeight() == bitmap->image.height());
    return 0;
}
