// How much like the picture a calculator picture looks: a few pictures
// drawn here (photographs and line art), each made into a TI-92 and a
// TI-84 Plus picture by the converter's rules (its default and each
// dither method) and by ImageMagick at the same size, and scored.
// Photographs by SSIM of both blurred as the eye sees a small screen
// (sigma 1 px, in linear light); line art by the share of pixels equal to
// its own two-tone drawing at that size. Also where dithering works best
// (linear light or the encoded values) and how long a preview takes.
//   bench_quality [--keep DIR]
#include "canvas/calculatorpicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------- pictures

// Smooth noise of several octaves, 0 to 1, the same for the same seed.
class Noise
{
public:
    // A linear congruential generator fills the 4096 lattice values, wrapping modulo 2^32. The
    // lowest 8 bits, the least random ones, are dropped; the other 24 divided by 2^24 give 0 up to
    // just below 1, which a float holds exactly.
    explicit Noise(quint32 seed)
    {
        for (float &v : m_lattice) {
            seed = seed * 1664525u + 1013904223u;
            v = float(seed >> 8) / float(1 << 24);
        }
    }
    // Each octave has about twice the detail and half the weight of the one before. Dividing by
    // the summed weights, 1.9375 for five octaves, keeps the result within 0 to 1. At least one
    // octave is needed, or the division is 0 by 0.
    float at(double x, double y, int octaves = 5) const
    {
        double sum = 0, weight = 0, amplitude = 1;
        for (int o = 0; o < octaves; ++o) {
            sum += amplitude * smooth(x, y);
            weight += amplitude;
            // Slightly more than 2, so that the lattice points of successive octaves drift apart
            // rather than fall on each other.
            x *= 2.03;
            y *= 2.03;
            amplitude *= 0.5;
        }
        return float(sum / weight);
    }

private:
    // The masks wrap both coordinates, so the noise repeats every 64 units and no index leaves the
    // array: 64 reads column 0, and -1 reads column 63.
    float lattice(int x, int y) const { return m_lattice[std::size_t((x & 63) + 64 * (y & 63))]; }
    // Blends the four surrounding lattice values, first along x, then along y. The weight 3t^2 -
    // 2t^3 is flat at both ends (0.25 becomes 0.15625), so no creases show along the lattice
    // lines.
    float smooth(double x, double y) const
    {
        // Rounding down, not towards zero, keeps the fractions within 0 to 1 for negative
        // coordinates too: -0.25 gives cell -1 and fraction 0.75.
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = lattice(ix, iy) + sx * (lattice(ix + 1, iy) - lattice(ix, iy));
        const double bottom = lattice(ix, iy + 1) + sx * (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1));
        return float(top + sy * (bottom - top));
    }
    float m_lattice[64 * 64];
};

// The picture formulas may run past a byte and rely on this clamp: 430 becomes 255 and -3 becomes
// 0.
int channel(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

// A landscape: sky, clouds, a sun, hills in haze, a meadow with grain.
QImage landscape(QSize size)
{
    const Noise noise(3);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            // Depends on u alone, so a column has one horizon. With noise from 0 to 1 it stays
            // between 0.37 and 0.65 of the height.
            const double ridge = 0.45 + 0.12 * noise.at(u * 3, 0.5, 4) - 0.08 * std::sin(u * 5);
            double r, g, b;
            if (v < ridge) {
                // Noise up to 0.45 is clear sky; from about 0.78 the cloud is at full strength.
                const double cloud = std::clamp((noise.at(u * 6, v * 10) - 0.45) * 3, 0.0, 1.0);
                // A round glow centred at (0.7, 0.18): 1 in the middle, about 0.3 at a distance of
                // 0.1.
                const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.18) * (v - 0.18)) * 120);
                r = 90 + 100 * v + 140 * cloud + 200 * sun;
                g = 140 + 80 * v + 110 * cloud + 180 * sun;
                b = 220 - 20 * v + 30 * cloud + 80 * sun;
            } else {
                // 0 at the horizon, near 1 at the bottom edge. The ridge never exceeds 0.65, so
                // the divisor cannot reach zero. The terms with 1 - depth lighten the far ground,
                // which makes the haze.
                const double depth = (v - ridge) / (1 - ridge);
                const double grass = noise.at(u * 40, v * 60, 3);
                r = 40 + 60 * (1 - depth) + 50 * grass;
                g = 70 + 70 * (1 - depth) + 70 * grass;
                b = 30 + 40 * (1 - depth) + 20 * grass;
            }
            image.setPixel(x, y, qRgb(channel(r), channel(g), channel(b)));
        }
    return image;
}

// A face-like head and shoulders in low light, lit from one side.
QImage lowKeyPortrait(QSize size)
{
    const Noise noise(11);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // u is measured from the middle of the picture, about -0.5 to 0.5, so its sign tells
            // the lit left side from the dark right one.
            const double u = double(x) / size.width() - 0.5, v = double(y) / size.height();
            double l = 18 + 20 * noise.at(u * 4 + 3, v * 4);
            // Coordinates in units of the head's half-width and half-height, so the sum of their
            // squares is below 1 just inside the ellipse.
            const double hx = u / 0.17, hy = (v - 0.4) / 0.26;
            const double head = hx * hx + hy * hy;
            // The shoulders start at 0.72 of the height with half-width 0.2 and widen downwards.
            // As with the head, below 1 is inside; the 9 used higher up is simply outside.
            const double shoulders = (v > 0.72) ? std::pow(std::abs(u) / (0.2 + (v - 0.72) * 1.6), 2) : 9;
            if (head < 1) {
                // Brightest at hx = -0.7, left of the middle. At the right edge, hx = 1, the sum
                // is 1 - 1.0115, and the floor of 0 stops it from darkening below the base of 35.
                const double light = std::max(0.0, 1 - (hx + 0.7) * (hx + 0.7) * 0.35 - hy * hy * 0.3);
                l = 35 + 190 * light * (0.85 + 0.15 * noise.at(u * 30, v * 30, 3));
                // The inner absolute value folds the left half onto the right, so one test finds
                // both patches, at hx = -0.38 and 0.38.
                if (std::abs(hy + 0.15) < 0.08 && std::abs(std::abs(hx) - 0.38) < 0.14)
                    l *= 0.4;   // eyes
            } else if (shoulders < 1) {
                // Fades from 100 at the middle to 30 at the outline on the lit side; the gain over
                // 30 is cut to 35 % on the other.
                l = 30 + 70 * (1 - shoulders) * (u < 0 ? 1.0 : 0.35);
            }
            image.setPixel(x, y, qRgb(channel(l * 1.05), channel(l * 0.9), channel(l * 0.8)));
        }
    return image;
}

// Stone: fractal texture over a bright, soft gradient.
QImage highKeyStone(QSize size)
{
    const Noise noise(29);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width(), v = double(y) / size.height();
            // Lies between 70 and 300 before the clamp, so the brightest spots may burn out to
            // 255.
            const double l = 150 + 70 * u + 120 * (noise.at(u * 8, v * 6) - 0.5) + 20 * std::sin(v * 9);
            image.setPixel(x, y, qRgb(channel(l), channel(l * 0.97), channel(l * 0.92)));
        }
    return image;
}

// Line art, drawn at any size: anti-aliased with its colours for the
// source, or crisp in two tones (each colour black or white by its
// lightness) with one-pixel lines for the size it is judged at.
using Drawing = std::function<void(QPainter &, bool twoTone)>;

QColor tone(QColor colour, bool twoTone)
{
    if (!twoTone)
        return colour;
    // qGray weighs the channels 11:16:5. The logo's blue comes to 53 and its red to 90, both
    // black; its yellow comes to 190, white. The scores split at the same 128.
    return qGray(colour.rgb()) < 128 ? Qt::black : Qt::white;
}

// Coordinates are those of a 640 x 480 sheet, here and in the next two drawings; drawn() scales
// them to the size asked for.
void diagram(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(Qt::white, twoTone));
    // Width 0 is a cosmetic pen, one pixel wide whatever the painter's scale. A width of 2.5 would
    // shrink to 0.375 pixels on a picture 96 wide.
    QPen pen(tone(Qt::black, twoTone), twoTone ? 0 : 2.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(40, 40, 200, 120));
    p.drawRect(QRectF(400, 40, 200, 120));
    p.drawEllipse(QRectF(220, 260, 200, 160));
    p.drawLine(QPointF(240, 100), QPointF(400, 100));
    p.drawLine(QPointF(140, 160), QPointF(260, 300));
    p.drawLine(QPointF(500, 160), QPointF(380, 300));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(60, 190 + i * 45), QPointF(180, 190 + i * 45));
    QPainterPath curve(QPointF(440, 460));
    curve.cubicTo(QPointF(500, 300), QPointF(600, 460), QPointF(620, 240));
    p.drawPath(curve);
}

void logo(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(QColor(250, 248, 240), twoTone));
    p.setPen(Qt::NoPen);
    p.setBrush(tone(QColor(20, 50, 140), twoTone));
    p.drawEllipse(QRectF(80, 80, 320, 320));
    p.setBrush(tone(QColor(245, 200, 40), twoTone));
    // Painted over the larger disc, so the order matters: in two tones this leaves a black ring
    // with a white middle.
    p.drawEllipse(QRectF(160, 160, 160, 160));
    p.setBrush(tone(QColor(200, 30, 40), twoTone));
    QPolygonF bolt;
    bolt << QPointF(430, 60) << QPointF(560, 60) << QPointF(500, 220) << QPointF(590, 220) << QPointF(420, 430)
         << QPointF(470, 260) << QPointF(400, 260);
    p.drawPolygon(bolt);
}

void screenshot(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(QColor(236, 236, 236), twoTone));
    p.fillRect(QRectF(0, 0, 640, 36), tone(QColor(60, 60, 70), twoTone));
    p.fillRect(QRectF(20, 60, 280, 400), tone(Qt::white, twoTone));
    p.setPen(QPen(tone(QColor(40, 40, 40), twoTone), twoTone ? 0 : 2));
    p.drawRect(QRectF(20, 60, 280, 400));
    // The remainder varies the line lengths without a random source: 60, 97, 134 and so on, at
    // most 208, so they end inside the panel.
    for (int i = 0; i < 9; ++i)
        p.drawLine(QPointF(40, 90 + i * 40), QPointF(40 + 60 + (i * 37) % 180, 90 + i * 40));
    p.setBrush(tone(QColor(70, 110, 200), twoTone));
    p.drawRect(QRectF(340, 400, 120, 40));
    // Without this the five boxes below would be filled in the button's colour.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(340, 70 + i * 60, 260, 40));
}

QImage drawn(const Drawing &draw, QSize size, bool twoTone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Smoothing is off for two tones, since blended edge pixels would be neither black nor white.
    painter.setRenderHint(QPainter::Antialiasing, !twoTone);
    // Width and height scale separately, so the drawing fills the whole image even where its shape
    // is not 4:3.
    painter.scale(size.width() / 640.0, size.height() / 480.0);
    draw(painter, twoTone);
    return image;
}

// ------------------------------------------------------------------ scores

using Plane = std::vector<double>;

// Linear light of each pixel, in the part of the image given.
Plane luminance(const QImage &image, QRect part)
{
    // Values go in row by row, the order blurred() expects. QRect's bottom and right are the last
    // row and column inside it, hence the <= in the loops. The part has to lie within the image.
    Plane plane;
    plane.reserve(std::size_t(part.width()) * std::size_t(part.height()));
    const float *linear = LinearOfByte();
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The Rec. 709 weights for linear light; they add up to 1, so a grey pixel keeps its
            // own linear value.
            plane.push_back(0.2126 * linear[qRed(c)] + 0.7152 * linear[qGreen(c)] + 0.0722 * linear[qBlue(c)]);
        }
    return plane;
}

// A Gaussian blur done as two one-way passes, rows into across and then columns into out, which
// gives the result of a square kernel at far less cost. The plane must hold width x height values,
// row by row.
Plane blurred(const Plane &in, int width, int height, double sigma)
{
    // Three sigmas to each side: sigma 1 gives 7 weights, and sigma 1.5 rounds 4.5 up to 5 and
    // gives 11.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[std::size_t(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    // Weights that add up to 1 leave a flat area unchanged; the means and variances of the SSIM
    // rest on that.
    for (double &k : kernel)
        k /= sum;
    Plane across(in.size()), out(in.size());
    // Past the left or right edge the edge pixel is repeated: at x = 0 the offsets -3 to 0 all
    // read column 0. The second pass does the same at top and bottom.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[std::size_t(i + radius)] * in[std::size_t(y * width + std::clamp(x + i, 0, width - 1))];
            across[std::size_t(y * width + x)] = v;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[std::size_t(i + radius)] * across[std::size_t(std::clamp(y + i, 0, height - 1) * width + x)];
            out[std::size_t(y * width + x)] = v;
        }
    return out;
}

// SSIM with Gaussian windows (sigma 1.5) of both pictures blurred by sigma 1.
double blurredSsim(const Plane &a, const Plane &b, int width, int height)
{
    const Plane x = blurred(a, width, height, 1.0);
    const Plane y = blurred(b, width, height, 1.0);
    // Blurred, these products give local means of squares; less the squares of the local means,
    // they become variances and the covariance.
    Plane xx(x.size()), yy(x.size()), xy(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const Plane mx = blurred(x, width, height, 1.5), my = blurred(y, width, height, 1.5);
    const Plane sxx = blurred(xx, width, height, 1.5), syy = blurred(yy, width, height, 1.5),
                sxy = blurred(xy, width, height, 1.5);
    // The usual SSIM constants for values from 0 to 1, the scale of linear light. They keep the
    // divisor above zero where both pictures are black.
    constexpr double C1 = 0.01 * 0.01, C2 = 0.03 * 0.03;
    double total = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i], cov = sxy[i] - mx[i] * my[i];
        // Two equal pictures make numerator and denominator the same, so each pixel adds 1 and the
        // mean is 1.
        total += ((2 * mx[i] * my[i] + C1) * (2 * cov + C2)) / ((mx[i] * mx[i] + my[i] * my[i] + C1) * (vx + vy + C2));
    }
    return total / double(x.size());
}

// The part is cut out of a only; b is read from its own corner and must be at least as large as
// the part. This lets a whole calculator screen be compared with a drawing that covers just the
// placed picture.
double sameShare(const QImage &a, const QImage &b, QRect partA)
{
    int same = 0;
    for (int y = 0; y < partA.height(); ++y)
        for (int x = 0; x < partA.width(); ++x)
            same += (qGray(a.pixel(partA.x() + x, partA.y() + y)) < 128) == (qGray(b.pixel(x, y)) < 128) ? 1 : 0;
    return double(same) / (double(partA.width()) * partA.height());
}

double blackShare(const QImage &image, QRect part)
{
    int black = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            black += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return double(black) / (double(part.width()) * part.height());
}

// ------------------------------------------------------------- the bench

struct Target
{
    const char *name;
    QSize size;
    bool fixed;
};

struct Rule
{
    // Heads the column and is also the key by which the averages at the end of main find their
    // scores, so a renamed rule must be renamed there too.
    const char *name;
    PictureRule rule;
    DitherMethod method;
    DitherSpace space;
};

// The row with PictureRule::Auto supplies the score and black share that the verdict is based on;
// a second such row would replace the first one's figures.
const Rule OurRules[] = {
    {"default", PictureRule::Auto, DitherMethod::FloydSteinberg, DitherSpace::Linear},
    {"fs", PictureRule::Dither, DitherMethod::FloydSteinberg, DitherSpace::Linear},
    {"atkinson", PictureRule::Dither, DitherMethod::Atkinson, DitherSpace::Linear},
    {"ordered", PictureRule::Dither, DitherMethod::Ordered, DitherSpace::Linear},
    {"none", PictureRule::Dither, DitherMethod::None, DitherSpace::Linear},
};
// The dithering rows of the table above once more, differing only in the space they work in. They
// are scored on photographs alone and get no column.
const Rule EncodedRules[] = {
    {"fs-enc", PictureRule::Dither, DitherMethod::FloydSteinberg, DitherSpace::Encoded},
    {"atk-enc", PictureRule::Dither, DitherMethod::Atkinson, DitherSpace::Encoded},
    {"ord-enc", PictureRule::Dither, DitherMethod::Ordered, DitherSpace::Encoded},
};

struct MagickRule
{
    const char *name;
    // Go between the resize and the output name, so they work on the picture already at its final
    // size.
    QStringList options;
};
const MagickRule MagickRules[] = {
    {"im-fs", {"-dither", "FloydSteinberg", "-monochrome"}},
    {"im-o8x8", {"-colorspace", "Gray", "-ordered-dither", "o8x8"}},
    {"im-50%", {"-colorspace", "Gray", "-threshold", "50%"}},
};

// Returns a null image when convert cannot be started, takes over a minute or reports an error;
// main scores that as 0. The output file is reused by each call, which works because it is read
// into memory before returning.
QImage magick(const QString &source, QSize size, const QStringList &options, const QString &folder)
{
    const QString out = QDir(folder).filePath(QStringLiteral("im.pbm"));
    QProcess convert;
    // The ! makes the size exact, as in 239x103!, instead of keeping the proportions, so pixels
    // line up with the reference. No shell is involved, so neither ! nor % needs quoting.
    convert.start(QStringLiteral("convert"), QStringList{source, QStringLiteral("-resize"),
                                                        QStringLiteral("%1x%2!").arg(size.width()).arg(size.height())}
                                                 + options + QStringList{out});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Deletes its folder when main ends; pictures written to a --keep folder stay.
    QTemporaryDir temporary;
    QString folder = temporary.path();
    const QStringList arguments = app.arguments();
    // Above 0 passes over the program name, and the switch counts only if a folder name follows
    // it.
    if (const qsizetype keep = arguments.indexOf(QStringLiteral("--keep")); keep > 0 && keep + 1 < arguments.size()) {
        folder = arguments.at(keep + 1);
        QDir().mkpath(folder);
    }

    const QSize sourceSize(640, 480);
    struct Picture
    {
        const char *name;
        QImage image;
        // Empty for a photograph. Tests on this choose between the two scores and decide which
        // pictures enter the dithering averages.
        Drawing drawing;   // line art: its own two-tone drawing
    };
    const std::vector<Picture> pictures = {
        {"landscape", landscape(sourceSize), {}},
        {"low-key portrait", lowKeyPortrait(sourceSize), {}},
        {"high-key stone", highKeyStone(sourceSize), {}},
        {"diagram", drawn(diagram, sourceSize, false), diagram},
        {"logo", drawn(logo, sourceSize, false), logo},
        {"screenshot", drawn(screenshot, sourceSize, false), screenshot},
    };
    const Target targets[] = {{"TI-92", {239, 103}, false}, {"TI-84 Plus", {96, 63}, true}};

    std::printf("Scores: photographs by blurred SSIM in linear light, line art by the share of pixels equal to its\n"
                "two-tone drawing; 1 is best. black: our default's share of black pixels.\n\n");
    std::printf("%-17s %-10s", "picture", "target");
    for (const Rule &rule : OurRules)
        std::printf(" %8s", rule.name);
    for (const MagickRule &rule : MagickRules)
        std::printf(" %8s", rule.name);
    std::printf(" %6s  %s\n", "black", "default vs best ImageMagick");

    bool allAhead = true;
    // The pointers lead into the constant tables above and so stay valid. Three photographs, two
    // targets and six rules make 36 entries.
    std::vector<std::pair<const Rule *, double>> spaceTotals;
    for (const Picture &picture : pictures) {
        const QString source = QDir(folder).filePath(QStringLiteral("%1.png").arg(QLatin1String(picture.name)).replace(u' ', u'-'));
        // PNG loses nothing, so ImageMagick starts from the same pixels as our own rules.
        picture.image.save(source);
        const PictureMaker maker(picture.image);
        for (const Target &target : targets) {
            PictureOptions options;
            options.scaled = true;
            const CalculatorTarget calculator{target.size, target.fixed, TargetColours::BlackWhite};
            // The place is worked out once; the loops below change only the rule, method and space
            // in the options.
            const Placement place = PlaceFor(picture.image.size(), calculator, options);
            const QRect part(place.x, place.y, place.width, place.height);
            // The full-colour picture at the placed size is what photographs are scored against.
            // It is made before any rule from the tables is put into the options.
            const QImage reference =
                maker.make({part.size(), false, TargetColours::FullColour}, options).image.convertToFormat(QImage::Format_RGB32);
            const QImage twoTone = picture.drawing ? drawn(picture.drawing, part.size(), true) : QImage();
            if (!twoTone.isNull() && folder != temporary.path())
                twoTone.save(QDir(folder).filePath(QStringLiteral("%1-%2-truth.png").arg(QLatin1String(picture.name), QLatin1String(target.name)).replace(u' ', u'-')));
            // The part named by where must have the size of the reference: the placed part for our
            // full pictures, the whole image for ImageMagick's.
            const auto score = [&](const QImage &made, QRect where) {
                if (picture.drawing)
                    return sameShare(made, twoTone, where);
                return blurredSsim(luminance(reference, reference.rect()), luminance(made, where), where.width(),
                                   where.height());
            };
            std::printf("%-17s %-10s", picture.name, target.name);
            double ours = 0;
            double black = 0;
            for (const Rule &rule : OurRules) {
                // The options carry over from one row to the next, so all three fields are set
                // every time.
                options.rule = rule.rule;
                options.method = rule.method;
                options.space = rule.space;
                const QImage made = maker.make(calculator, options).image;
                const double s = score(made, part);
                if (folder != temporary.path())
                    made.save(QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(QLatin1String(picture.name), QLatin1String(target.name), QLatin1String(rule.name)).replace(u' ', u'-')));
                if (rule.rule == PictureRule::Auto) {
                    ours = s;
                    black = blackShare(made, part);
                }
                std::printf(" %8.4f", s);
            }
            double best = 0;
            for (const MagickRule &rule : MagickRules) {
                const QImage made = magick(source, part.size(), rule.options, folder);
                const double s = made.isNull() ? 0 : score(made, made.rect());
                best = std::max(best, s);
                std::printf(" %8.4f", s);
            }
            // A tie counts as ahead.
            const bool ahead = ours >= best;
            // Only photographs are held to this: line art can be nearly all white and still be
            // right.
            const bool extreme = !picture.drawing && (black < 0.05 || black > 0.95);
            allAhead = allAhead && ahead && !extreme;
            std::printf(" %6.3f  %s%s\n", black, ahead ? "at least as good" : "BEHIND", extreme ? ", ALMOST ONE TONE" : "");
            if (!picture.drawing) {
                for (const Rule &rule : EncodedRules) {
                    options.rule = rule.rule;
                    options.method = rule.method;
                    options.space = rule.space;
                    spaceTotals.push_back({&rule, score(maker.make(calculator, options).image, part)});
                }
                for (const Rule &rule : OurRules) {
                    // Auto and None have no counterpart among the encoded rules, so only the three
                    // paired methods go in.
                    if (rule.rule != PictureRule::Dither || rule.method == DitherMethod::None)
                        continue;
                    options.rule = rule.rule;
                    options.method = rule.method;
                    options.space = rule.space;
                    spaceTotals.push_back({&rule, score(maker.make(calculator, options).image, part)});
                }
            }
        }
    }

    std::printf("\nWhere dithering works, mean blurred SSIM over the photographs and both targets:\n");
    // Spelled exactly as in the rule tables; the sums below are matched by these names.
    const std::pair<const char *, const char *> pairs[] = {{"fs", "fs-enc"}, {"atkinson", "atk-enc"}, {"ordered", "ord-enc"}};
    for (const auto &[linear, encoded] : pairs) {
        double sumLinear = 0, sumEncoded = 0;
        int n = 0;
        for (const auto &[rule, s] : spaceTotals) {
            if (QLatin1String(rule->name) == QLatin1String(linear)) {
                sumLinear += s;
                ++n;
            } else if (QLatin1String(rule->name) == QLatin1String(encoded)) {
                sumEncoded += s;
            }
        }
        // n counts the linear entries only and divides both sums. That holds because each pair was
        // scored equally often, six times: three photographs on two targets.
        std::printf("  %-9s linear light %.4f, encoded values %.4f\n", linear, sumLinear / n, sumEncoded / n);
    }

    // A preview as the import window makes it: a 640 x 480 photograph onto 239 x 103.
    PictureOptions options;
    options.scaled = true;
    std::vector<qint64> times;
    // An odd number of runs leaves one in the middle: after sorting, index 10 of 21 is the median,
    // which a few slow runs hardly move.
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Built inside the timed stretch, so the work of taking in the source image counts too.
        const PictureMaker maker(pictures.front().image);
        // Another brightness in every run, 0 to 20, so no run asks for the same picture as the one
        // before.
        options.tone.brightness = run;
        maker.make({QSize(239, 103), true, TargetColours::BlackWhite}, options);
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    std::printf("\nA preview of a 640 x 480 photograph onto 239 x 103, from the image: median %.1f ms (target 50 ms)\n",
                double(times[times.size() / 2]) / 1e6);
    std::printf("%s\n", allAhead ? "Our default is at least as good as the best ImageMagick rule on every picture."
                                 : "Our default is behind ImageMagick somewhere, or a photograph came out almost one tone.");
    // The verdict is only printed; the exit status is 0 even when the default is behind.
    return 0;
}
