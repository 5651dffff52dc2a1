/*
 * Maps pictures onto the palette of TiCePalette(), either pixel by pixel or by spreading the
 * error. Colours go from 8-bit sRGB to linear light and on to CIELAB, where one search, shared by
 * both ways of mapping, finds the nearest entry. The tables are built on first use, each from the
 * one before: 8-bit colours, their linear and Lab forms, then the dithering palette. Index 0 is
 * kept for transparency, so the search never returns it.
 */
#include "picture/cepalette.h"

#include "codec/ti8xfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Linear = std::array<float, 3>;
using Lab = std::array<float, 3>;

float linearOf(int channel)
{
    const float c = float(channel) / 255.0F;
    // The sRGB curve, straight near black: channel 128 comes out at about 0.216, not 0.5, which is
    // why errors are not spread on raw channel values.
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

Linear linearOf(Argb colour)
{
    return {linearOf(RedOf(colour)), linearOf(GreenOf(colour)), linearOf(BlueOf(colour))};
}

float labCurve(float t)
{
    constexpr float Delta = 6.0F / 29.0F;
    // The two pieces meet at t = (6/29)^3, where both give 6/29; the straight one avoids the cube
    // root's endless slope at zero.
    return t > Delta * Delta * Delta ? std::cbrt(t) : t / (3 * Delta * Delta) + 4.0F / 29.0F;
}

// Linear sRGB to CIELAB, white point D65.
Lab labOf(const Linear &c)
{
    // Dividing by the white point brings white to about 1 on each axis, so greys get a and b near
    // 0.
    const float x = (0.4124F * c[0] + 0.3576F * c[1] + 0.1805F * c[2]) / 0.95047F;
    const float y = 0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2];
    const float z = (0.0193F * c[0] + 0.1192F * c[1] + 0.9505F * c[2]) / 1.08883F;
    const float fx = labCurve(x);
    const float fy = labCurve(y);
    const float fz = labCurve(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

struct PaletteSpace
{
    std::array<Linear, Ti8x::PaletteSize> linear;
    std::array<Lab, Ti8x::PaletteSize> lab;
};

const PaletteSpace &paletteSpace()
{
    static const PaletteSpace space = [] {
        PaletteSpace s;
        const CeColours &table = CeColourTable();
        for (int i = 0; i < Ti8x::PaletteSize; ++i) {
            s.linear[i] = linearOf(table[i]);
            s.lab[i] = labOf(s.linear[i]);
        }
        return s;
    }();
    return space;
}

int nearestIndex(const Linear &colour)
{
    const Lab lab = labOf(colour);
    const PaletteSpace &space = paletteSpace();
    int best = 1;
    float bestDistance = std::numeric_limits<float>::max();
    // Starts past the transparent entry. The squared distance orders entries as the root would,
    // and on a tie the lower index stays.
    for (int i = 1; i < Ti8x::PaletteSize; ++i) {
        const float dl = lab[0] - space.lab[i][0];
        const float da = lab[1] - space.lab[i][1];
        const float db = lab[2] - space.lab[i][2];
        const float distance = dl * dl + da * da + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool isTransparent(Argb colour)
{
    return AlphaOf(colour) < 128;
}

Raster mapNearest(const Raster &picture)
{
    Raster out = Raster::make(picture.width, picture.height, Raster::Format::CePalette);
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t *line = out.line(y);
        for (int x = 0; x < out.width; ++x) {
            const Argb colour = picture.pixel(x, y);
            line[x] = std::uint8_t(isTransparent(colour) ? Ti8x::Transparent : NearestCeColour(DrawnOverWhite(colour)));
        }
    }
    return out;
}

Raster mapDithered(const Raster &picture)
{
    Raster out = Raster::make(picture.width, picture.height, Raster::Format::CePalette);
    if (out.isNull())
        return out;
    const std::size_t width = std::size_t(out.width);
    std::vector<float> rgb(width * std::size_t(out.height) * 3);
    std::vector<std::uint8_t> opaque(width * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const Argb in = picture.pixel(int(x), y);
            const std::size_t at = std::size_t(y) * width + x;
            // Alpha 127 is marked transparent, 128 opaque. The colour is filled in either way, so
            // both buffers keep the same pixel order.
            opaque[at] = isTransparent(in) ? 0 : 1;
            const Linear colour = linearOf(DrawnOverWhite(in));
            std::copy(colour.begin(), colour.end(), rgb.begin() + std::ptrdiff_t(at * 3));
        }
    }
    // The buffer and the palette's colours are both in linear light, as DitherSpace::Linear says;
    // they have to change together.
    const std::vector<std::uint8_t> indices =
        DitherOntoPalette(rgb, opaque, out.width, out.height, DitherMethod::FloydSteinberg, CeDitherPalette(),
                          DitherSpace::Linear);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(indices.begin() + std::ptrdiff_t(std::size_t(y) * width), width, out.line(y));
    return out;
}

} // namespace

Argb DrawnOverWhite(Argb colour)
{
    const int a = AlphaOf(colour);
    // Adding 127 rounds to the nearest: black at alpha 128 gives 32512 / 255 = 127. Alpha 255
    // returns the channel unchanged, alpha 0 gives 255.
    const auto blend = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return ArgbOf(blend(RedOf(colour)), blend(GreenOf(colour)), blend(BlueOf(colour)));
}

Argb RgbOf565(std::uint16_t value)
{
    const int r = value >> 11 & 0x1F;
    const int g = value >> 5 & 0x3F;
    const int b = value & 0x1F;
    // Repeating the top bits reaches the full range: 31 becomes 248 | 7 = 255, where the shift
    // alone would stop at 248.
    return ArgbOf(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
}

std::uint16_t Rgb565Of(Argb colour)
{
    const int r = (RedOf(colour) * 31 + 127) / 255;
    const int g = (GreenOf(colour) * 63 + 127) / 255;
    const int b = (BlueOf(colour) * 31 + 127) / 255;
    return std::uint16_t(r << 11 | g << 5 | b);
}

const CeColours &CeColourTable()
{
    static const CeColours table = [] {
        CeColours colours{};
        const auto palette = TiCePalette();
        for (std::size_t i = 0; i < colours.size() && i < palette.size(); ++i)
            colours[i] = RgbOf565(palette[i].rgb565);
        // Set after the loop, to replace whatever the palette holds at this index.
        colours[Ti8x::Transparent] = ArgbOf(255, 255, 255, 0);
        return colours;
    }();
    return table;
}

const DitherPalette &CeDitherPalette()
{
    static const DitherPalette palette = [] {
        DitherPalette p;
        const PaletteSpace &space = paletteSpace();
        p.colours.assign(space.linear.begin(), space.linear.end());
        p.colours[Ti8x::Transparent] = {1.0F, 1.0F, 1.0F};
        // The same search as NearestCeColour, so both mappings agree on what is nearest.
        p.nearest = nearestIndex;
        p.first = 1;
        return p;
    }();
    return palette;
}

int NearestCeColour(Argb colour)
{
    // Alpha is ignored here, so a translucent colour must go through DrawnOverWhite first.
    return nearestIndex(linearOf(colour));
}

Raster ToCePalette(const Raster &picture, CeMapping mapping)
{
    if (picture.isNull())
        return {};
    return mapping == CeMapping::Dither ? mapDithered(picture) : mapNearest(picture);
}
