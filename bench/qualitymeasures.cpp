/*
 * Scores how close one picture comes to another, in most measures by first reducing a picture to a
 * plane: one double a pixel, row by row from the top left. A plane carries no dimensions, so the
 * measures comparing two planes also take width and height, which both planes must match. The SSIM
 * rests on separable Gaussian filtering, while the error through the eye's point spread does its
 * own two-dimensional sum. The two dot measures skip planes and compare grey values with 128.
 */
#include "qualitymeasures.h"

#include "picture/picturerules.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Transparency has to go before light is measured: a fully transparent pixel counts as white,
// whatever colour its bytes hold.
QImage overWhite(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

template<typename Of>
Plane planeOf(const QImage &image, Of of)
{
    const QImage flat = overWhite(image);
    const float *linear = LinearOfByte();
    Plane plane;
    plane.reserve(std::size_t(flat.width()) * std::size_t(flat.height()));
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x) {
            const QRgb c = flat.pixel(x, y);
            plane.push_back(of(0.2126 * linear[qRed(c)] + 0.7152 * linear[qGreen(c)] + 0.0722 * linear[qBlue(c)]));
        }
    return plane;
}

// Two one-dimensional passes, rows then columns, equal one square kernel at less cost: 22 products
// a pixel rather than 121 for 11 weights. The kernel needs an odd length, to have a middle, and a
// sum of 1, to leave flat areas unchanged.
Plane filtered(const Plane &in, int width, int height, const std::vector<double> &kernel)
{
    const int radius = int(kernel.size() / 2);
    Plane across(in.size()), out(in.size());
    // Beyond the border the picture is mirrored, so that an edge is not a
    // step into nothing.
    const auto mirrored = [](int i, int size) {
        // A single pixel reflects onto itself; the loop below would swing between 1 and -1 without
        // end.
        if (size == 1)
            return 0;
        // The border pixel is not repeated: with size 5, -2 reads 2 and 5 reads 3. A wide kernel
        // may need several reflections: with size 2, 3 goes to -1 and then to 1.
        while (i < 0 || i >= size)
            i = i < 0 ? -i : 2 * size - 2 - i;
        return i;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[std::size_t(i + radius)] * in[std::size_t(y * width + mirrored(x + i, width))];
            across[std::size_t(y * width + x)] = v;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[std::size_t(i + radius)] * across[std::size_t(mirrored(y + i, height) * width + x)];
            out[std::size_t(y * width + x)] = v;
        }
    return out;
}

std::vector<double> gaussian(double sigma)
{
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[std::size_t(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double &k : kernel)
        k /= sum;
    return kernel;
}

} // namespace

Plane LightPlane(const QImage &image)
{
    return planeOf(image, [](double y) { return y; });
}

Plane LightnessPlane(const QImage &image)
{
    return planeOf(image, [](double y) { return double(LightnessOfLinear(float(y))) / 100.0; });
}

double BlurredSsim(const Plane &a, const Plane &b, int width, int height)
{
    const std::vector<double> eye = gaussian(1.0), window = gaussian(1.5);
    const Plane x = filtered(a, width, height, eye);
    const Plane y = filtered(b, width, height, eye);
    Plane xx(x.size()), yy(x.size()), xy(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A variance is the windowed mean of the squares less the square of the windowed mean, so
        // the products are taken before the window filter runs.
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const Plane mx = filtered(x, width, height, window), my = filtered(y, width, height, window);
    const Plane sxx = filtered(xx, width, height, window), syy = filtered(yy, width, height, window),
                sxy = filtered(xy, width, height, window);
    // Scaled for planes from 0 to 1, these keep black or flat areas from dividing by zero: two
    // black planes score 1, while flat white against flat black scores about 0.0001.
    constexpr double C1 = 0.01 * 0.01, C2 = 0.03 * 0.03;
    double total = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i], cov = sxy[i] - mx[i] * my[i];
        total += ((2 * mx[i] * my[i] + C1) * (2 * cov + C2)) / ((mx[i] * mx[i] + my[i] * my[i] + C1) * (vx + vy + C2));
    }
    return total / double(x.size());
}

double SeenError(const Plane &a, const Plane &b, int width, int height)
{
    // The point spread is not separable; summed in two dimensions.
    constexpr double Rho = 0.6;
    constexpr int Radius = 6;
    std::vector<double> spread;
    double sum = 0;
    for (int dy = -Radius; dy <= Radius; ++dy)
        for (int dx = -Radius; dx <= Radius; ++dx) {
            const double r2 = double(dx * dx + dy * dy) / (Rho * Rho);
            spread.push_back(std::pow(1 + r2, -1.5));
            sum += spread.back();
        }
    // With weights that sum to 1, an even difference of 0.1 comes out as 10.
    for (double &s : spread)
        s /= sum;
    double total = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double seen = 0;
            for (int dy = -Radius; dy <= Radius; ++dy) {
                // Past the border the nearest edge pixel repeats, unlike the mirroring in
                // filtered.
                const int v = std::clamp(y + dy, 0, height - 1);
                for (int dx = -Radius; dx <= Radius; ++dx) {
                    const int u = std::clamp(x + dx, 0, width - 1);
                    const std::size_t at = std::size_t(v * width + u);
                    // Differences keep their sign until the sum is done, so a dot too dark beside
                    // one too light partly cancels, as dots blend in the eye.
                    seen += spread[std::size_t((dy + Radius) * (2 * Radius + 1) + dx + Radius)] * (a[at] - b[at]);
                }
            }
            total += seen * seen;
        }
    return 100 * std::sqrt(total / (double(width) * height));
}

double MeanOf(const Plane &plane)
{
    double sum = 0;
    for (const double v : plane)
        sum += v;
    return plane.empty() ? 0 : 100 * sum / double(plane.size());
}

double SameShare(const QImage &a, const QImage &b)
{
    int same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += (qGray(a.pixel(x, y)) < 128) == (qGray(b.pixel(x, y)) < 128) ? 1 : 0;
    return double(same) / (double(a.width()) * a.height());
}

double LoneDotShare(const QImage &image)
{
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int lone = 0;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x) {
            bool alone = true;
            for (int dy = -1; dy <= 1 && alone; ++dy)
                for (int dx = -1; dx <= 1 && alone; ++dx)
                    alone = (dx == 0 && dy == 0) || dark(x + dx, y + dy) != dark(x, y);
            lone += alone ? 1 : 0;
        }
    // A 5 x 4 picture has 3 x 2 = 6 pixels with eight neighbours. Clamping each side stops a 1 x 1
    // picture from turning -1 x -1 into 1.
    const int inner = std::max(image.width() - 2, 0) * std::max(image.height() - 2, 0);
    return inner > 0 ? double(lone) / inner : 0;
}
