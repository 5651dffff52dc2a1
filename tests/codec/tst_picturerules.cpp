// The picture rules shared by the converter and the viewer: each dither
// method keeps a grey ramp's lightness (or its light, in linear light) and
// stays within black and white or the CE's palette, greys stay grey on the
// palette, the methods differ, error diffusion leans no way on a flat
// grey, binary search lowers the error the eye sees, the default tells
// line art, screenshots, documents and photographs apart, and pictures
// are placed, scaled and toned as the options say.
#include "imagemaker.h"
#include "picture/cepalette.h"
#include "testpictures.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <random>

Q_DECLARE_METATYPE(DitherMethod)
Q_DECLARE_METATYPE(DitherSpace)
Q_DECLARE_METATYPE(PictureShape)
Q_DECLARE_METATYPE(Placement)

namespace {

double linearOf(int channel)
{
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Brightness as light: the luminance of linear sRGB, 0 to 1.
double luminance(QRgb colour)
{
    return 0.2126 * linearOf(qRed(colour)) + 0.7152 * linearOf(qGreen(colour)) + 0.0722 * linearOf(qBlue(colour));
}

double meanLuminance(const QImage &image, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += luminance(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

// CIE L* of a luminance, from 0 to 1 (L* / 100), worked out apart.
double lightnessOf(double y)
{
    return y > 216.0 / 24389 ? (116 * std::cbrt(y) - 16) / 100 : y * 24389.0 / 27 / 100;
}

// The mean lightness, as the eye weighs resolved dots: each pixel by its L*.
double meanLightness(const QImage &image, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += lightnessOf(luminance(image.pixel(x, y)));
    return sum / (double(area.width()) * area.height());
}

double whiteShare(const QImage &image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    return double(n) / (double(area.width()) * area.height());
}

// Grey from black to white along the rows, even steps of encoded value.
QImage greyRamp(int width, int height)
{
    QImage ramp(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = x * 255 / (width - 1);
            ramp.setPixel(x, y, qRgb(v, v, v));
        }
    return ramp;
}

QImage flat(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Lines and circles, anti-aliased, black on white, as a drawing program
// exports them.
QImage lineDrawing(int width, int height)
{
    QImage image = flat(width, height, qRgb(255, 255, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    for (int i = 0; i < 8; ++i)
        painter.drawLine(QPointF(10 + i * 37.3, 5), QPointF(40 + i * 31.7, height - 5));
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), width / 4.0, height / 3.0);
    for (int i = 0; i < 12; ++i)
        painter.drawRect(QRectF(20 + i * 9, 20, 6, 10));
    return image;
}

ImagePicture dithered(const QImage &image, TargetColours colours, DitherMethod method,
                           DitherSpace space = DitherSpace::Lightness)
{
    PictureOptions options;
    options.rule = PictureRule::Dither;
    options.method = method;
    options.space = space;
    return ImageMaker(image).make({image.size(), false, colours}, options);
}

bool blackAndWhiteOnly(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0) && image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

int differing(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

} // namespace

class TestPictureRules : public QObject
{
    Q_OBJECT

private slots:
    void methodsKeepTheRampsLight_data();
    void methodsKeepTheRampsLight();
    void flatGreysByLightness_data();
    void flatGreysByLightness();
    void binarySearchLowersTheSeenError();
    void greysStayGreyOnThePalette();
    void paletteColoursAreKept();
    void backgroundFillsTransparency();
    void bytesOfLinearLight();
    void methodsDiffer();
    void serpentineLeansNoWay();
    void orderedRepeatsItsTile();
    void defaultRuleByThePicture_data();
    void defaultRuleByThePicture();
    void otsuSplitsTwoTones();
    void screenshotsByLightness();
    void documentsKeepTheirText();
    void explicitRulesWinOverADocument();
    void lineArtKeepsItsEdges_data();
    void lineArtKeepsItsEdges();
    void placement_data();
    void placement();
    void letterboxAndBackground();
    void scalingAveragesLight();
    void tone();
};

void TestPictureRules::methodsKeepTheRampsLight_data()
{
    QTest::addColumn<TargetColours>("colours");
    QTest::addColumn<DitherMethod>("method");
    QTest::addColumn<DitherSpace>("space");
    QTest::addColumn<double>("band");    // the most a band of 32 columns may be off, in L* / 100 or luminance
    QTest::addColumn<double>("whole");   // the most the whole ramp may be off

    const auto add = [](const char *name, TargetColours colours, DitherMethod method, DitherSpace space, double band,
                        double whole) { QTest::newRow(name) << colours << method << space << band << whole; };
    const TargetColours bw = TargetColours::BlackWhite;
    const TargetColours ce = TargetColours::Palette;
    add("Floyd-Steinberg", bw, DitherMethod::FloydSteinberg, DitherSpace::Lightness, 0.02, 0.005);
    add("binary search", bw, DitherMethod::BinarySearch, DitherSpace::Lightness, 0.02, 0.005);
    // Atkinson passes on only three quarters of each error: the darkest
    // and lightest bands go all black and all white, by design.
    add("Atkinson", bw, DitherMethod::Atkinson, DitherSpace::Lightness, 0.1, 0.03);
    add("ordered", bw, DitherMethod::Ordered, DitherSpace::Lightness, 0.02, 0.01);
    // In linear light, the ramp's light is kept instead.
    add("Floyd-Steinberg, linear", bw, DitherMethod::FloydSteinberg, DitherSpace::Linear, 0.02, 0.005);
    add("binary search, linear", bw, DitherMethod::BinarySearch, DitherSpace::Linear, 0.02, 0.005);
    add("Atkinson, linear", bw, DitherMethod::Atkinson, DitherSpace::Linear, 0.1, 0.03);
    add("ordered, linear", bw, DitherMethod::Ordered, DitherSpace::Linear, 0.02, 0.01);
    add("CE, Floyd-Steinberg", ce, DitherMethod::FloydSteinberg, DitherSpace::Lightness, 0.02, 0.005);
    add("CE, Atkinson", ce, DitherMethod::Atkinson, DitherSpace::Lightness, 0.03, 0.01);
    add("CE, ordered", ce, DitherMethod::Ordered, DitherSpace::Lightness, 0.04, 0.02);
    add("CE, Floyd-Steinberg, linear", ce, DitherMethod::FloydSteinberg, DitherSpace::Linear, 0.02, 0.005);
    add("CE, ordered, linear", ce, DitherMethod::Ordered, DitherSpace::Linear, 0.04, 0.02);
    // No dithering keeps nothing of the tone, only the palette.
    add("none", bw, DitherMethod::None, DitherSpace::Lightness, 1.0, 1.0);
    add("CE, none", ce, DitherMethod::None, DitherSpace::Lightness, 1.0, 1.0);
}

// The mean of the ramp, whole and band by band, in the space the
// dithering works in (lightness by default, light in linear light); no
// pixel but black and white, or the palette's opaque colours.
void TestPictureRules::methodsKeepTheRampsLight()
{
    QFETCH(TargetColours, colours);
    QFETCH(DitherMethod, method);
    QFETCH(DitherSpace, space);
    QFETCH(double, band);
    QFETCH(double, whole);

    const QImage ramp = greyRamp(256, 64);
    const QImage out = dithered(ramp, colours, method, space).image;
    QCOMPARE(out.size(), ramp.size());
    if (colours == TargetColours::BlackWhite) {
        QVERIFY(blackAndWhiteOnly(out));
    } else {
        QCOMPARE(out.format(), QImage::Format_Indexed8);
        QCOMPARE(out.colorTable(), QtCeColourTable());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QVERIFY(out.pixelIndex(x, y) >= 1 && out.pixelIndex(x, y) <= 15);
    }
    const auto mean = space == DitherSpace::Linear ? meanLuminance : meanLightness;
    const double wanted = mean(ramp, ramp.rect());
    const double got = mean(out, out.rect());
    QVERIFY2(std::abs(got - wanted) <= whole, qPrintable(QStringLiteral("%1 for %2").arg(got).arg(wanted)));
    for (int x = 0; x < ramp.width(); x += 32) {
        const QRect area(x, 0, 32, ramp.height());
        const double w = mean(ramp, area);
        const double g = mean(out, area);
        QVERIFY2(std::abs(g - w) <= band, qPrintable(QStringLiteral("columns %1..: %2 for %3").arg(x).arg(g).arg(w)));
    }
}

void TestPictureRules::flatGreysByLightness_data()
{
    QTest::addColumn<int>("grey");
    QTest::addColumn<DitherMethod>("method");
    QTest::addColumn<DitherSpace>("space");
    QTest::addColumn<double>("white");   // the share of white dots

    // Resolved dots are weighed by lightness: a middle grey (L* 50,
    // sRGB 119) is half white; in linear light it is its light, 18 %.
    for (const DitherMethod method : {DitherMethod::FloydSteinberg, DitherMethod::BinarySearch}) {
        const char *name = DitherMethodName(method);
        QTest::addRow("L* 50, %s", name) << 119 << method << DitherSpace::Lightness << 0.50;
        QTest::addRow("L* 25, %s", name) << 59 << method << DitherSpace::Lightness << 0.25;
        QTest::addRow("L* 80, %s", name) << 198 << method << DitherSpace::Lightness << 0.80;
        QTest::addRow("L* 50 in linear light, %s", name) << 119 << method << DitherSpace::Linear << 0.184;
    }
}

// A flat grey comes out with the share of white its space says, all over:
// its top rows as well as the rest.
void TestPictureRules::flatGreysByLightness()
{
    QFETCH(int, grey);
    QFETCH(DitherMethod, method);
    QFETCH(DitherSpace, space);
    QFETCH(double, white);

    const QImage out = dithered(flat(120, 80, qRgb(grey, grey, grey)), TargetColours::BlackWhite, method, space).image;
    QVERIFY(blackAndWhiteOnly(out));
    QVERIFY2(std::abs(whiteShare(out, out.rect()) - white) < 0.01, qPrintable(QString::number(whiteShare(out, out.rect()))));
    for (int y = 0; y < out.height(); y += 20) {
        const double band = whiteShare(out, QRect(0, y, out.width(), 20));
        QVERIFY2(std::abs(band - white) < 0.04, qPrintable(QStringLiteral("rows %1..: %2").arg(y).arg(band)));
    }
}

void TestPictureRules::methodsDiffer()
{
    const QImage picture = TestPhotograph(160, 100);
    for (const TargetColours colours : {TargetColours::BlackWhite, TargetColours::Palette}) {
        const QImage fs = dithered(picture, colours, DitherMethod::FloydSteinberg).image;
        for (const DitherMethod other : {DitherMethod::Atkinson, DitherMethod::Ordered}) {
            const int n = differing(fs, dithered(picture, colours, other).image);
            QVERIFY2(n > picture.width() * picture.height() / 10, qPrintable(QString::number(n)));
        }
    }
}

// Scanned always left to right, Floyd-Steinberg drags its dots to one
// side: on a flat grey, a black dot has another down and to one side
// far more often than down and to the other. Serpentine rows make both
// alike.
void TestPictureRules::serpentineLeansNoWay()
{
    for (const int grey : {90, 160, 200}) {
        const QImage out = dithered(flat(200, 200, qRgb(grey, grey, grey)), TargetColours::BlackWhite,
                                    DitherMethod::FloydSteinberg).image;
        int left = 0;
        int right = 0;
        for (int y = 0; y + 1 < out.height(); ++y)
            for (int x = 1; x + 1 < out.width(); ++x) {
                if (out.pixel(x, y) != qRgb(0, 0, 0))
                    continue;
                left += out.pixel(x - 1, y + 1) == qRgb(0, 0, 0) ? 1 : 0;
                right += out.pixel(x + 1, y + 1) == qRgb(0, 0, 0) ? 1 : 0;
            }
        QVERIFY2(std::abs(left - right) <= (left + right) / 20,
                 qPrintable(QStringLiteral("grey %1: %2 down-left, %3 down-right").arg(grey).arg(left).arg(right)));
    }
}

void TestPictureRules::orderedRepeatsItsTile()
{
    const QImage out = dithered(flat(64, 32, qRgb(150, 150, 150)), TargetColours::BlackWhite, DitherMethod::Ordered).image;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            QCOMPARE(out.pixel(x, y), out.pixel(x % 8, y % 8));
    QVERIFY(differing(out, flat(64, 32, qRgb(0, 0, 0))) > 0 && differing(out, flat(64, 32, qRgb(255, 255, 255))) > 0);
}

void TestPictureRules::defaultRuleByThePicture_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("photograph");
    QTest::addColumn<int>("lowest");    // the threshold's range
    QTest::addColumn<int>("highest");

    QTest::newRow("line drawing") << lineDrawing(400, 300) << false << 60 << 200;
    QImage logo = flat(300, 200, qRgb(250, 250, 250));
    QPainter(&logo).fillRect(40, 40, 120, 80, qRgb(20, 60, 160));
    QPainter(&logo).fillRect(180, 60, 80, 100, qRgb(230, 200, 30));
    QTest::newRow("logo of three flat colours") << logo << false << 80 << 200;
    // A screenshot saved as a JPEG: flat tones with a little noise.
    QImage noisy = lineDrawing(300, 200);
    std::mt19937 random(3);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            const int g = std::clamp(qGray(noisy.pixel(x, y)) + int(random() % 5) - 2, 0, 255);
            noisy.setPixel(x, y, qRgb(g, g, g));
        }
    QTest::newRow("line drawing with noise") << noisy << false << 60 << 200;
    QTest::newRow("one flat grey") << flat(50, 50, qRgb(150, 150, 150)) << false << 128 << 128;
    QTest::newRow("photograph") << TestPhotograph(320, 240) << true << 0 << 255;
    QTest::newRow("grey ramp") << greyRamp(256, 50) << true << 0 << 255;
}

void TestPictureRules::defaultRuleByThePicture()
{
    QFETCH(QImage, picture);
    QFETCH(bool, photograph);
    QFETCH(int, lowest);
    QFETCH(int, highest);

    const ImageMaker maker(picture);
    QVERIFY2(maker.look().photograph == photograph, qPrintable(QString::number(maker.look().continuous)));
    const ImagePicture made = maker.make({QSize(239, 103), false, TargetColours::BlackWhite}, PictureOptions());
    QVERIFY(made.chosen);
    QCOMPARE(made.photograph, photograph);
    QCOMPARE(made.rule, photograph ? PictureRule::Dither : PictureRule::Threshold);
    QVERIFY2(made.threshold >= lowest && made.threshold <= highest, qPrintable(QString::number(made.threshold)));
    QVERIFY(blackAndWhiteOnly(made.image));
}

void TestPictureRules::otsuSplitsTwoTones()
{
    std::array<std::uint64_t, 256> histogram{};
    histogram[20] = 100;
    histogram[220] = 5000;
    QCOMPARE(OtsuThreshold(histogram, 128), 121);
    histogram[60] = 2000;   // a third tone, nearer the dark one
    QVERIFY(OtsuThreshold(histogram, 128) > 60 && OtsuThreshold(histogram, 128) <= 220);
    QCOMPARE(OtsuThreshold(std::array<std::uint64_t, 256>{}, 77), 77);
}

void TestPictureRules::lineArtKeepsItsEdges_data()
{
    QTest::addColumn<QRect>("block");
    QTest::addColumn<QSize>("size");
    // Edges between result pixels' borders, where a few source rows or
    // columns fall into the result pixel beyond the edge.
    QTest::newRow("inside, 84x63") << QRect(430, 60, 130, 160) << QSize(84, 63);
    QTest::newRow("inside, 137x103") << QRect(83, 57, 301, 203) << QSize(137, 103);
    QTest::newRow("meeting the top and left, 84x63") << QRect(0, 0, 290, 203) << QSize(84, 63);
    QTest::newRow("meeting the bottom and right, 137x103") << QRect(341, 279, 299, 201) << QSize(137, 103);
}

// A flat block, scaled down by the default rule, comes out a block: no
// pixel of the rows or columns it covers less than half of passes for a
// thin line, not even along an edge of equal shares or at the border.
void TestPictureRules::lineArtKeepsItsEdges()
{
    QFETCH(QRect, block);
    QFETCH(QSize, size);

    QImage picture = flat(640, 480, qRgb(250, 248, 240));
    QPainter(&picture).fillRect(block, qRgb(20, 50, 140));
    PictureOptions options;
    options.scaled = true;
    options.shape = PictureShape::Stretch;
    const QImage made = ImageMaker(picture).make({size, false, TargetColours::BlackWhite}, options).image;
    QCOMPARE(made.size(), size);
    // How much of result pixel i the block covers along an axis.
    const auto covered = [](int i, int from, int to, double scale) {
        return std::clamp(std::min(to * scale, i + 1.0) - std::max(from * scale, double(i)), 0.0, 1.0);
    };
    const double sx = size.width() / 640.0, sy = size.height() / 480.0;
    int black = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double across = covered(x, block.left(), block.left() + block.width(), sx);
            const double down = covered(y, block.top(), block.top() + block.height(), sy);
            const bool isBlack = made.pixel(x, y) == qRgb(0, 0, 0);
            black += isBlack ? 1 : 0;
            // Inside, black; in a column or row it covers less than half of, white.
            if (across == 1 && down == 1)
                QVERIFY2(isBlack, qPrintable(QStringLiteral("(%1, %2) inside").arg(x).arg(y)));
            if (across < 0.5 || down < 0.5)
                QVERIFY2(!isBlack, qPrintable(QStringLiteral("(%1, %2) outside").arg(x).arg(y)));
        }
    QVERIFY(black > 0);
}

void TestPictureRules::placement_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<PictureShape>("shape");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QRect>("canvas");   // the result's size, and where the picture is in it
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRectF>("shown");   // the part of the source shown

    const auto add = [](const char *name, QSize source, QSize box, bool scaled, PictureShape shape, bool fixed,
                        QSize canvas, QRect picture, QRectF shown) {
        QTest::newRow(name) << source << box << scaled << shape << fixed << QRect(QPoint(), canvas) << picture << shown;
    };
    // A free size takes the picture's own; a fixed one centres it.
    add("small, free", {50, 20}, {239, 103}, false, PictureShape::Fit, false, {50, 20}, {0, 0, 50, 20}, {0, 0, 50, 20});
    add("small, fixed", {50, 20}, {96, 63}, false, PictureShape::Fit, true, {96, 63}, {23, 21, 50, 20}, {0, 0, 50, 20});
    add("fit, free", {640, 480}, {239, 103}, true, PictureShape::Fit, false, {137, 103}, {0, 0, 137, 103},
        {0, 0, 640, 480});
    add("fit, fixed", {640, 480}, {133, 83}, true, PictureShape::Fit, true, {133, 83}, {11, 0, 111, 83},
        {0, 0, 640, 480});
    add("fit, a small one stays", {50, 20}, {239, 103}, true, PictureShape::Fit, false, {50, 20}, {0, 0, 50, 20},
        {0, 0, 50, 20});
    // Cover crops the overflow evenly: 640 x 480 at 239/640 shows 275.8 rows.
    add("cover, free", {640, 480}, {239, 103}, true, PictureShape::Cover, false, {239, 103}, {0, 0, 239, 103},
        {0, (480 - 640.0 * 103 / 239) / 2, 640, 640.0 * 103 / 239});
    add("cover, fixed, tall", {100, 400}, {96, 63}, true, PictureShape::Cover, true, {96, 63}, {0, 0, 96, 63},
        {0, (400 - 100.0 * 63 / 96) / 2, 100, 100.0 * 63 / 96});
    add("cover, scaled up", {40, 10}, {96, 63}, true, PictureShape::Cover, true, {96, 63}, {0, 0, 96, 63},
        {(40 - 10.0 * 96 / 63) / 2, 0, 10.0 * 96 / 63, 10});
    add("stretch", {640, 480}, {159, 77}, true, PictureShape::Stretch, false, {159, 77}, {0, 0, 159, 77},
        {0, 0, 640, 480});
}

void TestPictureRules::placement()
{
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(bool, scaled);
    QFETCH(PictureShape, shape);
    QFETCH(bool, fixed);
    QFETCH(QRect, canvas);
    QFETCH(QRect, picture);
    QFETCH(QRectF, shown);

    const Placement p = PlacePicture(source.width(), source.height(), box.width(), box.height(), scaled, shape, fixed);
    QCOMPARE(QSize(p.canvasWidth, p.canvasHeight), canvas.size());
    QCOMPARE(QRect(p.x, p.y, p.width, p.height), picture);
    QVERIFY(std::abs(p.source.x - shown.x()) < 1e-9 && std::abs(p.source.y - shown.y()) < 1e-9);
    QVERIFY(std::abs(p.source.width - shown.width()) < 1e-9 && std::abs(p.source.height - shown.height()) < 1e-9);
}

// The letterbox takes the background, the picture its centre, for black
// and white and the CE's palette alike.
void TestPictureRules::letterboxAndBackground()
{
    const QImage grey = flat(20, 10, qRgb(0, 0, 0));
    for (const bool black : {false, true}) {
        PictureOptions options;
        options.blackBackground = black;
        const QImage out = ImageMaker(grey).make({QSize(40, 30), true, TargetColours::BlackWhite}, options).image;
        QCOMPARE(out.size(), QSize(40, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = QRect(10, 10, 20, 10).contains(x, y);
                QCOMPARE(out.pixel(x, y), inside || black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    }
    const QImage red = flat(20, 10, qRgb(255, 0, 0));
    PictureOptions options;
    QImage out = ImageMaker(red).make({QSize(40, 30), true, TargetColours::Palette}, options).image;
    QCOMPARE(out.pixelIndex(0, 0), 0);
    QCOMPARE(out.pixelIndex(20, 15), NearestCeColour(qRgb(255, 0, 0)));
    options.blackBackground = true;
    out = ImageMaker(red).make({QSize(40, 30), true, TargetColours::Palette}, options).image;
    QCOMPARE(out.pixelIndex(0, 0), NearestCeColour(qRgb(0, 0, 0)));
}

// Black and white pixels averaged as light: a fine checkerboard halved is
// the grey that looks as bright, 188, not 128; and the centre of a picture
// is what cover keeps.
void TestPictureRules::scalingAveragesLight()
{
    QImage board(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    PictureOptions options;
    options.scaled = true;
    const QImage half = ImageMaker(board).make({QSize(32, 32), false, TargetColours::FullColour}, options).image;
    QCOMPARE(half.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QVERIFY2(std::abs(qGray(half.pixel(x, y)) - 188) <= 1, qPrintable(QString::number(qGray(half.pixel(x, y)))));

    QImage bands = flat(300, 100, qRgb(255, 0, 0));
    QPainter(&bands).fillRect(100, 0, 100, 100, qRgb(0, 0, 255));
    options.shape = PictureShape::Cover;
    const QImage covered = ImageMaker(bands).make({QSize(50, 50), false, TargetColours::FullColour}, options).image;
    QCOMPARE(covered.size(), QSize(50, 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            QCOMPARE(covered.pixel(x, y), qRgb(0, 0, 255));
}

void TestPictureRules::tone()
{
    QCOMPARE(Toned(0.3F, Tone()), 0.3F);
    QCOMPARE(Toned(0.3F, Tone{0, 0, 1.0, true}), 0.7F);
    QVERIFY(Toned(0.3F, Tone{40, 0, 1.0, false}) > 0.45F);
    QVERIFY(Toned(0.3F, Tone{-40, 0, 1.0, false}) < 0.15F);
    QCOMPARE(Toned(0.1F, Tone{0, -100, 1.0, false}), 0.5F);
    QVERIFY(Toned(0.45F, Tone{0, 100, 1.0, false}) == 0.0F && Toned(0.55F, Tone{0, 100, 1.0, false}) == 1.0F);
    QVERIFY(std::abs(Toned(0.25F, Tone{0, 0, 2.0, false}) - 0.5F) < 1e-6F);

    // Applied before the rule: inverted, a dark picture dithers light.
    PictureOptions options;
    options.rule = PictureRule::Dither;
    options.tone.invert = true;
    const QImage out = ImageMaker(flat(40, 40, qRgb(40, 40, 40))).make({QSize(40, 40), false, TargetColours::BlackWhite},
                                                                       options).image;
    QVERIFY(meanLuminance(out, out.rect()) > 0.6);
}

// The error the eye sees (the difference blurred by a Gaussian) is lower
// after the search than from Floyd-Steinberg, where it starts, and the
// tone stays.
void TestPictureRules::binarySearchLowersTheSeenError()
{
    const QImage picture = TestPhotograph(160, 100);
    std::vector<float> values;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            values.push_back(float(lightnessOf(luminance(picture.pixel(x, y)))));
    const int w = picture.width(), h = picture.height();
    const auto seen = [&](const std::vector<std::uint8_t> &dots) {
        double energy = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double e = 0;
                for (int v = std::max(y - 3, 0); v <= std::min(y + 3, h - 1); ++v)
                    for (int u = std::max(x - 3, 0); u <= std::min(x + 3, w - 1); ++u) {
                        const std::size_t at = std::size_t(v * w + u);
                        e += std::exp(-((u - x) * (u - x) + (v - y) * (v - y)) / 2.0) * (dots[at] - values[at]);
                    }
                energy += e * e;
            }
        return energy;
    };
    const std::vector<std::uint8_t> start = DitherTwoTone(values, w, h, DitherMethod::FloydSteinberg);
    const std::vector<std::uint8_t> searched = RefinedBySearch(values, w, h, start);
    QCOMPARE(searched, DitherTwoTone(values, w, h, DitherMethod::BinarySearch));
    QVERIFY2(seen(searched) < 0.8 * seen(start), qPrintable(QStringLiteral("%1 from %2").arg(seen(searched)).arg(seen(start))));
    double wanted = 0, got = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        wanted += values[i];
        got += searched[i];
    }
    QVERIFY2(std::abs(got - wanted) / double(values.size()) < 0.005, qPrintable(QString::number((got - wanted) / values.size())));
    // Nothing to find in a picture already black and white.
    std::vector<float> twoTone(values.size());
    std::vector<std::uint8_t> dots(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        twoTone[i] = dots[i] = values[i] > 0.5F ? 1 : 0;
    QCOMPARE(RefinedBySearch(twoTone, w, h, dots), dots);
}

// A grey ramp onto the CE's palette, by each diffusing method in
// lightness: only its greys, black and white, never a colour.
void TestPictureRules::greysStayGreyOnThePalette()
{
    const QSet<int> greys{3, 11, 12, 13, 14, 15};
    for (const DitherMethod method : {DitherMethod::FloydSteinberg, DitherMethod::Atkinson, DitherMethod::Ordered}) {
        const QImage out = dithered(greyRamp(256, 64), TargetColours::Palette, method).image;
        int coloured = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                coloured += greys.contains(out.pixelIndex(x, y)) ? 0 : 1;
        QVERIFY2(coloured == 0, qPrintable(QStringLiteral("%1: %2 coloured").arg(DitherMethodName(method)).arg(coloured)));
    }
    // The default, on a photograph's neutral shades.
    QImage neutral = TestPhotograph(200, 120);
    for (int y = 0; y < neutral.height(); ++y)
        for (int x = 0; x < neutral.width(); ++x)
            neutral.setPixel(x, y, qRgb(qGray(neutral.pixel(x, y)), qGray(neutral.pixel(x, y)), qGray(neutral.pixel(x, y))));
    const ImagePicture made = ImageMaker(neutral).make({neutral.size(), false, TargetColours::Palette}, PictureOptions());
    QVERIFY(made.photograph);
    for (int y = 0; y < made.image.height(); ++y)
        for (int x = 0; x < made.image.width(); ++x)
            QVERIFY2(greys.contains(made.image.pixelIndex(x, y)), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

// A picture in the palette's own colours (as a calculator exports it),
// even one of many small specks: each pixel keeps its colour, transparent
// ones stay transparent; one colour off by more than RGB565's rounding is
// a picture to dither again.
void TestPictureRules::paletteColoursAreKept()
{
    const QList<QRgb> table = QtCeColourTable();
    // Specks of the palette's colours as a calculator exports them, their
    // colours as RGB565 rounds them back and a corner transparent: green,
    // grey, light blue and magenta lie so near in lightness that the
    // picture passes for continuous tone.
    constexpr int Specks[] = {4, 5, 9, 14};
    QImage own(133, 83, QImage::Format_ARGB32);
    std::mt19937 random(5);
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb c = table.at(Specks[random() % std::size(Specks)]);
            own.setPixel(x, y, x < 10 && y < 10 ? qRgba(0, 0, 0, 0)
                                                : qRgb(std::min(qRed(c) + int(random() % 3), 255), qGreen(c),
                                                       std::max(qBlue(c) - int(random() % 3), 0)));
        }
    QVERIFY(ImageMaker(own).look().photograph);
    const ImagePicture made = ImageMaker(own).make({own.size(), false, TargetColours::Palette}, PictureOptions());
    QVERIFY(made.chosen && !made.photograph);
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb c = own.pixel(x, y);
            const int index = made.image.pixelIndex(x, y);
            if (qAlpha(c) == 0)
                QCOMPARE(index, 0);
            else
                QCOMPARE(Rgb565Of(table.at(index)), Rgb565Of(c));
        }
    QImage off = own;
    off.setPixel(40, 40, qRgb(100, 40, 200));
    QVERIFY(ImageMaker(off).make({off.size(), false, TargetColours::Palette}, PictureOptions()).photograph);
}

// Transparent pixels show the background asked for, in black and white
// and on the palette; unasked, white and transparent.
void TestPictureRules::backgroundFillsTransparency()
{
    QImage clear(30, 20, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    for (int x = 10; x < 20; ++x)
        for (int y = 5; y < 15; ++y)
            clear.setPixel(x, y, qRgb(255, 0, 0));
    for (const std::optional<bool> black : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        PictureOptions options;
        options.blackBackground = black;
        const QImage palette = ImageMaker(clear).make({clear.size(), false, TargetColours::Palette}, options).image;
        QCOMPARE(palette.pixelIndex(0, 0), !black ? 0 : NearestCeColour(*black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)));
        QCOMPARE(palette.pixelIndex(15, 10), NearestCeColour(qRgb(255, 0, 0)));
        for (const PictureRule rule : {PictureRule::Auto, PictureRule::Dither, PictureRule::Threshold}) {
            options.rule = rule;
            const QImage bw = ImageMaker(clear).make({clear.size(), false, TargetColours::BlackWhite}, options).image;
            QCOMPARE(bw.pixel(0, 0), black.value_or(false) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            options.rule = PictureRule::Auto;
        }
        const QImage colour = ImageMaker(clear).make({clear.size(), false, TargetColours::FullColour}, options).image;
        QCOMPARE(colour.pixel(0, 0), !black ? qRgba(0, 0, 0, 0) : *black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
}

// The shrink's bytes by table are the sRGB curve's, rounded to the nearest.
void TestPictureRules::bytesOfLinearLight()
{
    for (int i = -10; i <= 100010; ++i) {
        const float linear = float(i) / 100000.0F;
        const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(double(linear), 1 / 2.4) - 0.055;
        const int wanted = int(std::clamp(std::lround(std::clamp(encoded, 0.0, 1.0) * 255), 0L, 255L));
        QVERIFY2(std::abs(int(ByteOfLinear(linear)) - wanted) <= (std::abs(encoded * 255 - std::floor(encoded * 255) - 0.5) < 1e-3 ? 1 : 0),
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(linear).arg(ByteOfLinear(linear)).arg(wanted)));
    }
}

// Screenshots by lightness: a light grey window stays white, its text and
// title bar black; light grey text on white, with nothing else darker
// than the middle, is still text.
void TestPictureRules::screenshotsByLightness()
{
    const QImage window = TestGreyWindow();
    const ImagePicture made = ImageMaker(window).make({window.size(), false, TargetColours::BlackWhite}, PictureOptions());
    QCOMPARE(made.rule, PictureRule::Threshold);
    QCOMPARE(made.threshold, 128);
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            QVERIFY2((made.image.pixel(x, y) == qRgb(0, 0, 0)) == (qGray(window.pixel(x, y)) < 100),
                     qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));

    QImage pale = flat(120, 60, qRgb(255, 255, 255));
    for (int x = 10; x < 110; ++x)
        for (const int y : {20, 21, 40, 41})
            pale.setPixel(x, y, qRgb(150, 150, 150));
    const ImagePicture text = ImageMaker(pale).make({pale.size(), false, TargetColours::BlackWhite}, PictureOptions());
    QVERIFY2(text.threshold > 150, qPrintable(QString::number(text.threshold)));
    QCOMPARE(text.image.pixel(50, 20), qRgb(0, 0, 0));
    QCOMPARE(text.image.pixel(50, 30), qRgb(255, 255, 255));
}

void TestPictureRules::documentsKeepTheirText()
{
    const QImage page = TestDocument();
    const ImageMaker maker(page);
    QVERIFY(maker.look().photograph && maker.look().document);
    QVERIFY(!ImageMaker(TestPhotograph(640, 480)).look().document);
    PictureOptions options;
    options.scaled = true;
    for (const QSize box : {QSize(239, 103), QSize(640, 480)}) {
        const ImagePicture made = maker.make({box, false, TargetColours::BlackWhite}, options);
        QCOMPARE(made.rule, PictureRule::Adaptive);
        QVERIFY(made.document && made.chosen && !made.photograph);
        const QImage out = made.image;
        const double scale = double(out.width()) / page.width();
        // The empty rows stay white, in the shadow and out of it.
        const QRect empty(0, int(410 * scale), out.width(), out.height() - int(410 * scale));
        QVERIFY2(whiteShare(out, empty) > 0.98, qPrintable(QString::number(whiteShare(out, empty))));
        // Each line of writing has ink in the shadow and out of it, and
        // no more than a line has.
        for (int line = 0; line < 7; ++line) {
            const QRect band(0, int((60 + line * 48 - 16) * scale), out.width(), std::max(2, int(20 * scale)));
            for (const QRect half : {QRect(int(60 * scale), band.y(), int(180 * scale), band.height()),
                                     QRect(int(330 * scale), band.y(), int(260 * scale), band.height())}) {
                const double black = 1 - whiteShare(out, half);
                QVERIFY2(black > 0.08 && black < 0.7,
                         qPrintable(QStringLiteral("%1 x %2, line %3 at %4: %5 black").arg(box.width()).arg(box.height()).arg(line).arg(half.x()).arg(black)));
            }
        }
    }
}

// --dither and --threshold still choose for a document.
void TestPictureRules::explicitRulesWinOverADocument()
{
    const QImage page = TestDocument();
    const ImageMaker maker(page);
    PictureOptions options;
    options.scaled = true;
    options.rule = PictureRule::Dither;
    options.method = DitherMethod::FloydSteinberg;
    ImagePicture made = maker.make({QSize(239, 103), false, TargetColours::BlackWhite}, options);
    QVERIFY(made.rule == PictureRule::Dither && !made.document && !made.chosen);
    options.rule = PictureRule::Threshold;
    options.threshold = 128;
    made = maker.make({QSize(239, 103), false, TargetColours::BlackWhite}, options);
    QVERIFY(made.rule == PictureRule::Threshold && !made.document);
    // One threshold makes the shadow a black field.
    const QRect shadow(0, made.image.height() - 10, made.image.width() / 4, 10);
    QVERIFY(whiteShare(made.image, shadow) < 0.1);
}

QTEST_GUILESS_MAIN(TestPictureRules)
#include "tst_picturerules.moc"
