#include "picture/raster.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"

#include <QImage>
#include <QtTest>

#include <cstring>

// The converter's plain rasters against what Qt does with the same pixels.

namespace {

// A picture with something in every pixel: a checkerboard with a line.
QImage sample(QImage::Format format, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 || x == 3 ? 0xFF000000 : 0xFFFFFFFF);
    if (format == QImage::Format_Mono)
        return image.convertToFormat(QImage::Format_Mono, QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return image.convertToFormat(format);
}

QImage argb(const Raster &raster)
{
    return ImageOfRaster(raster).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestRaster : public QObject
{
    Q_OBJECT

private slots:
    void scaledAsQtScales_data();
    void scaledAsQtScales();
    void topLeftAsQtCopies();
    void blackPixelsAreOpaquePureBlack();
    void shrunkKeepsBrightnessAndShape_data();
    void shrunkKeepsBrightnessAndShape();
    void refusesWhatItCannotHold();
};

void TestRaster::scaledAsQtScales_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("factor");
    for (int factor : {1, 2, 3, 7}) {
        QTest::addRow("mono x%d", factor) << int(QImage::Format_Mono) << factor;
        QTest::addRow("argb x%d", factor) << int(QImage::Format_ARGB32) << factor;
    }
}

void TestRaster::scaledAsQtScales()
{
    QFETCH(int, format);
    QFETCH(int, factor);
    const QImage image = sample(QImage::Format(format), 13, 5);
    const QImage expected = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(argb(ScaledBy(RasterOfImage(image), factor)), expected.convertToFormat(QImage::Format_ARGB32));
}

void TestRaster::topLeftAsQtCopies()
{
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_ARGB32}) {
        const QImage image = sample(format, 70, 9);
        const Raster part = TopLeft(RasterOfImage(image), 33, 20);
        QCOMPARE(QtSize(part.size()), QSize(33, 9));
        QCOMPARE(argb(part), image.copy(0, 0, 33, 9).convertToFormat(QImage::Format_ARGB32));
        if (format == QImage::Format_Mono) {
            // Nothing of the columns cut off stays behind the last one.
            for (int y = 0; y < part.height; ++y)
                QCOMPARE(part.line(y)[4] & 0x7F, 0);
        }
    }
}

void TestRaster::blackPixelsAreOpaquePureBlack()
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFF000000);   // black
    image.setPixel(1, 0, 0xFE000000);   // nearly opaque black: not black
    image.setPixel(2, 0, 0xFF010000);   // nearly black: not black
    image.setPixel(3, 0, 0x00000000);   // transparent
    const Raster black = BlackPixels(RasterOfImage(image));
    QCOMPARE(black.format, Raster::Format::Mono);
    QCOMPARE(black.black(0, 0), true);
    for (int x = 1; x < 4; ++x)
        QCOMPARE(black.black(x, 0), false);
    QVERIFY(!OnlyBlackAndWhite(RasterOfImage(image)));
    QVERIFY(OnlyBlackAndWhite(RasterOfImage(sample(QImage::Format_RGB32, 9, 4))));
}

void TestRaster::shrunkKeepsBrightnessAndShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("TI-92 into 128") << QSize(240, 128) << 128 << QSize(128, 68);
    QTest::newRow("tall into 64") << QSize(96, 200) << 64 << QSize(30, 64);
    QTest::newRow("a line into 16") << QSize(500, 1) << 16 << QSize(16, 1);
}

void TestRaster::shrunkKeepsBrightnessAndShape()
{
    QFETCH(QSize, size);
    QFETCH(int, box);
    QFETCH(QSize, fitted);
    QCOMPARE(QtSize(FittedSize(CoreSize(size), box)), fitted);
    QCOMPARE(QtSize(FittedSize(CoreSize(size), box)), size.scaled(box, box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // Dots on half the pixels are half the light: 188 in sRGB, not 128
    // (a little either way where a pixel covers part of a dot).
    QImage dots(size, QImage::Format_Mono);
    dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < dots.height(); ++y)
        for (int x = 0; x < dots.width(); ++x)
            dots.setPixel(x, y, (x + y) % 2);
    const Raster raster = RasterOfImage(dots);
    const std::vector<std::uint8_t> rgba = Rgba8Of(raster);
    const Raster shrunk = ShrunkToFit({rgba.data(), raster.width, raster.height, std::ptrdiff_t(raster.width) * 4}, box);
    QCOMPARE(QtSize(shrunk.size()), fitted);
    const QImage out = argb(shrunk);
    const QRgb middle = out.pixel(fitted.width() / 2, fitted.height() / 2);
    QCOMPARE(qAlpha(middle), 255);
    QVERIFY2(qAbs(qGray(middle) - 188) <= 8, qPrintable(QString::number(qGray(middle))));
}

void TestRaster::refusesWhatItCannotHold()
{
    QVERIFY(Raster::make(0, 5, Raster::Format::Mono).isNull());
    QVERIFY(Raster::make(5, -1, Raster::Format::Argb32).isNull());
    QVERIFY(Raster::make(1 << 20, 1 << 20, Raster::Format::Argb32).isNull());
    const Raster small = Raster::make(3, 3, Raster::Format::Mono);
    QVERIFY(ScaledBy(small, 1 << 30).isNull());
}

QTEST_GUILESS_MAIN(TestRaster)
#include "tst_raster.moc"
