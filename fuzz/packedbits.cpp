// The packed conversions against the canvas path on arbitrary input. As a
// file, the input is decoded by LoadTi92Picture onto the canvas and by the
// packed decoder, also from behind other bytes: the same outcome, pixel
// for pixel. Its bitmap bytes, read as packed rows or as a 1-bit image
// with padding bits left as they come, are encoded by EncodeTi92Picture
// from a canvas and by the packed encoders: the same bytes, the bitmap
// and the whole file.
//
// The high byte of the rows field, which the reader ignores, picks the
// stride of the rows, the image's bit order and its colour table.

#include "fuzzcheck.h"
#include "codec/packedbits.h"
#include "canvas/picturecanvas.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "picture/packedraster.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "codec/tifile.h"
#include "codec/ti92writer.h"

namespace {

QByteArray canvasFile(const PictureCanvas &canvas)
{
    NoProgress progress;
    const Result<Bytes> encoded = EncodeTi92Picture(canvas, progress, "fuzz", {}, {});
    FUZZ_CHECK(encoded.status.ok());
    return QtBytes(encoded.value);
}

QByteArray canvasBitmap(const PictureCanvas &canvas)
{
    return canvasFile(canvas).mid(Ti92::BitmapOffset, Ti92::bytesPerRow(canvas.innerWidth()) * canvas.innerHeight());
}

bool samePixels(const PictureCanvas &canvas, const Raster &mono)
{
    for (int y = 0; y < canvas.innerHeight(); ++y)
        for (int x = 0; x < canvas.innerWidth(); ++x)
            if ((canvas.pixelColour(x, y) == 0) != mono.black(x, y))
                return false;
    return true;
}

// The bitmap the converter writes for an image: its opaque pure black.
QByteArray packedBitmap(const Raster &mono)
{
    Bytes bitmap;
    if (!mono.isNull())
        EncodePackedBitmap(mono.line(0), mono.stride, mono.height, mono.width, bitmap);
    return QtBytes(bitmap);
}

// The same picture variable behind bytes of something else, as a group
// holds it: drawn and decoded from where it stands alike.
void compareAtAnOffset(const QByteArray &bytes)
{
    const int offset = bytes.isEmpty() ? 1 : 1 + uchar(bytes.back()) % 61;
    const QByteArray shifted = QByteArray(offset, '\0') + bytes;
    TiVariable var = FixedTiVariable(CoreBytes(bytes));
    var.dataOffset += offset;
    const TiPictureFields fields = ReadTiPictureFields(CoreBytes(shifted), var);
    PictureCanvas canvas;
    canvas.clear();
    const Result<std::string> drawn = DrawTiPicture(canvas, CoreBytes(shifted), var, fields);
    const Result<Raster> packed = DecodePackedTiRaster(CoreBytes(shifted), var, fields);
    FUZZ_CHECK(packed.status.error == drawn.status.error && packed.status.detail == drawn.status.detail);
    if (drawn.ok() && !packed->isNull())
        FUZZ_CHECK(samePixels(canvas, packed.value));
}

void compareDecoders(const QByteArray &bytes)
{
    PictureCanvas canvas;
    canvas.clear();
    const Result<std::string> loaded = LoadTi92Picture(canvas, CoreBytes(bytes));
    const TiVariable var = FixedTiVariable(CoreBytes(bytes));
    const TiPictureFields fields = ReadTiPictureFields(CoreBytes(bytes), var);
    const Result<Raster> packed = DecodePackedTiRaster(CoreBytes(bytes), var, fields);
    FUZZ_CHECK(packed.status.error == loaded.status.error);
    FUZZ_CHECK(packed.status.detail == loaded.status.detail);
    if (!loaded.ok())
        return;
    FUZZ_CHECK(fields.cols == canvas.innerWidth() && fields.rows == canvas.innerHeight());
    FUZZ_CHECK(packed->isNull() == canvas.image().isNull());
    if (packed->isNull())
        return;
    FUZZ_CHECK(packed->format == Raster::Format::Mono);
    FUZZ_CHECK(QtSize(packed->size()) == canvas.image().size());
    FUZZ_CHECK(samePixels(canvas, packed.value));
}

void compareEncoders(const QByteArray &bytes)
{
    if (bytes.size() <= Ti92::ColsOffset + 1)
        return;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int rows = data[Ti92::RowsOffset + 1];
    const int cols = data[Ti92::ColsOffset + 1];
    const uchar choice = data[Ti92::RowsOffset];
    const qsizetype stride = Ti92::bytesPerRow(cols) + choice % 4;

    // The rows from the bytes after the header, as far as there are any.
    QByteArray pixels(stride * rows, '\0');
    const QByteArray given = bytes.mid(Ti92::BitmapOffset, pixels.size());
    pixels.replace(0, given.size(), given);
    const auto *rowsAt = reinterpret_cast<const uchar *>(pixels.constData());

    PictureCanvas canvas;
    canvas.setOuterSize(cols + 2, rows + 2);
    canvas.clear();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (rowsAt[y * stride + x / 8] >> (7 - x % 8) & 1)
                canvas.plotBlack(x, y);
    const QByteArray expected = canvasBitmap(canvas);
    Bytes packed;
    FUZZ_CHECK(EncodePackedBitmap(rowsAt, stride, rows, cols, packed));
    FUZZ_CHECK(QtBytes(packed) == expected);
    const Result<Bytes> whole = AssembleTi92File(packed, cols, rows, "fuzz", {}, {});
    FUZZ_CHECK(whole.status.ok() && QtBytes(whole.value) == canvasFile(canvas));

    if (rows == 0 || cols == 0)
        return;
    static const QList<QRgb> tables[] = {
        {qRgb(255, 255, 255), qRgb(0, 0, 0)}, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {qRgb(0, 0, 0), qRgb(0, 0, 0)},       {qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {qRgba(0, 0, 0, 254), qRgb(0, 0, 0)},
    };
    const QImage::Format format = choice & 0x80 ? QImage::Format_MonoLSB : QImage::Format_Mono;
    QImage image(cols, rows, format);
    image.fill(0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(image.scanLine(y), rowsAt + y * stride, std::size_t(qMin(stride, image.bytesPerLine())));
    image.setColorTable(tables[(choice >> 2) % std::size(tables)]);
    PictureCanvas shown;
    shown.setBitmap(image);
    const Raster mono = BlackPixels(RasterOfImage(image));
    FUZZ_CHECK(packedBitmap(mono) == canvasBitmap(shown));
    const Result<Bytes> file = EncodePackedTi92Raster(mono, "fuzz", {}, {});
    FUZZ_CHECK(file.status.ok() && QtBytes(file.value) == canvasFile(shown));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    compareDecoders(bytes);
    compareAtAnOffset(bytes);
    compareEncoders(bytes);
    return 0;
}
