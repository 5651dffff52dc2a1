#include "packedimage.h"

#include "packedbits.h"
#include "ti92format.h"

namespace {

// What the canvas samples as black once the image is drawn over white.
bool isPureBlack(QRgb colour)
{
    return qAlpha(colour) == 255 && (colour & 0x00FFFFFF) == 0;
}

QByteArray encodePixelByPixel(const QImage &image)
{
    const QImage flat = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                      : QImage::Format_RGB32);
    const int bpr = Ti92::bytesPerRow(flat.width());
    QByteArray bitmap(qsizetype(bpr) * flat.height(), '\0');
    for (int y = 0; y < flat.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
        char *out = bitmap.data() + qsizetype(y) * bpr;
        for (int x = 0; x < flat.width(); ++x) {
            if (isPureBlack(line[x]))
                out[x / 8] = char(out[x / 8] | 0x80 >> x % 8);
        }
    }
    return bitmap;
}

} // namespace

PackedPicture DecodePackedPicture(QByteArrayView file)
{
    const Ti92BitmapView view = Ti92BitmapOf(file);
    PackedPicture picture{view.status, view.rows, view.cols, {}};
    if (!view.ok() || view.rows == 0 || view.cols == 0)
        return picture;
    QImage image(view.cols, view.rows, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    DecodePackedBitmap(view.bitmap, view.rows, view.cols, image.bits(), image.bytesPerLine());
    picture.image = image;
    return picture;
}

QByteArray EncodePackedPicture(const QImage &image)
{
    const bool oneBit = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    if (!oneBit || image.colorCount() < 2)
        return encodePixelByPixel(image);

    // Which of the two colours is black decides what a set bit means.
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    const bool zeroBlack = isPureBlack(mono.color(0));
    const bool oneBlack = isPureBlack(mono.color(1));
    if (zeroBlack == oneBlack)
        mono.fill(oneBlack ? 1 : 0);
    else if (zeroBlack)
        mono.invertPixels();
    QByteArray bitmap;
    EncodePackedBitmap(mono.constBits(), mono.bytesPerLine(), mono.height(), mono.width(), bitmap);
    return bitmap;
}
