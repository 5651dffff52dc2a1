#include "canvas/picturerules.h"

#include <algorithm>
#include <cmath>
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
// the wanted values, writes the ones it chose and returns the output.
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
            const std::uint8_t shown = quantize(wanted, chosen);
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

std::vector<std::uint8_t> DitherTwoTone(const std::vector<float> &lightness, int width, int height,
                                        DitherMethod method)
{
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), 0);
    switch (method) {
    case DitherMethod::None:
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = lightness[i] >= 0.5F ? 1 : 0;
        return out;
    case DitherMethod::Ordered:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
                out[at] = lightness[at] > orderedThreshold(x, y) ? 1 : 0;
            }
        return out;
    case DitherMethod::FloydSteinberg:
    case DitherMethod::Atkinson:
        break;
    }
    return diffuse<1>(lightness, nullptr, width, height, tapsOf(method), true,
                      [](const std::array<float, 1> &wanted, std::array<float, 1> &chosen) {
                          chosen[0] = wanted[0] < 0.5F ? 0.0F : 1.0F;
                          return std::uint8_t(chosen[0] > 0 ? 1 : 0);
                      });
}

std::vector<std::uint8_t> DitherOntoPalette(const std::vector<float> &rgb, const std::vector<std::uint8_t> &mask,
                                            int width, int height, DitherMethod method, const DitherPalette &palette)
{
    const auto nearest = [&](std::array<float, 3> wanted, std::array<float, 3> &chosen) {
        for (float &c : wanted)
            c = std::clamp(c, 0.0F, 1.0F);
        const int index = palette.nearest(wanted);
        chosen = palette.colours[std::size_t(index)];
        return std::uint8_t(index);
    };
    if (method == DitherMethod::FloydSteinberg || method == DitherMethod::Atkinson) {
        // A colour beyond the palette's reach would pile up error that
        // nothing can pay back; the wanted colour is kept within it.
        return diffuse<3>(rgb, &mask, width, height, tapsOf(method), false,
                          [&](std::array<float, 3> &wanted, std::array<float, 3> &chosen) {
                              for (float &c : wanted)
                                  c = std::clamp(c, 0.0F, 1.0F);
                              return nearest(wanted, chosen);
                          });
    }
    std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), 0);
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

int LightnessOverWhite(const std::uint8_t *rgba)
{
    const float *linear = LinearOfByte();
    const float a = float(rgba[3]) / 255.0F;
    const float y = (0.2126F * linear[rgba[0]] + 0.7152F * linear[rgba[1]] + 0.0722F * linear[rgba[2]]) * a + 1.0F - a;
    return encodedByteTable()[std::size_t(std::clamp(y, 0.0F, 1.0F) * 4096.0F + 0.5F)];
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
    look.threshold = OtsuThreshold(histogram, 128);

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
        for (int i = std::max(level - 3, 0); i <= std::min(level + 3, 255); ++i)
            flat[std::size_t(i)] = true;
    }
    std::size_t continuous = 0;
    for (const std::array<int, 5> &s : samples)
        continuous += std::none_of(s.begin(), s.end(), [&](int l) { return flat[std::size_t(l)]; }) ? 1 : 0;
    look.continuous = samples.empty() ? 0 : double(continuous) / double(samples.size());
    look.photograph = look.continuous > 0.1;
    return look;
}
