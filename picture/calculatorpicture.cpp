#include "picture/calculatorpicture.h"

#include "codec/ti8xformat.h"
#include "picture/cepalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// How a photograph dithered by its own choice is made ready, in
// calculator pixels: smoothed within edges of this range of L* / 100,
// made bolder, then sharpened.
constexpr float GrainRange = 0.1F;
constexpr float EdgeAmount = 1.0F;
constexpr float EdgeSigma = 1.5F;
constexpr float ShapeAmount = 0.7F;
constexpr float ShapeSigma = 6.0F;

// A linear value through the tone adjustments, which work on encoded ones.
float tonedLinear(float linear, const Tone &tone)
{
    return tone.neutral() ? linear : LinearOfEncoded(Toned(EncodedOfLinear(linear), tone));
}

bool pureBlack(const std::uint8_t *p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}

// Draws dots (white 1) onto the picture's place in image and says
// whether any is black.
void setPixel(std::uint8_t *line, int x, Argb colour)
{
    std::memcpy(line + std::ptrdiff_t(x) * 4, &colour, sizeof colour);
}

// An Argb32 or Rgb32 raster of one colour; null for no memory.
Raster oneColour(int width, int height, Raster::Format format, Argb colour)
{
    Raster raster = Raster::make(width, height, format);
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t *line = raster.line(y);
        for (int x = 0; x < raster.width; ++x)
            setPixel(line, x, colour);
    }
    return raster;
}

bool DrawDots(Raster &image, const Placement &place, const std::vector<std::uint8_t> &dots)
{
    bool anyBlack = false;
    for (int y = 0; y < place.height; ++y) {
        std::uint8_t *line = image.line(place.y + y);
        for (int x = 0; x < place.width; ++x) {
            const bool black = !dots[std::size_t(y) * std::size_t(place.width) + std::size_t(x)];
            setPixel(line, place.x + x, black ? OpaqueBlack : OpaqueWhite);
            anyBlack = anyBlack || black;
        }
    }
    return anyBlack;
}

} // namespace

PictureMaker::PictureMaker(const Raster &source)
    : m_source(Rgba8Of(source))
{
    if (source.isNull() || m_source.empty())
        return;
    m_width = source.width;
    m_height = source.height;
    m_look = LookAt(view());
}

Rgba8View PictureMaker::view() const
{
    return {m_source.data(), m_width, m_height, std::ptrdiff_t(m_width) * 4};
}

const LinearPicture &PictureMaker::scaled(const Placement &place) const
{
    const auto same = [](const Placement &a, const Placement &b) {
        return a.width == b.width && a.height == b.height && a.source.x == b.source.x && a.source.y == b.source.y
               && a.source.width == b.source.width && a.source.height == b.source.height;
    };
    if (m_scaled.rgba.empty() || !same(place, m_scaledPlace)) {
        m_scaled = ResampleArea(view(), place.source, place.width, place.height);
        m_scaledPlace = place;
        ++m_scans;
    }
    return m_scaled;
}

const std::vector<std::uint8_t> &PictureMaker::lightness(bool overBlack) const
{
    std::vector<std::uint8_t> &plane = overBlack ? m_lightnessOverBlack : m_lightness;
    if (plane.empty()) {
        const Rgba8View source = view();
        plane.resize(std::size_t(source.width) * std::size_t(source.height));
        for (int y = 0; y < source.height; ++y) {
            const std::uint8_t *row = source.row(y);
            std::uint8_t *out = plane.data() + std::size_t(y) * std::size_t(source.width);
            for (int x = 0; x < source.width; ++x) {
                const std::uint8_t *p = row + std::size_t(x) * 4;
                out[x] = std::uint8_t(overBlack ? LightnessOverBlack(p) : LightnessOverWhite(p));
            }
        }
        ++m_scans;
    }
    return plane;
}

CalculatorPicture PictureMaker::make(const CalculatorTarget &target, const PictureOptions &options) const
{
    if (isNull())
        return {};
    const Placement place = PlaceFor(size(), target, options);
    if (place.canvasWidth <= 0 || place.canvasHeight <= 0)
        return {};
    switch (target.colours) {
    case TargetColours::BlackWhite:
        return twoTone(place, options);
    case TargetColours::Palette:
        return coloured(place, options, true);
    case TargetColours::FullColour:
        break;
    }
    return coloured(place, options, false);
}

CalculatorPicture PictureMaker::twoTone(const Placement &place, const PictureOptions &options) const
{
    CalculatorPicture result;
    result.rule = options.rule;
    result.method = options.method;
    result.threshold = options.threshold;
    if (options.rule == PictureRule::Auto) {
        result.chosen = !(m_look.blackAndWhite && options.tone.neutral());
        result.document = result.chosen && m_look.document;
        result.photograph = result.chosen && m_look.photograph && !result.document;
        // A picture black and white already keeps its pixels; scaled, its
        // lines stay black.
        result.rule = !result.chosen     ? PictureRule::BlackOnly
                      : result.document   ? PictureRule::Adaptive
                      : result.photograph ? PictureRule::Dither
                                          : PictureRule::Threshold;
        result.method = DefaultDitherMethod;
        result.threshold = m_look.threshold;
    }
    if (result.rule == PictureRule::Dither && result.method == DitherMethod::None) {
        result.rule = PictureRule::Threshold;
        result.threshold = DefaultThreshold;
    }

    Raster image = oneColour(place.canvasWidth, place.canvasHeight, Raster::Format::Rgb32,
                          options.blackBackground.value_or(false) ? OpaqueBlack : OpaqueWhite);
    if (image.isNull())
        return {};
    const bool anyBlack = result.rule == PictureRule::Dither
                              ? ditherInto(image, place, options, result.method, result.photograph)
                              : thresholdInto(image, place, options, result.rule, result.threshold, result.chosen);
    // Dark content that came out all white calls for another rule.
    if (!anyBlack) {
        const std::vector<std::uint8_t> &levels = lightness(false);
        result.noBlack = std::any_of(levels.begin(), levels.end(), [](std::uint8_t level) { return level < 192; });
    }
    result.image = image;
    return result;
}

bool PictureMaker::ditherInto(Raster &image, const Placement &place, const PictureOptions &options,
                              DitherMethod method, bool photograph) const
{
    // The picture's light, scaled, then dithered in the chosen space.
    const LinearPicture &scaledPicture = scaled(place);
    const float behind = options.blackBackground.value_or(false) ? 0.0F : 1.0F;
    std::vector<float> values(std::size_t(place.width) * std::size_t(place.height));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float *p = &scaledPicture.rgba[i * 4];
        const float light = LuminanceOverWhite(p) - (1.0F - behind) * (1.0F - p[3]);
        values[i] = InDitherSpace(tonedLinear(std::clamp(light, 0.0F, 1.0F), options.tone), options.space);
    }
    if (photograph) {
        // The photograph's own choice: its grain gone, its tones bolder,
        // its edges and its middle-sized shapes (eyes, a mouth, stripes) a
        // little stronger, which the dots then show as marks; measured
        // against plain binary search and the first default in
        // bench/quality.cpp, where the contact sheets show why.
        values = SmoothedWithinEdges(values, place.width, place.height, GrainRange);
        values = Bolder(values, place.width, place.height);
        values = Sharpened(values, place.width, place.height, EdgeAmount, EdgeSigma);
        values = Sharpened(values, place.width, place.height, ShapeAmount, ShapeSigma);
    }
    return DrawDots(image, place, DitherTwoTone(values, place.width, place.height, method));
}

bool PictureMaker::thresholdInto(Raster &image, const Placement &place, const PictureOptions &options,
                                 PictureRule rule, int threshold, bool chosen) const
{
    // Which pixels are black is decided on the source first, then
    // scaled down.
    std::array<int, 256> toned{};
    std::array<bool, 256> blackLevel{};
    for (int level = 0; level < 256; ++level) {
        toned[std::size_t(level)] = int(std::lround(Toned(float(level) / 255.0F, options.tone) * 255.0F));
        blackLevel[std::size_t(level)] = rule == PictureRule::BlackOnly ? toned[std::size_t(level)] == 0
                                                                         : toned[std::size_t(level)] < threshold;
    }
    const bool neutral = options.tone.neutral();
    const bool blackBehind = options.blackBackground.value_or(false);
    const bool adaptive = rule == PictureRule::Adaptive && !m_look.adaptive.empty();
    const bool byLevel = !(rule == PictureRule::BlackOnly && neutral);
    const std::uint8_t *levels = byLevel ? lightness(blackBehind).data() : nullptr;
    const auto isBlack = [&](const std::uint8_t *p, std::size_t at, int x, int y) {
        if (!byLevel)
            return pureBlack(p);
        const int level = levels[at];
        if (adaptive) {
            // Against the toned threshold, so that --invert swaps ink and paper.
            const float local = std::clamp(m_look.adaptive.at(x, y), 0.0F, 255.0F) / 255.0F;
            return float(toned[std::size_t(level)]) < Toned(local, options.tone) * 255.0F;
        }
        return blackLevel[std::size_t(level)];
    };
    const int x0 = std::clamp(int(std::lround(place.source.x)), 0, m_width - 1);
    const int y0 = std::clamp(int(std::lround(place.source.y)), 0, m_height - 1);
    const int w = std::clamp(int(std::lround(place.source.width)), 1, m_width - x0);
    const int h = std::clamp(int(std::lround(place.source.height)), 1, m_height - y0);
    const Rgba8View source = view();
    std::vector<std::uint8_t> ink(std::size_t(source.width) * std::size_t(source.height), 0);
    std::int64_t blacks = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(source.width) + std::size_t(x);
            const bool b = isBlack(source.row(y) + std::size_t(x) * 4, at, x, y);
            ink[at] = b ? 1 : 0;
            if (b && x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)
                ++blacks;
        }
    // The ink is the rarer tone (black only, for --black-only), which
    // InkOfShares keeps in thin lines.
    const bool inkIsBlack = rule == PictureRule::BlackOnly || blacks * 2 <= std::int64_t(w) * h;
    if (!inkIsBlack)
        for (std::uint8_t &b : ink)
            b = b ? 0 : 1;
    // The share of each result pixel's area that has ink, by the exact
    // part of every source pixel it covers: binning whole source pixels
    // instead weighs a result pixel of four source rows against one of
    // five and shifts everything by half a source pixel, so that of two
    // result pixels a line straddles the wrong one wins. Summed over the
    // ink itself, an area without any stays exactly 0.
    const std::vector<float> share = ResampleShare(ink, source.width, source.height, place.source, place.width, place.height);
    std::vector<std::uint8_t> dots = InkOfShares(share, place.width, place.height);
    if (chosen)
        KeepInkWeight(dots, share, place.width, place.height);
    if (inkIsBlack)
        for (std::uint8_t &d : dots)
            d = d ? 0 : 1;
    if (chosen && rule == PictureRule::Threshold)
        patternsInto(dots, place, options, threshold);
    return DrawDots(image, place, dots);
}

void PictureMaker::patternsInto(std::vector<std::uint8_t> &dots, const Placement &place, const PictureOptions &options,
                                int threshold) const
{
    // The tones as the adjustments make them, so that --invert makes the
    // paper black.
    std::vector<FlatTone> tones = m_look.tones;
    for (FlatTone &tone : tones)
        tone.level = int(std::lround(Toned(float(tone.level) / 255.0F, options.tone) * 255.0F));
    const std::array<float, 256> white = TonePatterns(tones, threshold);
    if (std::none_of(white.begin(), white.end(), [](float v) { return v >= 0; }))
        return;
    std::array<float, 256> ofSource;
    for (int level = 0; level < 256; ++level)
        ofSource[std::size_t(level)] = white[std::size_t(std::lround(Toned(float(level) / 255.0F, options.tone) * 255.0F))];
    // Each source pixel's white share, 1 to 255, where its tone is a pattern.
    const Rgba8View source = view();
    std::vector<std::uint8_t> mask(std::size_t(source.width) * std::size_t(source.height), 0);
    std::vector<std::uint8_t> levels(mask.size(), 0);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const float v = ofSource[std::size_t(LightnessOverWhite(source.row(y) + std::size_t(x) * 4))];
            if (v < 0)
                continue;
            const std::size_t at = std::size_t(y) * std::size_t(source.width) + std::size_t(x);
            mask[at] = 1;
            levels[at] = std::uint8_t(std::clamp(std::lround(v * 255.0F), 1L, 255L));
        }
    const std::vector<float> patterned =
        ResampleShare(mask, source.width, source.height, place.source, place.width, place.height);
    std::vector<float> whiteShare =
        ResampleLevels(levels, source.width, source.height, place.source, place.width, place.height);
    for (std::size_t i = 0; i < whiteShare.size(); ++i)
        whiteShare[i] = patterned[i] > 0 ? whiteShare[i] / patterned[i] : 0.0F;
    DrawPatterns(dots, patterned, whiteShare, place.width, place.height);
}

// Whether every pixel is fully transparent or opaque in a colour within
// RGB565's rounding of one of the palette's: a picture made on the
// calculator, which keeps its colours rather than being dithered.
bool PictureMaker::inPaletteColours() const
{
    std::array<bool, 65536> own{};
    const CeColours &table = CeColourTable();
    for (std::size_t i = 1; i < table.size(); ++i)
        own[Rgb565Of(table[i])] = true;
    const Rgba8View source = view();
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t *p = source.row(y);
        for (int x = 0; x < source.width; ++x, p += 4) {
            if (p[3] == 0)
                continue;
            if (p[3] != 255 || !own[Rgb565Of(ArgbOf(p[0], p[1], p[2]))])
                return false;
        }
    }
    return true;
}

CalculatorPicture PictureMaker::coloured(const Placement &place, const PictureOptions &options, bool palette) const
{
    CalculatorPicture result;
    result.rule = PictureRule::Dither;
    result.method = options.rule == PictureRule::Dither ? options.method : DitherMethod::None;
    if (result.method == DitherMethod::BinarySearch)
        result.method = DefaultPaletteMethod;
    if (palette && options.rule == PictureRule::Auto) {
        result.chosen = true;
        result.photograph = m_look.photograph && !(options.tone.neutral() && inPaletteColours());
        result.method = result.photograph ? DefaultPaletteMethod : DitherMethod::None;
    }
    const LinearPicture &picture = scaled(place);
    const std::size_t count = std::size_t(place.width) * std::size_t(place.height);
    const bool black = options.blackBackground.value_or(false);
    const bool filled = options.blackBackground.has_value();
    const float behind = black ? 0.0F : 1.0F;

    if (!palette) {
        Raster image = oneColour(place.canvasWidth, place.canvasHeight, Raster::Format::Argb32,
                                 black ? OpaqueBlack : OpaqueWhite);
        if (image.isNull())
            return {};
        for (int y = 0; y < place.height; ++y) {
            std::uint8_t *line = image.line(place.y + y) + std::ptrdiff_t(place.x) * 4;
            for (int x = 0; x < place.width; ++x) {
                const float *p = &picture.rgba[(std::size_t(y) * std::size_t(place.width) + std::size_t(x)) * 4];
                // Over the background where one is asked for, else as it is.
                const float a = filled ? 1.0F : p[3];
                if (a <= 0) {
                    setPixel(line, x, 0);
                    continue;
                }
                const auto channel = [&](float premultiplied) {
                    const float straight = filled ? premultiplied + (1.0F - p[3]) * behind : premultiplied / a;
                    return int(ByteOfLinear(tonedLinear(std::clamp(straight, 0.0F, 1.0F), options.tone)));
                };
                setPixel(line, x, ArgbOf(channel(p[0]), channel(p[1]), channel(p[2]), int(std::lround(a * 255.0F))));
            }
        }
        result.image = image;
        return result;
    }

    // A pixel less than half opaque is transparent, unless a background
    // is asked for; any other shows over white, or over the background.
    std::vector<float> rgb(count * 3);
    std::vector<std::uint8_t> opaque(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float *p = &picture.rgba[i * 4];
        opaque[i] = filled || p[3] >= 0.5F ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + std::size_t(c)] =
                tonedLinear(std::clamp(p[c] + (1.0F - p[3]) * behind, 0.0F, 1.0F), options.tone);
    }
    const std::vector<std::uint8_t> indices =
        DitherOntoPalette(rgb, opaque, place.width, place.height, result.method, CeDitherPalette(), options.space);
    Raster image = Raster::make(place.canvasWidth, place.canvasHeight, Raster::Format::CePalette);
    if (image.isNull())
        return {};
    const auto letterbox = std::uint8_t(!filled ? Ti8x::Transparent : NearestCeColour(black ? OpaqueBlack : OpaqueWhite));
    for (int y = 0; y < image.height; ++y)
        std::fill_n(image.line(y), image.width, letterbox);
    for (int y = 0; y < place.height; ++y)
        std::copy_n(indices.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(place.width)), place.width,
                    image.line(place.y + y) + place.x);
    result.image = image;
    return result;
}
