#include "canvas/packedimage.h"

#include "canvas/packedraster.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "codec/packedbits.h"
#include "codec/ti92format.h"

namespace {

// What the canvas samples as black once the image is drawn over white.
bool isPureBlack(QRgb colour)
{
    return qAlpha(colour) == 255 && (colour & 0x00FFFFFF) == 0;
}

} // namespace

Result<PackedPicture> DecodePackedTiPicture(const QByteArray &file, const TiVariable &var, const TiPictureFields &fields)
{
    const Result<Raster> raster = DecodePackedTiRaster(file, var, fields);
    return {raster.status, {fields.rows, fields.cols, ImageOfRaster(raster.value)}};
}

Result<PackedPicture> DecodePackedPicture(const QByteArray &file)
{
    const TiVariable var = FixedTiVariable(CoreBytes(file));
    return DecodePackedTiPicture(file, var, ReadTiPictureFields(CoreBytes(file), var));
}

QImage MonoBlackOnWhite(const QImage &image)
{
    const QList<QRgb> blackOnWhite{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    if (image.isNull())
        return {};
    const bool oneBit = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    QImage mono;
    if (oneBit && image.colorCount() >= 2) {
        // Which of the two colours is black decides what a set bit means.
        mono = image.convertToFormat(QImage::Format_Mono);
        const bool zeroBlack = isPureBlack(mono.color(0));
        const bool oneBlack = isPureBlack(mono.color(1));
        if (zeroBlack == oneBlack)
            mono.fill(oneBlack ? 1 : 0);
        else if (zeroBlack)
            mono.invertPixels();
    } else {
        const QImage flat = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32);
        mono = QImage(flat.size(), QImage::Format_Mono);
        if (flat.isNull() || mono.isNull())
            return {};
        mono.fill(0);
        for (int y = 0; y < flat.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
            uchar *out = mono.scanLine(y);
            for (int x = 0; x < flat.width(); ++x) {
                if (isPureBlack(line[x]))
                    out[x / 8] = uchar(out[x / 8] | 0x80 >> x % 8);
            }
        }
    }
    // Setting a table copies pixels still shared with the given image; the
    // pictures the converter hands over have this table already.
    if (mono.colorTable() != blackOnWhite)
        mono.setColorTable(blackOnWhite);
    return mono;
}

QByteArray EncodePackedPicture(const QImage &image)
{
    const QImage mono = MonoBlackOnWhite(image);
    Bytes bitmap;
    EncodePackedBitmap(mono.constBits(), mono.bytesPerLine(), mono.height(), mono.width(), bitmap);
    return QtBytes(bitmap);
}

Result<QByteArray> EncodePackedTi92File(const QImage &image, const QString &varName, const QString &folder,
                                      const QString &comment, TiModel model)
{
    return EncodePackedTi92Raster(BlackPixels(RasterOfImage(image)), varName, folder, comment, model);
}
