// What the default rules do so that a person can read a calculator's
// picture: a logo's flat tones between paper and ink come out as even
// patterns of their own (a yellow disc on cream paper is not lost, a red
// bolt not merged into a dark ring), and only by the picture's own choice;
// a face at a few dozen pixels comes out in bold shapes, its eyes solid
// and its backdrop clean, the more so the smaller, keeping its lightness
// within a few points;
// grain goes before dithering while edges stay; and small text drawn
// crowded gives up its faint outer dots but keeps every whole line.
#include "imagemaker.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <random>

namespace {

double linearOf(int channel)
{
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// L* / 100 of an opaque colour, worked out apart.
double lightnessOf(QRgb colour)
{
    const double y = 0.2126 * linearOf(qRed(colour)) + 0.7152 * linearOf(qGreen(colour)) + 0.0722 * linearOf(qBlue(colour));
    return y > 216.0 / 24389 ? (116 * std::cbrt(y) - 16) / 100 : y * 24389.0 / 27 / 100;
}

double meanLightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += lightnessOf(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// The share of white dots in an area given in source pixels, of a picture
// made from a source width pixels wide.
double whiteIn(const QImage &made, QRectF source, int width)
{
    const double s = double(made.width()) / width;
    const QRect area(QPoint(int(std::ceil(source.left() * s)), int(std::ceil(source.top() * s))),
                     QPoint(int(std::floor(source.right() * s)) - 1, int(std::floor(source.bottom() * s)) - 1));
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            white += made.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    return area.isEmpty() ? -1 : double(white) / (double(area.width()) * area.height());
}

int levelOf(QRgb colour)
{
    const std::uint8_t rgba[] = {std::uint8_t(qRed(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qBlue(colour)), 255};
    return LightnessOverWhite(rgba);
}

constexpr QRgb Cream = qRgb(250, 248, 240);
constexpr QRgb Navy = qRgb(20, 50, 140);
constexpr QRgb Yellow = qRgb(245, 200, 40);
constexpr QRgb Red = qRgb(200, 30, 40);

// A logo as a drawing program exports it, anti-aliased: a yellow disc in
// a dark blue ring and a red bar on cream paper.
const QPointF DiscCentre(230, 240);
const QRectF BarArea(430, 80, 170, 320);
QImage logo()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Cream);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Navy));
    painter.drawEllipse(DiscCentre, 160, 160);
    painter.setBrush(QColor(Yellow));
    painter.drawEllipse(DiscCentre, 80, 80);
    painter.setBrush(QColor(Red));
    painter.drawRect(BarArea);
    return image;
}

// A portrait: a light grey backdrop, dark hair, skin, dark eyes and mouth,
// a dark blue collar, and a little grain, as a photograph has.
const QRectF SkinArea(200, 270, 80, 40);
const QRectF EyeArea(180, 224, 30, 12);
const QRectF BackdropArea(10, 10, 40, 300);
QImage portrait()
{
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(qRgb(214, 210, 205));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 60, 40));
        p.drawEllipse(QPointF(240, 200), 150, 120);
        p.setBrush(QColor(215, 160, 130));
        p.drawEllipse(QPointF(240, 260), 120, 150);
        p.setBrush(QColor(70, 50, 40));
        p.drawEllipse(QPointF(195, 230), 22, 14);
        p.drawEllipse(QPointF(285, 230), 22, 14);
        p.drawRoundedRect(QRectF(195, 330, 90, 18), 8, 8);
        p.setBrush(QColor(60, 70, 120));
        p.drawRect(QRectF(60, 410, 360, 70));
    }
    std::mt19937 random(3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int n = int(random() % 13) - 6;
            image.setPixel(x, y, qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                                      std::clamp(qBlue(c) + n, 0, 255)));
        }
    return image;
}

// Lines of small letters one pixel thick, each stroke with a grey fringe
// as anti-aliased text has, every letter one of three shapes, a space
// after every fifth; the rows from 460 down are empty.
QImage smallText()
{
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int line = 0; line < 24; ++line) {
        const int top = 20 + line * 18;
        for (int left = 20; left + 7 < 620; left += 9) {
            if ((left / 9) % 6 == 5)
                continue;
            const int shape = (left / 9 + line) % 3;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 6; ++x) {
                    const bool on = shape == 0   ? x == 0 || x == 5 || y == 0 || y == 4 || y == 8
                                    : shape == 1 ? x == 2 || (y == 0 && x < 3)
                                                 : (x == 0 && y > 2) || y == 3 || y == 8 || (x == 5 && y > 2);
                    if (!on)
                        continue;
                    page.setPixel(left + x, top + y, qRgb(0, 0, 0));
                    if (page.pixel(left + x + 1, top + y) == qRgb(255, 255, 255))
                        page.setPixel(left + x + 1, top + y, qRgb(170, 170, 170));
                }
        }
    }
    return page;
}

QImage made(const QImage &picture, QSize box, PictureOptions options = {})
{
    options.scaled = true;
    return ImageMaker(picture).make({box, false, TargetColours::BlackWhite}, options).image;
}

double blackShare(const QImage &image, QRect area)
{
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    return double(black) / (double(area.width()) * area.height());
}

} // namespace

class TestReadablePictures : public QObject
{
    Q_OBJECT

private slots:
    void tonesBetweenPaperAndInk_data();
    void tonesBetweenPaperAndInk();
    void logoKeepsItsTones_data();
    void logoKeepsItsTones();
    void facesBoldAtFewPixels_data();
    void facesBoldAtFewPixels();
    void bolderAtFewerPixels();
    void grainGoesEdgesStay();
    void smallTextKeepsItsWeight();
};

void TestReadablePictures::tonesBetweenPaperAndInk_data()
{
    QTest::addColumn<QList<QRgb>>("tones");   // the most common first
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QList<double>>("least");   // each tone's white share, -1: black or white by the threshold
    QTest::addColumn<QList<double>>("most");

    // A yellow disc lighter than the middle and a red bolt darker: each
    // a pattern of its own lightness between the paper and the ring.
    QTest::newRow("logo") << QList<QRgb>{Cream, Navy, Yellow, Red} << 128 << QList<double>{-1, -1, 0.7, 0.2}
                          << QList<double>{-1, -1, 0.85, 0.35};
    // A grey window stays white, a field whiter than it and a button
    // too; its navy title bar is nearly as dark as its text, and black.
    QTest::newRow("grey window") << QList<QRgb>{qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(224, 224, 224),
                                                qRgb(0, 0, 128), qRgb(0, 0, 0)}
                                 << 128 << QList<double>{-1, -1, -1, -1, -1} << QList<double>{-1, -1, -1, -1, -1};
    QTest::newRow("two tones") << QList<QRgb>{qRgb(255, 255, 255), qRgb(90, 90, 90)} << 128 << QList<double>{-1, -1}
                               << QList<double>{-1, -1};
    // Dark paper: black, its text white, a grey panel halfway.
    QTest::newRow("dark paper") << QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(119, 119, 119)} << 128
                                << QList<double>{-1, -1, 0.4} << QList<double>{-1, -1, 0.6};
    // Tones within a few dots in ten of an end take that end.
    QTest::newRow("near the ends") << QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(40, 40, 40), qRgb(240, 240, 240),
                                                  qRgb(160, 160, 160)}
                                   << 128 << QList<double>{-1, -1, -1, -1, 0.55} << QList<double>{-1, -1, -1, -1, 0.75};
}

void TestReadablePictures::tonesBetweenPaperAndInk()
{
    QFETCH(QList<QRgb>, tones);
    QFETCH(int, threshold);
    QFETCH(QList<double>, least);
    QFETCH(QList<double>, most);

    std::vector<FlatTone> flat;
    for (qsizetype i = 0; i < tones.size(); ++i)
        flat.push_back({levelOf(tones[i]), 0.5 / double(i + 1)});
    const std::array<float, 256> white = TonePatterns(flat, threshold);
    for (qsizetype i = 0; i < tones.size(); ++i) {
        const float got = white[std::size_t(flat[std::size_t(i)].level)];
        const QString name = QStringLiteral("tone %1 (level %2): %3").arg(i).arg(flat[std::size_t(i)].level).arg(got);
        if (least[i] < 0)
            QVERIFY2(got < 0, qPrintable(name));
        else
            QVERIFY2(got >= least[i] && got <= most[i], qPrintable(name));
    }
}

void TestReadablePictures::logoKeepsItsTones_data()
{
    QTest::addColumn<QSize>("box");
    QTest::newRow("TI-92") << QSize(239, 103);
    QTest::newRow("TI-84 Plus") << QSize(96, 63);
}

// The disc and the bar, each an even pattern apart from the paper, the
// ring and each other; the ring solid; the paper clean. A threshold
// asked for is only that.
void TestReadablePictures::logoKeepsItsTones()
{
    QFETCH(QSize, box);

    const QImage picture = logo();
    const QImage out = made(picture, box);
    const QRectF disc(DiscCentre.x() - 50, DiscCentre.y() - 50, 100, 100);
    const QRectF bar = BarArea.adjusted(25, 25, -25, -25);
    const QRectF ring(DiscCentre.x() - 150, DiscCentre.y() - 20, 50, 40);
    const double inDisc = whiteIn(out, disc, picture.width());
    const double inBar = whiteIn(out, bar, picture.width());
    QVERIFY2(inDisc > 0.6 && inDisc < 0.92, qPrintable(QString::number(inDisc)));
    QVERIFY2(inBar > 0.12 && inBar < 0.45, qPrintable(QString::number(inBar)));
    QCOMPARE(whiteIn(out, ring, picture.width()), 0.0);
    QCOMPARE(whiteIn(out, QRectF(10, 10, 60, 60), picture.width()), 1.0);
    QCOMPARE(whiteIn(out, QRectF(440, 420, 190, 50), picture.width()), 1.0);
    // Even: every 4 x 4 block of the disc's inside about as white as the whole.
    const double s = double(out.width()) / picture.width();
    for (int y = int(std::ceil(disc.top() * s)); y + 4 <= int(disc.bottom() * s); y += 4)
        for (int x = int(std::ceil(disc.left() * s)); x + 4 <= int(disc.right() * s); x += 4) {
            const double block = 1 - blackShare(out, QRect(x, y, 4, 4));
            QVERIFY2(std::abs(block - inDisc) <= 0.2, qPrintable(QStringLiteral("(%1, %2): %3 of %4").arg(x).arg(y).arg(block).arg(inDisc)));
        }

    PictureOptions threshold;
    threshold.rule = PictureRule::Threshold;
    threshold.threshold = 128;
    const QImage asked = made(picture, box, threshold);
    QCOMPARE(whiteIn(asked, disc, picture.width()), 1.0);
    QCOMPARE(whiteIn(asked, bar, picture.width()), 0.0);
}

void TestReadablePictures::facesBoldAtFewPixels_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("TI-92, 103 high") << 103;
    QTest::newRow("TI-84 Plus, 63 high") << 63;
}

// The eyes solid black, the backdrop clean white, the skin a light
// pattern between them, and the whole about as light as the picture.
// Dithered at the picture's own contrast, the backdrop would be a
// scatter of dots and the eyes a darker pattern among the skin's.
void TestReadablePictures::facesBoldAtFewPixels()
{
    QFETCH(int, side);

    const QImage picture = portrait();
    const QImage out = made(picture, QSize(side, side));
    QCOMPARE(out.size(), QSize(side, side));
    const double eyes = whiteIn(out, EyeArea, picture.width());
    const double backdrop = whiteIn(out, BackdropArea, picture.width());
    const double skin = whiteIn(out, SkinArea, picture.width());
    QVERIFY2(eyes <= 0.1, qPrintable(QString::number(eyes)));
    QVERIFY2(backdrop >= 0.97, qPrintable(QString::number(backdrop)));
    QVERIFY2(skin > 0.5 && skin < 0.95, qPrintable(QString::number(skin)));
    const double off = 100 * (meanLightness(out) - meanLightness(picture));
    QVERIFY2(std::abs(off) < 10, qPrintable(QString::number(off)));
}

// The smaller, the bolder: the same tones spread wider at fewer pixels.
// Half of a picture near black, which the stretch pushes beyond black:
// the picture no more than five points of L* lighter for it.
void TestReadablePictures::bolderAtFewerPixels()
{
    std::vector<float> values;
    for (int i = 0; i < 63 * 63; ++i)
        values.push_back(i % 2 ? 0.3F : 0.7F);
    const auto spreadAt = [&](int size) {
        std::vector<float> at(std::size_t(size) * std::size_t(size));
        for (std::size_t i = 0; i < at.size(); ++i)
            at[i] = values[i % values.size()];
        const std::vector<float> out = Bolder(at, size, size);
        return double(*std::max_element(out.begin(), out.end()) - *std::min_element(out.begin(), out.end()));
    };
    QVERIFY2(spreadAt(63) > spreadAt(103), qPrintable(QStringLiteral("%1, %2").arg(spreadAt(63)).arg(spreadAt(103))));

    std::vector<float> dark(63 * 63);
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = i % 2 ? 0.05F : 0.6F;
    const std::vector<float> bolder = Bolder(dark, 63, 63);
    double before = 0, after = 0;
    for (std::size_t i = 0; i < dark.size(); ++i) {
        before += dark[i];
        after += bolder[i];
    }
    const double lighter = (after - before) / double(dark.size());
    QVERIFY2(lighter <= 0.051, qPrintable(QString::number(lighter)));
    QCOMPARE(bolder[1], 0.0F);
}

// A grainy flat grey loses most of its grain; a step between two greys
// stays where it is and as steep, each side at its own level. A grainy
// photograph at the calculator's own size, a dark grey beside a light
// one, comes out in calm areas: dithered with its grain, nearly two dots
// in five would differ from the next.
void TestReadablePictures::grainGoesEdgesStay()
{
    QImage grainy(103, 103, QImage::Format_RGB32);
    std::mt19937 grain(9);
    for (int y = 0; y < grainy.height(); ++y)
        for (int x = 0; x < grainy.width(); ++x) {
            const int v = std::clamp((x < 51 ? 84 : 186) + int(grain() % 61) - 30, 0, 255);
            grainy.setPixel(x, y, qRgb(v, v, v));
        }
    const QImage calm = made(grainy, grainy.size());
    int changes = 0;
    for (int y = 0; y < calm.height(); ++y)
        for (int x = 0; x < calm.width(); ++x) {
            if (x + 1 < calm.width() && x != 50 && calm.pixel(x + 1, y) != calm.pixel(x, y))
                ++changes;
            if (y + 1 < calm.height() && calm.pixel(x, y + 1) != calm.pixel(x, y))
                ++changes;
        }
    const double changed = changes / (2.0 * calm.width() * calm.height());
    QVERIFY2(changed < 0.32, qPrintable(QString::number(changed)));

    constexpr int W = 40;
    constexpr int H = 30;
    std::mt19937 random(5);
    std::vector<float> values(std::size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            values[std::size_t(y * W + x)] = (x < W / 2 ? 0.3F : 0.7F) + float(int(random() % 9) - 4) / 100.0F;
    const std::vector<float> out = SmoothedWithinEdges(values, W, H, 0.1F);
    const auto deviation = [&](const std::vector<float> &v, int from, int to) {
        double sum = 0, squares = 0;
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = from; x < to; ++x) {
                sum += v[std::size_t(y * W + x)];
                squares += double(v[std::size_t(y * W + x)]) * v[std::size_t(y * W + x)];
                ++n;
            }
        return std::sqrt(std::max(squares / n - (sum / n) * (sum / n), 0.0));
    };
    QVERIFY2(deviation(out, 0, W / 2 - 1) < 0.5 * deviation(values, 0, W / 2 - 1),
             qPrintable(QStringLiteral("%1 from %2").arg(deviation(out, 0, W / 2 - 1)).arg(deviation(values, 0, W / 2 - 1))));
    for (int y = 0; y < H; ++y) {
        QVERIFY2(std::abs(out[std::size_t(y * W + W / 2 - 1)] - 0.3F) < 0.04F, qPrintable(QString::number(y)));
        QVERIFY2(std::abs(out[std::size_t(y * W + W / 2)] - 0.7F) < 0.04F, qPrintable(QString::number(y)));
    }
}

// Small text at a calculator's size, every stroke thinner than a dot:
// drawn as lines, its letters and lines crowd into one another. The
// default rule takes away the faint outer dots of strokes two dots
// thick, where a threshold asked for draws them all; the empty rows
// stay empty, and no line of text goes.
void TestReadablePictures::smallTextKeepsItsWeight()
{
    const QImage page = smallText();
    PictureOptions threshold;
    threshold.rule = PictureRule::Threshold;
    threshold.threshold = 128;
    for (const QSize box : {QSize(239, 103), QSize(96, 63)}) {
        const QImage chosen = made(page, box);
        const QImage asked = made(page, box, threshold);
        const double s = double(chosen.width()) / page.width();
        const QRect text(int(20 * s), int(20 * s), int(600 * s), int(430 * s));
        const double weight = blackShare(chosen, text);
        const double lines = blackShare(asked, text);
        QVERIFY2(weight < 0.97 * lines, qPrintable(QStringLiteral("%1 x %2: %3 of %4").arg(box.width()).arg(box.height()).arg(weight).arg(lines)));
        QCOMPARE(blackShare(chosen, QRect(0, int(465 * s), chosen.width(), chosen.height() - int(465 * s))), 0.0);
        for (int line = 0; line < 24; ++line) {
            const int top = int((20 + line * 18) * s);
            const QRect row(text.left(), top, text.width(), int(std::ceil((29 + line * 18) * s)) - top);
            QVERIFY2(blackShare(chosen, row) > 0.1, qPrintable(QStringLiteral("%1 x %2: line %3").arg(box.width()).arg(box.height()).arg(line)));
        }
    }
}

QTEST_GUILESS_MAIN(TestReadablePictures)
#include "tst_readablepictures.moc"
