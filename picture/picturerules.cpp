#include "picture/picturerules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

struct Tap
{
    int dx;
    int dy;
    float weight;
};

constexpr Tap FloydSteinbergTaps[] = {{1, 0, 7.0F / 16}, {-1, 1, 3.0F / 16}, {0, 1, 5.0F / 16}, {1, 1, 1.0F / 16}};
constexpr Tap AtkinsonTaps[] = {{1, 0, 1.0F / 8}, {2, 0, 1.0F / 8}, {-1, 1, 1.0F / 8},
                                {0, 1, 1.0F / 8}, {1, 1, 1.0F / 8}, {0, 2, 1.0F / 8}};
// The error reaches at most two pixels to either side and two rows down.
constexpr int Margin = 2;
constexpr int Rows = 3;

std::span<const Tap> tapsOf(DitherMethod method)
{
    return method == DitherMethod::Atkinson ? std::span<const Tap>(AtkinsonTaps)
                                            : std::span<const Tap>(FloydSteinbergTaps);
}

// Error diffusion of Channels values a pixel, serpentine. quantize takes
// the pixel's index and wanted values, writes the ones it chose and
// returns the output.
// Primed, the first row is run once more before itself, unwritten: the
// error it leaves primes the row, which would otherwise start from none
// and, between black and white, show its first dots late (a dark grey's
// first row all black). A palette's colours lie near enough not to need it.
template<int Channels, typename Quantize>
std::vector<std::uint8_t> diffuse(const std::vector<float> &values, const std::vector<std::uint8_t> *mask, int width,
                                  int height, std::span<const Tap> taps, bool primed, Quantize quantize)
{
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), 0);
    const std::size_t stride = (std::size_t(width) + 2 * Margin) * Channels;
    std::vector<float> error(stride * Rows, 0.0F);
    for (int y = primed ? -1 : 0; y < height; ++y) {
        const bool forward = (y + 2) % 2 == 0;
        const std::size_t source = std::size_t(std::max(y, 0)) * std::size_t(width);
        float *here = error.data() + std::size_t((y + Rows) % Rows) * stride;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const std::size_t at = source + std::size_t(x);
            if (mask && !(*mask)[at])
                continue;
            std::array<float, Channels> wanted;
            std::array<float, Channels> chosen;
            for (int c = 0; c < Channels; ++c)
                wanted[c] = values[at * Channels + c] + here[std::size_t(x + Margin) * Channels + c];
            const std::uint8_t shown = quantize(at, wanted, chosen);
            if (y >= 0)
                out[at] = shown;
            for (const Tap &tap : taps) {
                if (y + tap.dy >= height)
                    continue;
                float *row = error.data() + std::size_t((y + tap.dy + Rows) % Rows) * stride;
                const int to = x + (forward ? tap.dx : -tap.dx) + Margin;
                for (int c = 0; c < Channels; ++c)
                    row[std::size_t(to) * Channels + c] += (wanted[c] - chosen[c]) * tap.weight;
            }
        }
        std::fill(here, here + stride, 0.0F);
    }
    return out;
}

// Bayer's 8 x 8 threshold matrix, each level once.
int bayer(int x, int y)
{
    int value = 0;
    for (int bit = 0; bit < 3; ++bit) {
        const int bx = x >> bit & 1;
        const int by = y >> bit & 1;
        value |= ((bx ^ by) << 1 | by) << (2 * (2 - bit));
    }
    return value;
}

float orderedThreshold(int x, int y)
{
    return (float(bayer(x & 7, y & 7)) + 0.5F) / 64.0F;
}

// EncodedOfLinear at 4096 steps, for a lightness of every source pixel.
const std::array<std::uint8_t, 4097> &encodedByteTable()
{
    static const std::array<std::uint8_t, 4097> table = [] {
        std::array<std::uint8_t, 4097> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::uint8_t(std::lround(EncodedOfLinear(float(i) / 4096.0F) * 255.0F));
        return t;
    }();
    return table;
}


// Beyond the border of size pixels, the picture taken as mirrored.
int mirrored(int i, int size)
{
    if (i < 0)
        i = -i;
    else if (i >= size)
        i = 2 * size - 2 - i;
    return std::clamp(i, 0, size - 1);
}

// Equal shares summed over different weights differ in their last bits:
// within SameShare they are equal, so that no pixel of an even edge
// passes for a peak along it.
constexpr float SameShare = 1.0F / 4096;

// Levels within this of a flat tone's own belong to it.
constexpr int ToneReach = 3;

// Lightness of a byte value, L* from 0 to 100.
float lightnessOfByte(double encoded)
{
    return LightnessOfLinear(LinearOfEncoded(float(encoded / 255.0)));
}

// A picture reduced for its analysis: cells of step x step source
// pixels, each the mean of at most a few samples of it, as lightness
// (encoded, 0 to 1, over white) and as OKLab chroma.
struct Reduced
{
    int width = 0;
    int height = 0;
    int step = 1;
    std::vector<float> grey;
    std::vector<float> chroma;
};

Reduced reduced(const Rgba8View &source, int longest)
{
    Reduced r;
    r.step = std::max(1, (std::max(source.width, source.height) + longest - 1) / longest);
    r.width = std::max(1, source.width / r.step);
    r.height = std::max(1, source.height / r.step);
    r.grey.resize(std::size_t(r.width) * std::size_t(r.height));
    r.chroma.resize(r.grey.size());
    // At most four samples a side in each cell.
    const int stride = std::max(1, r.step / 4);
    const float *linear = LinearOfByte();
    for (int cy = 0; cy < r.height; ++cy)
        for (int cx = 0; cx < r.width; ++cx) {
            std::array<float, 3> sum{};
            int grey = 0;
            int n = 0;
            for (int y = cy * r.step; y < std::min((cy + 1) * r.step, source.height); y += stride)
                for (int x = cx * r.step; x < std::min((cx + 1) * r.step, source.width); x += stride) {
                    const std::uint8_t *p = source.row(y) + std::size_t(x) * 4;
                    const float a = float(p[3]) / 255.0F;
                    for (int c = 0; c < 3; ++c)
                        sum[std::size_t(c)] += linear[p[c]] * a + 1.0F - a;
                    grey += LightnessOverWhite(p);
                    ++n;
                }
            for (float &c : sum)
                c /= float(std::max(n, 1));
            const std::size_t at = std::size_t(cy) * std::size_t(r.width) + std::size_t(cx);
            // The lightness averaged as seen, so that thin strokes stay as
            // dark as they look.
            r.grey[at] = float(grey) / (255.0F * float(std::max(n, 1)));
            const std::array<float, 3> lab = OklabOfLinear(sum);
            r.chroma[at] = std::hypot(lab[1], lab[2]);
        }
    return r;
}

// A running window of radius r along rows, then columns: the mean, or
// the largest value.
std::vector<float> windowed(const std::vector<float> &in, int width, int height, int r, bool largest)
{
    std::vector<float> across(in.size());
    std::vector<float> out(in.size());
    const auto pass = [&](const std::vector<float> &from, std::vector<float> &to, int length, int lines,
                          std::size_t along, std::size_t between) {
        for (int line = 0; line < lines; ++line) {
            const float *src = from.data() + std::size_t(line) * between;
            float *dst = to.data() + std::size_t(line) * between;
            if (largest) {
                for (int i = 0; i < length; ++i) {
                    float m = 0;
                    for (int k = std::max(i - r, 0); k <= std::min(i + r, length - 1); ++k)
                        m = std::max(m, src[std::size_t(k) * along]);
                    dst[std::size_t(i) * along] = m;
                }
                continue;
            }
            double sum = 0;
            int lo = 0;
            int hi = -1;
            for (int i = 0; i < length; ++i) {
                while (hi < std::min(i + r, length - 1))
                    sum += src[std::size_t(++hi) * along];
                while (lo < i - r)
                    sum -= src[std::size_t(lo++) * along];
                dst[std::size_t(i) * along] = float(sum / (hi - lo + 1));
            }
        }
    };
    pass(in, across, width, height, 1, std::size_t(width));
    pass(across, out, height, width, std::size_t(width), 1);
    return out;
}

// Whether a picture is ink on paper. Its paper is found as the largest
// lightness near each cell, smoothed (a shadow lowers it gently); each
// cell against it is paper, ink or neither. A page has mostly paper,
// some ink and little between, in thin strokes (not a silhouette's
// solid shapes) and with little strong colour (not a cartoon on white).
bool inkOnPaper(const Reduced &r, int radius)
{
    const std::vector<float> paper = windowed(windowed(r.grey, r.width, r.height, radius, true), r.width, r.height,
                                              radius, false);
    const std::size_t count = r.grey.size();
    std::vector<std::uint8_t> ink(count, 0);
    std::size_t papers = 0, inks = 0, between = 0, dark = 0, coloured = 0;
    for (std::size_t i = 0; i < count; ++i) {
        coloured += r.chroma[i] > 0.08F ? 1 : 0;
        if (paper[i] <= 0.35F) {
            ++dark;
            continue;
        }
        const float share = r.grey[i] / paper[i];
        if (share > 0.85F) {
            ++papers;
        } else if (share < 0.6F) {
            ++inks;
            ink[i] = 1;
        } else {
            ++between;
        }
    }
    const double n = double(count);
    if (papers < 0.55 * n || inks < 0.01 * n || inks > 0.3 * n || between > 0.2 * n || between > 3 * inks
        || dark > 0.2 * n || coloured > 0.15 * n)
        return false;
    // Ink with ink all around it, two cells each way: the inside of shapes.
    std::size_t inside = 0;
    for (int y = 2; y + 2 < r.height; ++y)
        for (int x = 2; x + 2 < r.width; ++x) {
            bool all = true;
            for (int v = y - 2; v <= y + 2 && all; ++v)
                for (int u = x - 2; u <= x + 2 && all; ++u)
                    all = ink[std::size_t(v) * std::size_t(r.width) + std::size_t(u)] != 0;
            inside += all ? 1 : 0;
        }
    return double(inside) <= 0.15 * double(inks);
}

// Sauvola's thresholds: the local mean lowered where the picture is flat
// (by k, against the deviation of R), so that paper without ink, even in
// shadow, stays white while ink beside it is darker than its surround.
ThresholdMap sauvola(const Reduced &r, int radius)
{
    constexpr float K = 0.2F;
    constexpr float R = 0.5F;
    std::vector<float> squares(r.grey.size());
    for (std::size_t i = 0; i < squares.size(); ++i)
        squares[i] = r.grey[i] * r.grey[i];
    const std::vector<float> mean = windowed(r.grey, r.width, r.height, radius, false);
    const std::vector<float> meanSquare = windowed(squares, r.width, r.height, radius, false);
    ThresholdMap map;
    map.width = r.width;
    map.height = r.height;
    map.step = r.step;
    map.level.resize(r.grey.size());
    for (std::size_t i = 0; i < map.level.size(); ++i) {
        const float deviation = std::sqrt(std::max(meanSquare[i] - mean[i] * mean[i], 0.0F));
        map.level[i] = 255.0F * mean[i] * (1.0F + K * (deviation / R - 1.0F));
    }
    return map;
}

} // namespace

float Toned(float encoded, const Tone &tone)
{
    float v = encoded + float(tone.brightness) / 200.0F;
    if (tone.contrast != 0) {
        const float c = float(tone.contrast) / 100.0F;
        // Up to a hundredfold steeper at 100, flat grey at -100.
        const float factor = c > 0 ? 1.0F / (1.0F - 0.99F * c) : 1.0F + c;
        v = (v - 0.5F) * factor + 0.5F;
    }
    v = std::clamp(v, 0.0F, 1.0F);
    if (tone.gamma != 1.0 && tone.gamma > 0)
        v = std::pow(v, float(1.0 / tone.gamma));
    return tone.invert ? 1.0F - v : v;
}

float LightnessOfLinear(float linear)
{
    constexpr float Epsilon = 216.0F / 24389.0F;
    constexpr float Kappa = 24389.0F / 27.0F;
    const float y = std::clamp(linear, 0.0F, 1.0F);
    return y > Epsilon ? 116.0F * std::cbrt(y) - 16.0F : Kappa * y;
}

float InDitherSpace(float linear, DitherSpace space)
{
    switch (space) {
    case DitherSpace::Lightness:
        return LightnessOfLinear(linear) / 100.0F;
    case DitherSpace::Encoded:
        return EncodedOfLinear(std::clamp(linear, 0.0F, 1.0F));
    case DitherSpace::Linear:
        break;
    }
    return std::clamp(linear, 0.0F, 1.0F);
}

std::vector<std::uint8_t> DitherTwoTone(const std::vector<float> &values, int width, int height,
                                        DitherMethod method)
{
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), 0);
    switch (method) {
    case DitherMethod::None:
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = values[i] >= 0.5F ? 1 : 0;
        return out;
    case DitherMethod::Ordered:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
                out[at] = values[at] > orderedThreshold(x, y) ? 1 : 0;
            }
        return out;
    case DitherMethod::FloydSteinberg:
    case DitherMethod::Atkinson:
    case DitherMethod::BinarySearch:
        break;
    }
    out = diffuse<1>(values, nullptr, width, height,
                     tapsOf(method), true,
                     [](std::size_t, const std::array<float, 1> &wanted, std::array<float, 1> &chosen) {
                         chosen[0] = wanted[0] < 0.5F ? 0.0F : 1.0F;
                         return std::uint8_t(chosen[0] > 0 ? 1 : 0);
                     });
    if (method == DitherMethod::BinarySearch)
        out = RefinedBySearch(values, width, height, std::move(out));
    return out;
}

std::vector<std::uint8_t> RefinedBySearch(const std::vector<float> &values, int width, int height,
                                          std::vector<std::uint8_t> dots, float sigma)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || dots.size() != count || values.size() != count || !(sigma > 0))
        return dots;
    // The error the eye sees is the blurred difference e = h * (dots -
    // values); its energy changes with a dot's toggle by a * a * c(0) + 2
    // a * ce(m), where c is h's autocorrelation (for a Gaussian, a
    // Gaussian of sigma times the root of two) and ce = c * (dots -
    // values), kept up to date as dots change.
    const int radius = std::max(1, int(std::ceil(3.0F * sigma * std::sqrt(2.0F))));
    const int side = 2 * radius + 1;
    std::vector<float> c(std::size_t(side) * std::size_t(side));
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            c[std::size_t((dy + radius) * side + dx + radius)] = std::exp(-float(dx * dx + dy * dy) / (4 * sigma * sigma));
    const float *centre = c.data() + std::size_t(radius * side + radius);
    std::vector<float> ce(count, 0.0F);
    const auto spread = [&](int x, int y, float amount) {
        const int top = std::max(y - radius, 0);
        const int bottom = std::min(y + radius, height - 1);
        const int left = std::max(x - radius, 0);
        const int right = std::min(x + radius, width - 1);
        for (int v = top; v <= bottom; ++v) {
            float *row = ce.data() + std::size_t(v) * std::size_t(width) + left;
            const float *weights = centre + std::ptrdiff_t(v - y) * side + (left - x);
            for (int u = 0; u <= right - left; ++u)
                row[u] += amount * weights[u];
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            spread(x, y, float(dots[at]) - values[at]);
        }

    constexpr int Neighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // Passes until one changes almost nothing: the last few changes move
    // the picture less than a pass costs.
    constexpr int MostPasses = 16;
    const std::size_t enough = std::max<std::size_t>(1, count / 1000);
    for (int pass = 0; pass < MostPasses; ++pass) {
        std::size_t changes = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
                const float a = dots[at] ? -1.0F : 1.0F;
                float best = 1.0F + 2.0F * a * ce[at];
                int swap = -1;
                for (int k = 0; k < 8; ++k) {
                    const int u = x + Neighbours[k][0];
                    const int v = y + Neighbours[k][1];
                    if (u < 0 || u >= width || v < 0 || v >= height)
                        continue;
                    const std::size_t other = std::size_t(v) * std::size_t(width) + std::size_t(u);
                    if (dots[other] == dots[at])
                        continue;
                    const float change = 2.0F - 2.0F * centre[Neighbours[k][1] * side + Neighbours[k][0]]
                                         + 2.0F * a * (ce[at] - ce[other]);
                    if (change < best) {
                        best = change;
                        swap = k;
                    }
                }
                if (best >= -1e-4F)
                    continue;
                dots[at] ^= 1;
                spread(x, y, a);
                if (swap >= 0) {
                    const int u = x + Neighbours[swap][0];
                    const int v = y + Neighbours[swap][1];
                    dots[std::size_t(v) * std::size_t(width) + std::size_t(u)] ^= 1;
                    spread(u, v, -a);
                }
                ++changes;
            }
        }
        if (changes < enough)
            break;
    }
    return dots;
}

std::vector<float> Sharpened(const std::vector<float> &values, int width, int height, float amount, float sigma)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || values.size() != count || !(sigma > 0) || amount == 0)
        return values;
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[std::size_t(i + radius)] = std::exp(-float(i * i) / (2 * sigma * sigma));
    for (float &k : kernel)
        k /= sum;
    // Beyond the border the picture is taken as mirrored, so that its
    // edge is no step to sharpen.
    const auto mirrored = [](int i, int size) {
        while (size > 1 && (i < 0 || i >= size))
            i = i < 0 ? -i : 2 * size - 2 - i;
        return size > 1 ? i : 0;
    };
    std::vector<float> across(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[std::size_t(i + radius)] * values[std::size_t(y) * std::size_t(width) + std::size_t(mirrored(x + i, width))];
            across[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
        }
    std::vector<float> out(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float blurred = 0;
            for (int i = -radius; i <= radius; ++i)
                blurred += kernel[std::size_t(i + radius)] * across[std::size_t(mirrored(y + i, height)) * std::size_t(width) + std::size_t(x)];
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            out[at] = std::clamp(values[at] + amount * (values[at] - blurred), 0.0F, 1.0F);
        }
    return out;
}

std::vector<float> SmoothedWithinEdges(const std::vector<float> &values, int width, int height, float range)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || values.size() != count || !(range > 0))
        return values;
    constexpr int Radius = 2;
    constexpr int Side = 2 * Radius + 1;
    std::array<float, Side * Side> near{};
    for (int dy = -Radius; dy <= Radius; ++dy)
        for (int dx = -Radius; dx <= Radius; ++dx)
            near[std::size_t((dy + Radius) * Side + dx + Radius)] = std::exp(-float(dx * dx + dy * dy) / 2);
    // Likeness by table, at steps far finer than a dither's.
    constexpr int Steps = 1024;
    std::array<float, Steps + 1> like{};
    for (int i = 0; i <= Steps; ++i) {
        const float d = float(i) / Steps;
        like[std::size_t(i)] = std::exp(-d * d / (2 * range * range));
    }
    std::vector<float> out(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float c = values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            float sum = 0;
            float weight = 0;
            for (int dy = -Radius; dy <= Radius; ++dy) {
                const int v = y + dy;
                if (v < 0 || v >= height)
                    continue;
                for (int dx = -Radius; dx <= Radius; ++dx) {
                    const int u = x + dx;
                    if (u < 0 || u >= width)
                        continue;
                    const float o = values[std::size_t(v) * std::size_t(width) + std::size_t(u)];
                    const int step = std::min(int(std::abs(o - c) * Steps + 0.5F), Steps);
                    const float k = near[std::size_t((dy + Radius) * Side + dx + Radius)] * like[std::size_t(step)];
                    sum += k * o;
                    weight += k;
                }
            }
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = sum / weight;
        }
    return out;
}

std::vector<float> Bolder(const std::vector<float> &values, int width, int height)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || values.size() != count)
        return values;
    double mean = 0;
    for (const float v : values)
        mean += v;
    mean /= double(count);
    double spread = 0;
    for (const float v : values)
        spread += (v - mean) * (v - mean);
    spread = std::sqrt(spread / double(count));
    // At 100 pixels high (the TI-92's screen), contrast to a deviation of
    // Spread, never less than Least; at fewer pixels more, as a feature
    // is fewer dots; never more than Most, which a flat grey picture (the
    // moon's face) would ask for. Then a quarter more, so that the last
    // tenth of the way to white or black becomes white or black rather
    // than a scatter of lone dots.
    constexpr double Spread = 0.3;
    constexpr double Least = 1.5;
    constexpr double Most = 2.5;
    constexpr double Ends = 0.1;
    const double size = std::sqrt(100.0 / std::max(std::min(width, height), 1));
    const double k = std::clamp(std::max(Spread * size / std::max(spread, 1e-3), Least * size), 1.0, Most)
                     / (1 - 2 * Ends);
    // What goes beyond white or black is lost, more on one side than the
    // other where the picture is mostly light or dark (a dark coat against
    // a light sky), and the picture comes out lighter or darker. Up to
    // Drift (five points of L*) that is left, as it makes a light backdrop
    // cleaner; beyond it the middle moves until the mean is that far off.
    constexpr double Drift = 0.05;
    const auto stretched = [&](double middle, std::size_t i) {
        return std::clamp(middle + (values[i] - mean) * k, 0.0, 1.0);
    };
    const auto meanAt = [&](double middle) {
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            sum += stretched(middle, i);
        return sum / double(count);
    };
    double middle = mean;
    const double drifted = meanAt(mean) - mean;
    if (std::abs(drifted) > Drift) {
        const double wanted = mean + (drifted > 0 ? Drift : -Drift);
        double low = 0;
        double high = 1;
        for (int step = 0; step < 24; ++step) {
            middle = (low + high) / 2;
            (meanAt(middle) < wanted ? low : high) = middle;
        }
    }
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = float(stretched(middle, i));
    return out;
}

std::array<float, 3> OklabOfLinear(const std::array<float, 3> &c)
{
    const float l = std::cbrt(0.4122214708F * c[0] + 0.5363325363F * c[1] + 0.0514459929F * c[2]);
    const float m = std::cbrt(0.2119034982F * c[0] + 0.6806995451F * c[1] + 0.1073969566F * c[2]);
    const float s = std::cbrt(0.0883024619F * c[0] + 0.2817188376F * c[1] + 0.6299787005F * c[2]);
    return {0.2104542553F * l + 0.7936177850F * m - 0.0040720468F * s,
            1.9779984951F * l - 2.4285922050F * m + 0.4505937099F * s,
            0.0259040371F * l + 0.7827717662F * m - 0.8086757660F * s};
}

std::vector<std::uint8_t> DitherOntoPalette(const std::vector<float> &rgb, const std::vector<std::uint8_t> &mask,
                                            int width, int height, DitherMethod method, const DitherPalette &palette,
                                            DitherSpace space)
{
    const bool diffused = method != DitherMethod::Ordered && method != DitherMethod::None;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (space != DitherSpace::Linear && method != DitherMethod::None) {
        // Differences of colour count ChromaWeight times those of
        // lightness: the greys lie far apart in lightness, and the
        // nearest to a dark grey would otherwise often be the navy.
        constexpr float ChromaWeight = 3.0F;
        // A pixel of less chroma than Neutral is a grey: it takes one of
        // the palette's greys and passes on no error of colour, which
        // nothing would pay back (the greys' own faint tints add up, row
        // after row, until a green or a magenta dot pays them).
        constexpr float Neutral = 0.025F;
        // OKLab's colour axes, with L* for the lightness: the same
        // lightness as black and white dither in, steeper than OKLab's
        // near black.
        const auto labOf = [](const std::array<float, 3> &c) {
            std::array<float, 3> lab = OklabOfLinear(c);
            lab[0] = LightnessOfLinear(0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2]) / 100.0F;
            return lab;
        };
        std::vector<std::array<float, 3>> lab;
        std::vector<bool> grey;
        for (const std::array<float, 3> &colour : palette.colours) {
            lab.push_back(labOf(colour));
            grey.push_back(std::hypot(lab.back()[1], lab.back()[2]) < Neutral);
        }
        const auto nearest = [&](const std::array<float, 3> &wanted, bool greysOnly = false) {
            int best = palette.first;
            float bestDistance = std::numeric_limits<float>::max();
            for (std::size_t i = std::size_t(palette.first); i < lab.size(); ++i) {
                if (greysOnly && !grey[i])
                    continue;
                const float dl = wanted[0] - lab[i][0];
                const float da = wanted[1] - lab[i][1];
                const float db = wanted[2] - lab[i][2];
                const float distance = dl * dl + ChromaWeight * (da * da + db * db);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = int(i);
                }
            }
            return best;
        };
        std::vector<float> values(count * 3);
        std::vector<bool> neutral(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::array<float, 3> c = labOf({std::clamp(rgb[i * 3], 0.0F, 1.0F), std::clamp(rgb[i * 3 + 1], 0.0F, 1.0F),
                                                  std::clamp(rgb[i * 3 + 2], 0.0F, 1.0F)});
            std::copy(c.begin(), c.end(), values.begin() + std::ptrdiff_t(i * 3));
            neutral[i] = std::hypot(c[1], c[2]) < Neutral;
        }
        if (diffused) {
            return diffuse<3>(values, &mask, width, height, tapsOf(method), false,
                              [&](std::size_t at, std::array<float, 3> &wanted, std::array<float, 3> &chosen) {
                                  // Within what the palette can pay back.
                                  wanted[0] = std::clamp(wanted[0], 0.0F, 1.0F);
                                  wanted[1] = std::clamp(wanted[1], -0.35F, 0.35F);
                                  wanted[2] = std::clamp(wanted[2], -0.35F, 0.35F);
                                  const int index = nearest(wanted, neutral[at]);
                                  chosen = lab[std::size_t(index)];
                                  if (neutral[at]) {
                                      chosen[1] = wanted[1];
                                      chosen[2] = wanted[2];
                                  }
                                  return std::uint8_t(index);
                              });
        }
        // Ordered: the lightness moved by up to the widest gap between
        // neighbouring greys (black to dark grey).
        constexpr float Spread = 0.4F;
        std::vector<std::uint8_t> out(count, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
                if (!mask[at])
                    continue;
                const float shift = (orderedThreshold(x, y) - 0.5F) * Spread;
                out[at] = std::uint8_t(nearest({values[at * 3] + shift, values[at * 3 + 1], values[at * 3 + 2]}, neutral[at]));
            }
        return out;
    }

    const auto nearest = [&](std::array<float, 3> wanted, std::array<float, 3> &chosen) {
        for (float &c : wanted)
            c = std::clamp(c, 0.0F, 1.0F);
        const int index = palette.nearest(wanted);
        chosen = palette.colours[std::size_t(index)];
        return std::uint8_t(index);
    };
    if (diffused) {
        // A colour beyond the palette's reach would pile up error that
        // nothing can pay back; the wanted colour is kept within it.
        return diffuse<3>(rgb, &mask, width, height,
                          tapsOf(method), false,
                          [&](std::size_t, std::array<float, 3> &wanted, std::array<float, 3> &chosen) {
                              for (float &c : wanted)
                                  c = std::clamp(c, 0.0F, 1.0F);
                              return nearest(wanted, chosen);
                          });
    }
    std::vector<std::uint8_t> out(count, 0);
    // Ordered dithering moves each colour by up to half the distance
    // between neighbouring greys of a palette of a few levels.
    constexpr float Spread = 0.3F;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (!mask[at])
                continue;
            const float shift = method == DitherMethod::Ordered ? (orderedThreshold(x, y) - 0.5F) * Spread : 0.0F;
            std::array<float, 3> chosen;
            out[at] = nearest({rgb[at * 3] + shift, rgb[at * 3 + 1] + shift, rgb[at * 3 + 2] + shift}, chosen);
        }
    }
    return out;
}

float ThresholdMap::at(int x, int y) const
{
    const double u = std::clamp((x + 0.5) / step - 0.5, 0.0, double(width - 1));
    const double v = std::clamp((y + 0.5) / step - 0.5, 0.0, double(height - 1));
    const int x0 = int(u);
    const int y0 = int(v);
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const float fx = float(u - x0);
    const float fy = float(v - y0);
    const auto cell = [&](int cx, int cy) { return level[std::size_t(cy) * std::size_t(width) + std::size_t(cx)]; };
    const float top = cell(x0, y0) + fx * (cell(x1, y0) - cell(x0, y0));
    const float bottom = cell(x0, y1) + fx * (cell(x1, y1) - cell(x0, y1));
    return top + fy * (bottom - top);
}

int LightnessOverWhite(const std::uint8_t *rgba)
{
    const float *linear = LinearOfByte();
    const float a = float(rgba[3]) / 255.0F;
    const float y = (0.2126F * linear[rgba[0]] + 0.7152F * linear[rgba[1]] + 0.0722F * linear[rgba[2]]) * a + 1.0F - a;
    return encodedByteTable()[std::size_t(std::clamp(y, 0.0F, 1.0F) * 4096.0F + 0.5F)];
}

int LightnessOverBlack(const std::uint8_t *rgba)
{
    const float *linear = LinearOfByte();
    const float a = float(rgba[3]) / 255.0F;
    const float y = (0.2126F * linear[rgba[0]] + 0.7152F * linear[rgba[1]] + 0.0722F * linear[rgba[2]]) * a;
    return encodedByteTable()[std::size_t(std::clamp(y, 0.0F, 1.0F) * 4096.0F + 0.5F)];
}

std::vector<std::uint8_t> InkOfShares(const std::vector<float> &share, int width, int height)
{
    std::vector<std::uint8_t> ink(share.size(), 0);
    if (width <= 0 || height <= 0 || share.size() != std::size_t(width) * std::size_t(height))
        return ink;
    // Beyond the border the picture is taken as mirrored: taken as empty,
    // every edge of ink meeting the border would peak there.
    const auto inkAt = [&](int x, int y) {
        return share[std::size_t(mirrored(y, height)) * std::size_t(width) + std::size_t(mirrored(x, width))];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float c = inkAt(x, y);
            // A peak with a drawn pixel on one side across it and no
            // ink at all on the other is the rim of a shape already
            // drawn (the top of a circle), not part of a thin line.
            const auto rim = [&](float a, float b) { return a + SameShare >= 0.5F && b == 0; };
            const auto peak = [&](int dx, int dy) {
                const float left = inkAt(x - dy, y + dx);
                const float right = inkAt(x + dy, y - dx);
                return c > inkAt(x - dx, y - dy) + SameShare && c + SameShare >= inkAt(x + dx, y + dy) && !rim(left, right)
                       && !rim(right, left);
            };
            ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                c + SameShare >= 0.5F || (c > 0 && (peak(1, 0) || peak(0, 1) || peak(1, 1) || peak(1, -1)));
        }
    return ink;
}

void KeepInkWeight(std::vector<std::uint8_t> &ink, const std::vector<float> &share, int width, int height)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || ink.size() != count || share.size() != count)
        return;
    // Beyond the border the picture is taken as mirrored: a line meeting
    // it goes on, and ends nowhere there.
    const auto at = [&](int x, int y) {
        return std::size_t(mirrored(y, height)) * std::size_t(width) + std::size_t(mirrored(x, width));
    };
    // Crowded: at least CrowdedDots of a 3 x 3 block drawn, more than
    // CrowdedWeight times the ink it covers. A line thinner than a dot
    // drawn as one is darker than its ink, but alone, or crossing
    // another, it never fills such a block.
    constexpr float CrowdedDots = 6;
    constexpr float CrowdedWeight = 2.5F;
    const std::vector<std::uint8_t> drawn = ink;
    const auto crowded = [&](int x, int y) {
        float black = 0;
        float covered = 0;
        for (int v = y - 1; v <= y + 1; ++v)
            for (int u = x - 1; u <= x + 1; ++u) {
                black += float(drawn[at(u, v)]);
                covered += share[at(u, v)];
            }
        return black >= CrowdedDots && black > CrowdedWeight * covered;
    };
    // There a faint dot goes where it is the outer side of a stroke two
    // dots thick: beside a stronger one, with nothing drawn beyond it. The
    // stroke stays whole, one dot thick; a line one dot thick loses no dot
    // but at an end, so that a grid or a diagram keeps every line.
    constexpr int Sides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = at(x, y);
            if (!drawn[i] || share[i] >= 0.5F || !crowded(x, y))
                continue;
            bool outer = false;
            for (const auto &d : Sides) {
                const std::size_t stronger = at(x + d[0], y + d[1]);
                outer = outer || (drawn[stronger] && share[stronger] > share[i] + SameShare && !drawn[at(x - d[0], y - d[1])]);
            }
            if (outer)
                ink[i] = 0;
        }
}

std::array<float, 256> TonePatterns(const std::vector<FlatTone> &tones, int threshold)
{
    std::array<float, 256> white;
    white.fill(-1);
    if (tones.size() < 3)
        return white;
    const FlatTone &paper = tones.front();
    const bool lightPaper = paper.level >= threshold;
    const FlatTone *ink = nullptr;
    for (const FlatTone &tone : tones)
        if ((tone.level >= threshold) != lightPaper
            && (!ink || (lightPaper ? tone.level < ink->level : tone.level > ink->level)))
            ink = &tone;
    if (!ink)
        return white;
    const float paperL = lightnessOfByte(paper.level);
    const float inkL = lightnessOfByte(ink->level);
    // Nearer an end than these shares of the way, a tone takes that end:
    // a pattern of a dot in five or fewer reads as the end with specks,
    // and a navy title bar stays black behind its text.
    constexpr float NearInk = 0.2F;
    constexpr float NearPaper = 0.15F;
    for (const FlatTone &tone : tones) {
        if (&tone == &paper || &tone == ink)
            continue;
        const float along = (lightnessOfByte(tone.level) - inkL) / (paperL - inkL);
        if (along <= NearInk || along >= 1 - NearPaper)
            continue;
        for (int i = std::max(tone.level - ToneReach, 0); i <= std::min(tone.level + ToneReach, 255); ++i)
            white[std::size_t(i)] = lightPaper ? along : 1 - along;
    }
    return white;
}

void DrawPatterns(std::vector<std::uint8_t> &dots, const std::vector<float> &patterned, const std::vector<float> &white,
                  int width, int height)
{
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (count == 0 || dots.size() != count || patterned.size() != count || white.size() != count)
        return;
    // Of about the same white share: within less than the least step
    // between two tones that both show as patterns.
    constexpr float Alike = 0.04F;
    const auto at = [&](int x, int y) {
        return std::size_t(std::clamp(y, 0, height - 1)) * std::size_t(width) + std::size_t(std::clamp(x, 0, width - 1));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float here = white[at(x, y)];
            bool inside = true;
            for (int v = y - 1; v <= y + 1 && inside; ++v)
                for (int u = x - 1; u <= x + 1 && inside; ++u)
                    inside = patterned[at(u, v)] >= 0.5F && std::abs(white[at(u, v)] - here) < Alike;
            if (inside)
                dots[at(x, y)] = here > orderedThreshold(x, y) ? 1 : 0;
        }
}

int OtsuThreshold(const std::array<std::uint64_t, 256> &histogram, int fallback)
{
    double total = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += double(histogram[std::size_t(i)]);
        sum += double(i) * double(histogram[std::size_t(i)]);
    }
    if (total == 0)
        return fallback;
    double below = 0;
    double sumBelow = 0;
    double best = 0;
    int firstBest = -1;
    int lastBest = -1;
    // t splits [0, t) from [t, 256).
    for (int t = 1; t < 256; ++t) {
        below += double(histogram[std::size_t(t - 1)]);
        sumBelow += double(t - 1) * double(histogram[std::size_t(t - 1)]);
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double meanBelow = sumBelow / below;
        const double meanAbove = (sum - sumBelow) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best * (1 + 1e-9)) {
            best = between;
            firstBest = lastBest = t;
        } else if (between >= best * (1 - 1e-9) && firstBest >= 0) {
            lastBest = t;
        }
    }
    // Two levels alone leave every threshold between them as good: the middle.
    return firstBest < 0 ? fallback : (firstBest + lastBest + 1) / 2;
}

PictureLook LookAt(const Rgba8View &source)
{
    PictureLook look;
    if (source.width <= 0 || source.height <= 0)
        return look;
    // Pixels at full resolution, each with its four neighbours, on a grid
    // of at most about 512 x 512 points.
    const std::int64_t pixels = std::int64_t(source.width) * source.height;
    const int step = std::max(1, int(std::ceil(std::sqrt(double(pixels) / (512.0 * 512.0)))));
    std::array<std::uint64_t, 256> histogram{};
    look.blackAndWhite = true;
    const auto lightness = [&](int x, int y) {
        const std::uint8_t *p = source.row(y) + std::size_t(x) * 4;
        return LightnessOverWhite(p);
    };
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t *p = source.row(y);
        for (int x = 0; x < source.width && look.blackAndWhite; ++x, p += 4) {
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            look.blackAndWhite = p[3] == 255 && (black || white);
        }
        if (!look.blackAndWhite)
            break;
    }
    // Two flat tones: as line art as can be, and any threshold splits them.
    if (look.blackAndWhite)
        return look;
    std::vector<std::array<int, 5>> samples;
    for (int y = 0; y < source.height; y += step) {
        for (int x = 0; x < source.width; x += step) {
            const int c = lightness(x, y);
            samples.push_back({c, x > 0 ? lightness(x - 1, y) : c, x + 1 < source.width ? lightness(x + 1, y) : c,
                               y > 0 ? lightness(x, y - 1) : c, y + 1 < source.height ? lightness(x, y + 1) : c});
            ++histogram[std::size_t(c)];
        }
    }
    // By lightness, unless nothing (or everything) is darker than the
    // middle while the tones are far apart: light grey text on white.
    constexpr int Middle = DefaultThreshold;
    const int otsu = OtsuThreshold(histogram, Middle);
    std::uint64_t darker = 0;
    double sumDark = 0;
    double sumLight = 0;
    std::uint64_t below = 0;
    for (int i = 0; i < 256; ++i) {
        const std::uint64_t n = histogram[std::size_t(i)];
        darker += i < Middle ? n : 0;
        (i < otsu ? sumDark : sumLight) += double(i) * double(n);
        below += i < otsu ? n : 0;
    }
    const double total = double(samples.size());
    look.threshold = Middle;
    if ((double(darker) < 0.01 * total || double(darker) > 0.99 * total) && below > 0 && double(below) < total) {
        const double apart = lightnessOfByte(sumLight / (total - double(below))) - lightnessOfByte(sumDark / double(below));
        if (apart >= 25)
            look.threshold = otsu;
    }

    // Flat tones are sharp peaks of the histogram: most of a peak's pixels
    // within two levels of it, few in the levels around.
    const auto count = [&](int from, int to) {
        std::uint64_t n = 0;
        for (int i = std::max(from, 0); i <= std::min(to, 255); ++i)
            n += histogram[std::size_t(i)];
        return n;
    };
    std::array<int, 256> order;
    for (int i = 0; i < 256; ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return histogram[std::size_t(a)] > histogram[std::size_t(b)]; });
    std::array<bool, 256> flat{};
    constexpr int MostTones = 16;
    int tones = 0;
    const double least = double(samples.size()) * 0.005;
    for (const int level : order) {
        if (tones == MostTones || double(histogram[std::size_t(level)]) < least / 5)
            break;
        if (flat[std::size_t(level)])
            continue;
        const std::uint64_t inner = count(level - 2, level + 2);
        const std::uint64_t outer = count(level - 8, level - 3) + count(level + 3, level + 8);
        if (double(inner) < least || inner < 3 * outer)
            continue;
        ++tones;
        look.tones.push_back({level, double(inner) / total});
        for (int i = std::max(level - ToneReach, 0); i <= std::min(level + ToneReach, 255); ++i)
            flat[std::size_t(i)] = true;
    }
    std::size_t continuous = 0;
    for (const std::array<int, 5> &s : samples)
        continuous += std::none_of(s.begin(), s.end(), [&](int l) { return flat[std::size_t(l)]; }) ? 1 : 0;
    look.continuous = samples.empty() ? 0 : double(continuous) / double(samples.size());
    look.photograph = look.continuous > 0.1;
    if (look.photograph) {
        const Reduced cells = reduced(source, 400);
        const int radius = std::max(3, std::min(cells.width, cells.height) / 24);
        look.document = inkOnPaper(cells, radius);
        if (look.document)
            look.adaptive = sauvola(cells, radius);
    }
    return look;
}
