/*
 * Scales pictures by averaging the source area under each result pixel, and works out where a
 * scaled picture sits on its canvas. Both axes are handled alike: a table of source indices and
 * weights is built for each, and a result pixel sums the products of its column and row weights.
 * Colours are averaged as linear light, through a byte table, with conversions back to encoded
 * values beside it. Masks and levels take the same path one channel at a time. The lookup tables
 * are built on first use and only read afterwards.
 */
#include "picture/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Four floats in one register where the processor has them.
using Lanes = float __attribute__((vector_size(16)));

struct Contribution
{
    int index;
    float weight;
};

// For each result pixel along an axis, the source pixels it covers and by
// how much, the weights adding up to one.
struct AxisWeights
{
    std::vector<std::size_t> first;   // count + 1 offsets into taps
    std::vector<Contribution> taps;
};

// Result pixel i covers origin + i * step up to one step further, in source pixels. With origin 0,
// length 5 and count 2 the step is 2.5: pixel 0 covers 1, 1 and 0.5 of sources 0 to 2, giving
// weights 0.4, 0.4 and 0.2. Both count and sourceSize must be above 0, which the callers check
// first.
AxisWeights axisWeights(double origin, double length, int count, int sourceSize)
{
    AxisWeights axis;
    axis.first.reserve(std::size_t(count) + 1);
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        axis.first.push_back(axis.taps.size());
        const double from = origin + i * step;
        const double to = from + step;
        const int lo = std::clamp(int(std::floor(from)), 0, sourceSize - 1);
        // The - 1 leaves out a pixel that starts exactly where the span ends: a span up to 2.0
        // stops at index 1.
        const int hi = std::clamp(int(std::ceil(to)) - 1, lo, sourceSize - 1);
        double total = 0;
        const std::size_t start = axis.taps.size();
        for (int k = lo; k <= hi; ++k) {
            const double covered = std::min(to, double(k + 1)) - std::max(from, double(k));
            if (covered > 0) {
                axis.taps.push_back({k, float(covered)});
                total += covered;
            }
        }
        // A span of no length, or one wholly outside the source, covers nothing; the nearest pixel
        // then stands in, so no result pixel is left without a tap.
        if (total <= 0) {
            axis.taps.push_back({lo, 1.0F});
            total = 1;
        }
        // Dividing by what was really covered, not by step, keeps the sum at one where the span
        // runs over the source's edge.
        for (std::size_t t = start; t < axis.taps.size(); ++t)
            axis.taps[t].weight = float(axis.taps[t].weight / total);
    }
    // The closing offset lets readers use first[i + 1] for the last pixel too.
    axis.first.push_back(axis.taps.size());
    return axis;
}

} // namespace

float LinearOfEncoded(float encoded)
{
    // The sRGB curve: a straight piece near black, a power above it.
    return encoded <= 0.04045F ? encoded / 12.92F : std::pow((encoded + 0.055F) / 1.055F, 2.4F);
}

float EncodedOfLinear(float linear)
{
    // Negative input gives 0 and never reaches the power.
    if (linear <= 0.0031308F)
        return std::max(linear, 0.0F) * 12.92F;
    return std::min(1.055F * std::pow(linear, 1.0F / 2.4F) - 0.055F, 1.0F);
}

const float *LinearOfByte()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = LinearOfEncoded(float(i) / 255.0F);
        return t;
    }();
    return table.data();
}

// Rounds to the nearest byte on the encoded scale without computing a power for each call. For
// 0.0011 the index is 4, whose byte is 3; edge[3] is about 0.00106, so one step up gives 4.
std::uint8_t ByteOfLinear(float linear)
{
    // The linear value halfway between each byte's and the next, with a
    // coarse index into them: the index gives the byte below, and at
    // most a step or two of the exact edges settles it.
    constexpr int Steps = 4096;
    struct Table
    {
        std::array<float, 256> edge;   // edge[b]: between byte b and b + 1 (edge[255] above all)
        std::array<std::uint8_t, Steps + 1> below;
    };
    static const Table table = [] {
        Table t{};
        for (int b = 0; b < 255; ++b)
            t.edge[std::size_t(b)] = LinearOfEncoded((float(b) + 0.5F) / 255.0F);
        // Above every value looked up, so both searches stop at 255 at the latest.
        t.edge[255] = 2.0F;
        int b = 0;
        for (int i = 0; i <= Steps; ++i) {
            // The edges rise with b, so b carries on from one index to the next. A value exactly
            // on an edge belongs to the upper byte, as in the search below.
            while (t.edge[std::size_t(b)] <= float(i) / Steps)
                ++b;
            t.below[std::size_t(i)] = std::uint8_t(b);
        }
        return t;
    }();
    // Written as a negation so that NaN also gives 0 and is never turned into an index.
    if (!(linear > 0.0F))
        return 0;
    if (linear >= 1.0F)
        return 255;
    // Truncation picks a point at or below the value, so the starting byte is never too high and
    // the search need only go up.
    int b = table.below[std::size_t(linear * Steps)];
    while (linear >= table.edge[std::size_t(b)])
        ++b;
    return std::uint8_t(b);
}

Placement PlacePicture(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, bool scaled,
                       PictureShape shape, bool fixedCanvas)
{
    Placement p;
    p.width = sourceWidth;
    p.height = sourceHeight;
    p.source = {0, 0, double(sourceWidth), double(sourceHeight)};
    // Unscaled, the picture keeps its size even when larger than the box; on a fixed canvas its
    // offset is then negative, such as -10 for 120 pixels across a box of 100.
    if (scaled && sourceWidth > 0 && sourceHeight > 0) {
        const double across = double(boxWidth) / sourceWidth;
        const double down = double(boxHeight) / sourceHeight;
        switch (shape) {
        case PictureShape::Fit:
            // Fit shrinks but never enlarges. A 400 x 100 picture in a 100 x 50 box takes the
            // scale 0.25 and becomes 100 x 25. The clamps need a box of at least 1 x 1.
            if (sourceWidth > boxWidth || sourceHeight > boxHeight) {
                const double scale = std::min(across, down);
                // A very long, thin picture keeps at least one pixel across.
                p.width = std::clamp(int(std::lround(sourceWidth * scale)), 1, boxWidth);
                p.height = std::clamp(int(std::lround(sourceHeight * scale)), 1, boxHeight);
            }
            break;
        // Fills the box and crops the longer side evenly: 400 x 100 into 100 x 100 has scale 1 and
        // shows the 100 columns from x = 150.
        case PictureShape::Cover: {
            const double scale = std::max(across, down);
            p.width = boxWidth;
            p.height = boxHeight;
            // The minimum keeps rounding in the division from reaching past the source.
            const double shownWidth = std::min(boxWidth / scale, double(sourceWidth));
            const double shownHeight = std::min(boxHeight / scale, double(sourceHeight));
            p.source = {(sourceWidth - shownWidth) / 2, (sourceHeight - shownHeight) / 2, shownWidth, shownHeight};
            break;
        }
        case PictureShape::Stretch:
            p.width = boxWidth;
            p.height = boxHeight;
            break;
        }
    }
    p.canvasWidth = fixedCanvas ? boxWidth : p.width;
    p.canvasHeight = fixedCanvas ? boxHeight : p.height;
    p.x = (p.canvasWidth - p.width) / 2;
    p.y = (p.canvasHeight - p.height) / 2;
    return p;
}

// The colours come out multiplied by alpha: opaque white averaged equally with a fully transparent
// pixel gives 0.5 in all four channels, whatever colour the transparent one holds. Dividing by the
// alpha channel gives the plain colour back. Sizes of zero or less give an empty picture.
LinearPicture ResampleArea(const Rgba8View &source, const SourceRect &rect, int width, int height)
{
    LinearPicture out;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return out;
    out.width = width;
    out.height = height;
    out.rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0.0F);
    const AxisWeights across = axisWeights(rect.x, rect.width, width, source.width);
    const AxisWeights down = axisWeights(rect.y, rect.height, height, source.height);
    const float *linear = LinearOfByte();
    // Each alpha byte / 255 once, not a division a tap.
    std::array<float, 256> alpha{};
    for (int i = 0; i < 256; ++i)
        alpha[std::size_t(i)] = float(i) / 255.0F;
    for (int y = 0; y < height; ++y) {
        float *line = out.rgba.data() + std::size_t(y) * std::size_t(width) * 4;
        for (std::size_t v = down.first[std::size_t(y)]; v < down.first[std::size_t(y) + 1]; ++v) {
            const std::uint8_t *in = source.row(down.taps[v].index);
            const float wy = down.taps[v].weight;
            for (int x = 0; x < width; ++x) {
                // The four channels side by side, each added to in the
                // order it always was (the alpha lane's weight times 1).
                Lanes acc;
                // Copied in and out because the float buffer need not be aligned as the vector
                // type requires.
                std::memcpy(&acc, line + std::size_t(x) * 4, sizeof acc);
                for (std::size_t h = across.first[std::size_t(x)]; h < across.first[std::size_t(x) + 1]; ++h) {
                    const std::uint8_t *p = in + std::size_t(across.taps[h].index) * 4;
                    const float w = wy * across.taps[h].weight * alpha[p[3]];
                    const Lanes value = {linear[p[0]], linear[p[1]], linear[p[2]], 1.0F};
                    acc += w * value;
                }
                std::memcpy(line + std::size_t(x) * 4, &acc, sizeof acc);
            }
        }
    }
    return out;
}

namespace {

// Each result pixel's area-weighted mean of value(byte) over the source
// pixels it covers; where value is 0 nothing is added, so that an area
// without any stays exactly 0.
template<typename Value>
std::vector<float> resampleBytes(const std::vector<std::uint8_t> &bytes, int sourceWidth, int sourceHeight,
                                 const SourceRect &rect, int width, int height, Value value)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return {};
    std::vector<float> out(std::size_t(width) * std::size_t(height), 0.0F);
    const AxisWeights across = axisWeights(rect.x, rect.width, width, sourceWidth);
    const AxisWeights down = axisWeights(rect.y, rect.height, height, sourceHeight);
    for (int y = 0; y < height; ++y) {
        float *line = out.data() + std::size_t(y) * std::size_t(width);
        for (std::size_t v = down.first[std::size_t(y)]; v < down.first[std::size_t(y) + 1]; ++v) {
            // Rows are packed without padding, so bytes must hold sourceWidth * sourceHeight
            // entries.
            const std::uint8_t *in = bytes.data() + std::size_t(down.taps[v].index) * std::size_t(sourceWidth);
            const float wy = down.taps[v].weight;
            for (int x = 0; x < width; ++x)
                for (std::size_t h = across.first[std::size_t(x)]; h < across.first[std::size_t(x) + 1]; ++h)
                    if (in[across.taps[h].index])
                        line[x] += wy * across.taps[h].weight * value(in[across.taps[h].index]);
        }
    }
    return out;
}

} // namespace

// Any nonzero mask byte counts as fully set: 0, 1, 255, 0 averaged into one pixel gives 0.5.
std::vector<float> ResampleShare(const std::vector<std::uint8_t> &mask, int sourceWidth, int sourceHeight,
                                 const SourceRect &rect, int width, int height)
{
    return resampleBytes(mask, sourceWidth, sourceHeight, rect, width, height, [](std::uint8_t) { return 1.0F; });
}

// Levels are averaged as they stand, with no sRGB decoding: 0, 255, 51, 0 into one pixel gives (1
// + 0.2) / 4 = 0.3.
std::vector<float> ResampleLevels(const std::vector<std::uint8_t> &levels, int sourceWidth, int sourceHeight,
                                  const SourceRect &rect, int width, int height)
{
    return resampleBytes(levels, sourceWidth, sourceHeight, rect, width, height,
                         [](std::uint8_t level) { return float(level) / 255.0F; });
}
