#include "canvas/packedimage.h"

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
    const Result<TiBitmapPlace> place = TiPictureBitmap(file, var, fields);
    Result<PackedPicture> picture{place.status, {fields.rows, fields.cols, {}}};
    if (!place.ok() || fields.rows == 0 || fields.cols == 0)
        return picture;
    QImage image(fields.cols, fields.rows, QImage::Format_Mono);
    if (image.isNull()) {
        picture.status = {CodecError::OutOfMemory, SizeDetail(fields.cols, fields.rows)};
        return picture;
    }
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    DecodePackedBitmap(QByteArrayView(file).sliced(place->at, place->size), fields.rows, fields.cols, image.bits(),
                       image.bytesPerLine());
    picture->image = image;
    return picture;
}

Result<PackedPicture> DecodePackedPicture(const QByteArray &file)
{
    const TiVariable var = FixedTiVariable(file);
    return DecodePackedTiPicture(file, var, ReadTiPictureFields(file, var));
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
    QByteArray bitmap;
    EncodePackedBitmap(mono.constBits(), mono.bytesPerLine(), mono.height(), mono.width(), bitmap);
    return bitmap;
}

Result<QByteArray> EncodePackedTi92File(const QImage &image, const QString &varName, const QString &folder,
                                      const QString &comment, TiModel model)
{
    const int cols = image.width();
    const int rows = image.height();
    // Refused before a bitmap of any size is made.
    if (cols > Ti92::MaxFieldValue || rows > Ti92::MaxFieldValue)
        return AssembleTi92File({}, cols, rows, varName, folder, comment, model);
    return AssembleTi92File(EncodePackedPicture(image), cols, rows, varName, folder, comment, model);
}
