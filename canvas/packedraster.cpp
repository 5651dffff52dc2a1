#include "canvas/packedraster.h"

#include "canvas/qtbridge.h"
#include "codec/packedbits.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"

Result<Raster> DecodePackedTiRaster(const QByteArray &file, const TiVariable &var, const TiPictureFields &fields)
{
    const Result<TiBitmapPlace> place = TiPictureBitmap(CoreBytes(file), var, fields);
    Result<Raster> picture{place.status, {}};
    if (!place.ok() || fields.rows == 0 || fields.cols == 0)
        return picture;
    picture.value = Raster::make(fields.cols, fields.rows, Raster::Format::Mono);
    if (picture->isNull()) {
        picture.status = {CodecError::OutOfMemory, SizeDetail(fields.cols, fields.rows)};
        return picture;
    }
    DecodePackedBitmap(CoreBytes(file).subspan(std::size_t(place->at), std::size_t(place->size)), fields.rows,
                       fields.cols, picture->line(0), picture->stride);
    return picture;
}

Raster MonoRasterOf(const TiPixels &pixels)
{
    if (TiLayoutRowOf(pixels.layout).colours != TiColours::BlackWhite || pixels.values.empty())
        return {};
    Raster raster = Raster::make(pixels.width, pixels.height, Raster::Format::Mono);
    for (int y = 0; y < raster.height; ++y) {
        uchar *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x) {
            if (pixels.at(x, y) & 1)
                line[x / 8] = uchar(line[x / 8] | 0x80 >> x % 8);
        }
    }
    return raster;
}

Result<QByteArray> EncodePackedTi92Raster(const Raster &mono, const QString &varName, const QString &folder,
                                        const QString &comment, TiModel model)
{
    const int cols = mono.width;
    const int rows = mono.height;
    // Refused before a bitmap of any size is made.
    Bytes bitmap;
    if (cols <= Ti92::MaxFieldValue && rows <= Ti92::MaxFieldValue && !mono.isNull())
        EncodePackedBitmap(mono.line(0), mono.stride, rows, cols, bitmap);
    const Result<Bytes> file = AssembleTi92File(bitmap, cols, rows, CoreText(varName), CoreText(folder),
                                                CoreText(comment), model);
    return {file.status, QtBytes(file.value)};
}
