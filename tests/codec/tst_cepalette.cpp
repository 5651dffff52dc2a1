// The TI-84 Plus CE's colours: RGB565 as Qt shows it, the palette as the
// calculator has it, nearest colours against a table worked out apart,
// and dithering that keeps an area's brightness.
#include "cecolours.h"
#include "picture/cepalette.h"
#include "canvas/rasterimage.h"
#include "codec/ti8xfile.h"

#include <QTest>

#include <cmath>

namespace {

int widened5(int v) { return v << 3 | v >> 2; }
int widened6(int v) { return v << 2 | v >> 4; }

// Brightness as light: the luminance of linear sRGB, 0 to 1.
double luminance(QRgb colour)
{
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double meanLuminance(const QImage &image, int fromX, int toX)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            sum += luminance(image.pixel(x, y));
    return sum / (double(toX - fromX) * image.height());
}

QImage greyRamp(int width, int height)
{
    QImage ramp(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ramp.setPixel(x, y, qRgb(x * 255 / (width - 1), x * 255 / (width - 1), x * 255 / (width - 1)));
    return ramp;
}

QSet<int> indicesOf(const QImage &indexed)
{
    QSet<int> indices;
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indices.insert(indexed.pixelIndex(x, y));
    return indices;
}

QSet<int> opaqueIndices()
{
    QSet<int> all;
    for (int i = 1; i <= 15; ++i)
        all.insert(i);
    return all;
}

// The CE's colours of an image, as the viewer shows them.
QImage paletteImage(const QImage &image, CeMapping mapping)
{
    return ImageOfRaster(ToCePalette(RasterOfImage(image), mapping));
}

} // namespace

class TestCePalette : public QObject
{
    Q_OBJECT

private slots:
    void rgb565AsQtShowsIt();
    void rgb565RoundsToNearest();
    void paletteAsTheCalculatorHasIt();
    void nearestColour_data();
    void nearestColour();
    void ditherKeepsTheRampsBrightness();
    void ditherMixesWhatNoColourHas();
    void ditherLeavesPaletteColours();
    void transparentPixelsTakeNoError();
};

void TestCePalette::rgb565AsQtShowsIt()
{
    // Every value, widened as a Format_RGB16 image shows it, and back.
    QImage all(256, 256, QImage::Format_RGB16);
    for (int v = 0; v < 65536; ++v)
        reinterpret_cast<quint16 *>(all.scanLine(v / 256))[v % 256] = quint16(v);
    const QImage shown = all.convertToFormat(QImage::Format_RGB32);
    for (int v = 0; v < 65536; ++v) {
        const QRgb rgb = shown.pixel(v % 256, v / 256);
        QCOMPARE(RgbOf565(quint16(v)), rgb);
        QCOMPARE(Rgb565Of(rgb), quint16(v));
    }
}

void TestCePalette::rgb565RoundsToNearest()
{
    for (int c = 0; c < 256; ++c) {
        const int red = Rgb565Of(qRgb(c, 0, 0)) >> 11;
        const int green = Rgb565Of(qRgb(0, c, 0)) >> 5;
        for (int k = 0; k < 32; ++k)
            QVERIFY2(std::abs(widened5(k) - c) >= std::abs(widened5(red) - c), qPrintable(QString::number(c)));
        for (int k = 0; k < 64; ++k)
            QVERIFY2(std::abs(widened6(k) - c) >= std::abs(widened6(green) - c), qPrintable(QString::number(c)));
    }
}

void TestCePalette::paletteAsTheCalculatorHasIt()
{
    const QList<QRgb> table = QtCeColourTable();
    QCOMPARE(table.size(), 16);
    QCOMPARE(qAlpha(table.at(0)), 0);
    QCOMPARE(QString::fromLatin1(TiCePalette()[0].name), QStringLiteral("transparent"));
    for (const KnownCeColour &known : KnownCeColours) {
        QCOMPARE(QString::fromLatin1(TiCePalette()[known.index].name), QString::fromLatin1(known.name));
        QCOMPARE(unsigned(TiCePalette()[known.index].rgb565), known.rgb565);
        QCOMPARE(table.at(known.index), known.shown);
        // The stated source, rounded to the nearest RGB565.
        QCOMPARE(unsigned(Rgb565Of(known.source)), known.rgb565);
    }
}

void TestCePalette::nearestColour_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("index");
    // Each colour is its own nearest.
    for (const KnownCeColour &known : KnownCeColours)
        QTest::newRow(known.name) << known.shown << known.index;
    // Worked out apart in CIELAB (D65), each well nearer to its colour
    // than to the next nearest.
    QTest::newRow("almost red") << qRgb(250, 5, 5) << 2;
    QTest::newRow("pure green") << qRgb(0, 255, 0) << 5;
    QTest::newRow("pure orange") << qRgb(255, 128, 0) << 6;
    QTest::newRow("dark brown") << qRgb(150, 75, 0) << 7;
    QTest::newRow("deep navy") << qRgb(0, 0, 64) << 8;
    QTest::newRow("azure") << qRgb(0, 128, 255) << 9;
    QTest::newRow("olive yellow") << qRgb(200, 200, 0) << 10;
    QTest::newRow("near white") << qRgb(250, 250, 250) << 11;
    QTest::newRow("grey 220") << qRgb(220, 220, 220) << 12;
    QTest::newRow("grey 160") << qRgb(160, 160, 160) << 14;
    QTest::newRow("grey 128") << qRgb(128, 128, 128) << 14;
    QTest::newRow("grey 60") << qRgb(60, 60, 60) << 15;
    // Opacity: below half none; above it the colour over white.
    QTest::newRow("red at 127 of 255") << qRgba(255, 0, 0, 127) << 0;
    QTest::newRow("clear") << qRgba(0, 0, 0, 0) << 0;
    QTest::newRow("black at 128 of 255") << qRgba(0, 0, 0, 128) << 14;
}

void TestCePalette::nearestColour()
{
    QFETCH(QRgb, colour);
    QFETCH(int, index);
    QImage one(1, 1, QImage::Format_ARGB32);
    one.setPixel(0, 0, colour);
    for (const CeMapping mapping : {CeMapping::Nearest, CeMapping::Dither}) {
        const QImage mapped = paletteImage(one, mapping);
        QCOMPARE(mapped.format(), QImage::Format_Indexed8);
        QCOMPARE(mapped.colorTable(), QtCeColourTable());
        QCOMPARE(mapped.pixelIndex(0, 0), index);
    }
    if (qAlpha(colour) == 255)
        QCOMPARE(NearestCeColour(colour), index);
}

void TestCePalette::ditherKeepsTheRampsBrightness()
{
    const QImage ramp = greyRamp(256, 48);
    const QImage dithered = paletteImage(ramp, CeMapping::Dither);
    QCOMPARE(dithered.size(), ramp.size());
    QCOMPARE(dithered.colorTable(), QtCeColourTable());
    QVERIFY(indicesOf(dithered).subtract(opaqueIndices()).isEmpty());

    const double whole = meanLuminance(ramp, 0, ramp.width());
    QVERIFY2(std::abs(meanLuminance(dithered, 0, ramp.width()) - whole) < 0.01 * whole,
             qPrintable(QString::number(meanLuminance(dithered, 0, ramp.width()) / whole)));
    // Band by band too, within 2 % of white.
    for (int band = 0; band < ramp.width(); band += 32) {
        const double wanted = meanLuminance(ramp, band, band + 32);
        const double got = meanLuminance(dithered, band, band + 32);
        QVERIFY2(std::abs(got - wanted) < 0.02,
                 qPrintable(QStringLiteral("columns %1 to %2: %3 for %4").arg(band).arg(band + 31).arg(got).arg(wanted)));
    }
}

void TestCePalette::ditherMixesWhatNoColourHas()
{
    // Grey 128 lies between GRAY and DARKGRAY: the nearest is too bright by
    // far, the mixture as bright as the grey.
    QImage grey(64, 64, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const double wanted = luminance(qRgb(128, 128, 128));
    const QImage nearest = paletteImage(grey, CeMapping::Nearest);
    QCOMPARE(indicesOf(nearest), QSet<int>{14});
    QVERIFY(meanLuminance(nearest, 0, 64) - wanted > 0.03);
    const QImage dithered = paletteImage(grey, CeMapping::Dither);
    QVERIFY(indicesOf(dithered).size() >= 2);
    QVERIFY(indicesOf(dithered).subtract(opaqueIndices()).isEmpty());
    QVERIFY2(std::abs(meanLuminance(dithered, 0, 64) - wanted) < 0.005,
             qPrintable(QString::number(meanLuminance(dithered, 0, 64))));
}

void TestCePalette::ditherLeavesPaletteColours()
{
    QImage blocks(15 * 4, 4, QImage::Format_RGB32);
    for (const KnownCeColour &known : KnownCeColours)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                blocks.setPixel((known.index - 1) * 4 + x, y, known.shown);
    const QImage dithered = paletteImage(blocks, CeMapping::Dither);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < blocks.width(); ++x)
            QCOMPARE(dithered.pixelIndex(x, y), x / 4 + 1);
}

void TestCePalette::transparentPixelsTakeNoError()
{
    // A clear stripe down the middle of a grey: it stays clear, and the
    // grey on either side dithers as it would alone.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 40; ++y)
        for (int x = 18; x < 22; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    const QImage dithered = paletteImage(image, CeMapping::Dither);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int index = dithered.pixelIndex(x, y);
            QCOMPARE(index == 0, x >= 18 && x < 22);
        }
    }
    const double wanted = luminance(qRgb(128, 128, 128));
    QVERIFY(std::abs(meanLuminance(dithered, 0, 18) - wanted) < 0.01);
    QVERIFY(std::abs(meanLuminance(dithered, 22, 40) - wanted) < 0.01);
}

QTEST_GUILESS_MAIN(TestCePalette)
#include "tst_cepalette.moc"
