/*
 * Converts between packed TI bitmaps and Mono rasters by giving the packed-bit routines the
 * raster's first line and stride, so that no canvas stands between.
 */
#include "picture/packedraster.h"

#include "codec/packedbits.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"

Result<Raster> DecodePackedTiRaster(ByteView file, const TiVariable &var, const TiPictureFields &fields)
{
    const Result<TiBitmapPlace> place = TiPictureBitmap(file, var, fields);
    Result<Raster> picture{place.status, {}};
    // A failed place leaves with its status already in picture; zero rows or columns leave with an
    // ok status and a null raster.
    if (!place.ok() || fields.rows == 0 || fields.cols == 0)
        return picture;
    picture.value = Raster::make(fields.cols, fields.rows, Raster::Format::Mono);
    if (picture->isNull()) {
        picture.status = {CodecError::OutOfMemory, SizeDetail(fields.cols, fields.rows)};
        return picture;
    }
    DecodePackedBitmap(file.subspan(std::size_t(place->at), std::size_t(place->size)), fields.rows, fields.cols,
                       picture->line(0), picture->stride);
    return picture;
}

Result<Bytes> EncodePackedTi92Raster(const Raster &mono, std::string_view varName, std::string_view folder,
                                     std::string_view comment, TiModel model)
{
    const int cols = mono.width;
    const int rows = mono.height;
    // Refused before a bitmap of any size is made.
    Bytes bitmap;
    if (cols <= Ti92::MaxFieldValue && rows <= Ti92::MaxFieldValue && !mono.isNull())
        EncodePackedBitmap(mono.line(0), mono.stride, rows, cols, bitmap);
    // A null raster, or one with a side past MaxFieldValue, comes here with an empty bitmap but
    // its own cols and rows, from which AssembleTi92File decides the result.
    return AssembleTi92File(bitmap, cols, rows, varName, folder, comment, model);
}
