// The picture rules shared by the converter and the viewer: each dither
// method keeps a grey ramp's light and stays within black and white or the
// CE's palette, the methods differ, error diffusion leans no way on a
// flat grey, the default tells line art from a photograph, and pictures
// are placed, scaled and toned as the options say.
#include "canvas/calculatorpicture.h"
#include "canvas/cepalette.h"
#include "testpictures.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <random>

Q_DECLARE_METATYPE(DitherMethod)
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

CalculatorPicture dithered(const QImage &image, TargetColours colours, DitherMethod method)
{
    PictureOptions options;
    options.rule = PictureRule::Dither;
    options.method = method;
    return PictureMaker(image).make({image.size(), false, colours}, options);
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
    void methodsDiffer();
    void serpentineLeansNoWay();
    void orderedRepeatsItsTile();
    void defaultRuleByThePicture_data();
    void defaultRuleByThePicture();
    void otsuSplitsTwoTones();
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
    QTest::addColumn<double>("band");    // the most a band of 32 columns may be off, in luminance
    QTest::addColumn<double>("whole");   // the most the whole ramp may be off

    QTest::newRow("Floyd-Steinberg") << TargetColours::BlackWhite << DitherMethod::FloydSteinberg << 0.02 << 0.005;
    // Atkinson passes on only three quarters of each error: the darkest
    // and lightest bands go all black and all white, by design.
    QTest::newRow("Atkinson") << TargetColours::BlackWhite << DitherMethod::Atkinson << 0.1 << 0.03;
    QTest::newRow("ordered") << TargetColours::BlackWhite << DitherMethod::Ordered << 0.02 << 0.01;
    QTest::newRow("CE, Floyd-Steinberg") << TargetColours::Palette << DitherMethod::FloydSteinberg << 0.02 << 0.005;
    QTest::newRow("CE, Atkinson") << TargetColours::Palette << DitherMethod::Atkinson << 0.03 << 0.01;
    QTest::newRow("CE, ordered") << TargetColours::Palette << DitherMethod::Ordered << 0.04 << 0.02;
    // No dithering keeps nothing of the light, only the palette.
    QTest::newRow("none") << TargetColours::BlackWhite << DitherMethod::None << 1.0 << 1.0;
    QTest::newRow("CE, none") << TargetColours::Palette << DitherMethod::None << 1.0 << 1.0;
}

// The mean light of the ramp, whole and band by band, in linear light
// where the dithering works; no pixel but black and white, or the
// palette's opaque colours.
void TestPictureRules::methodsKeepTheRampsLight()
{
    QFETCH(TargetColours, colours);
    QFETCH(DitherMethod, method);
    QFETCH(double, band);
    QFETCH(double, whole);

    const QImage ramp = greyRamp(256, 64);
    const QImage out = dithered(ramp, colours, method).image;
    QCOMPARE(out.size(), ramp.size());
    if (colours == TargetColours::BlackWhite) {
        QVERIFY(blackAndWhiteOnly(out));
    } else {
        QCOMPARE(out.format(), QImage::Format_Indexed8);
        QCOMPARE(out.colorTable(), CeColourTable());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QVERIFY(out.pixelIndex(x, y) >= 1 && out.pixelIndex(x, y) <= 15);
    }
    const double wanted = meanLuminance(ramp, ramp.rect());
    const double got = meanLuminance(out, out.rect());
    QVERIFY2(std::abs(got - wanted) <= whole, qPrintable(QStringLiteral("%1 for %2").arg(got).arg(wanted)));
    for (int x = 0; x < ramp.width(); x += 32) {
        const QRect area(x, 0, 32, ramp.height());
        const double w = meanLuminance(ramp, area);
        const double g = meanLuminance(out, area);
        QVERIFY2(std::abs(g - w) <= band, qPrintable(QStringLiteral("columns %1..: %2 for %3").arg(x).arg(g).arg(w)));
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

    const PictureMaker maker(picture);
    QVERIFY2(maker.look().photograph == photograph, qPrintable(QString::number(maker.look().continuous)));
    const CalculatorPicture made = maker.make({QSize(239, 103), false, TargetColours::BlackWhite}, PictureOptions());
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
    const QImage made = PictureMaker(picture).make({size, false, TargetColours::BlackWhite}, options).image;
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
        const QImage out = PictureMaker(grey).make({QSize(40, 30), true, TargetColours::BlackWhite}, options).image;
        QCOMPARE(out.size(), QSize(40, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = QRect(10, 10, 20, 10).contains(x, y);
                QCOMPARE(out.pixel(x, y), inside || black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    }
    const QImage red = flat(20, 10, qRgb(255, 0, 0));
    PictureOptions options;
    QImage out = PictureMaker(red).make({QSize(40, 30), true, TargetColours::Palette}, options).image;
    QCOMPARE(out.pixelIndex(0, 0), 0);
    QCOMPARE(out.pixelIndex(20, 15), NearestCeColour(qRgb(255, 0, 0)));
    options.blackBackground = true;
    out = PictureMaker(red).make({QSize(40, 30), true, TargetColours::Palette}, options).image;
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
    const QImage half = PictureMaker(board).make({QSize(32, 32), false, TargetColours::FullColour}, options).image;
    QCOMPARE(half.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QVERIFY2(std::abs(qGray(half.pixel(x, y)) - 188) <= 1, qPrintable(QString::number(qGray(half.pixel(x, y)))));

    QImage bands = flat(300, 100, qRgb(255, 0, 0));
    QPainter(&bands).fillRect(100, 0, 100, 100, qRgb(0, 0, 255));
    options.shape = PictureShape::Cover;
    const QImage covered = PictureMaker(bands).make({QSize(50, 50), false, TargetColours::FullColour}, options).image;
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
    const QImage out = PictureMaker(flat(40, 40, qRgb(40, 40, 40))).make({QSize(40, 40), false, TargetColours::BlackWhite},
                                                                       options).image;
    QVERIFY(meanLuminance(out, out.rect()) > 0.6);
}

QTEST_GUILESS_MAIN(TestPictureRules)
#include "tst_picturerules.moc"
