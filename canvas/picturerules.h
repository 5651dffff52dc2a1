#pragma once

// How a picture's tones become the few a calculator shows, on plain
// buffers below QtGui: tone adjustments, thresholds, dithering onto black
// and white or onto a palette, and what kind of picture a source is.

#include "canvas/resample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Adjustments on the sRGB-encoded values, before any rule: they are
// meant as the eye judges them. Brightness and contrast go from -100 to
// 100, gamma from 0.1 to 10 (above 1 lighter).
struct Tone
{
    int brightness = 0;
    int contrast = 0;
    double gamma = 1.0;
    bool invert = false;

    bool neutral() const { return brightness == 0 && contrast == 0 && gamma == 1.0 && !invert; }
};
inline constexpr double LeastGamma = 0.1;
inline constexpr double MostGamma = 10.0;

// An encoded value from 0 to 1, adjusted.
float Toned(float encoded, const Tone &tone);

enum class DitherMethod {
    FloydSteinberg,
    Atkinson,   // spreads three quarters of the error only: more contrast, less noise
    Ordered,    // Bayer 8 x 8: the same tone always gives the same pattern
    None,
};

// Where dithering keeps the mean. The screen mixes light physically, so
// an area of dots looks like the mean of its light: dithered on the
// encoded values, grey 128 comes out half white, which shows as bright
// as grey 188; in linear light it comes out 22 % white and shows as 128.
// Measured by the quality benchmark (bench/quality.cpp, blurred SSIM
// against the photographs), linear light scores higher for every method:
// Floyd-Steinberg 0.67 against 0.46, Atkinson 0.54 against 0.50, ordered
// 0.59 against 0.40. Encoded stays for that measurement.
enum class DitherSpace { Linear, Encoded };

// Black (0) or white (1) for each pixel of a picture of lightness values
// from 0 to 1 in the space the method works in (linear light or encoded),
// row by row. Error diffusion runs the rows in alternate directions
// (serpentine), so that its patterns lean no way. None is a threshold at
// the middle.
std::vector<std::uint8_t> DitherTwoTone(const std::vector<float> &lightness, int width, int height,
                                        DitherMethod method);

// A palette of linear RGB colours, and which of them is nearest to a
// linear colour as the eye judges it.
struct DitherPalette
{
    std::vector<std::array<float, 3>> colours;
    std::function<int(const std::array<float, 3> &)> nearest;
};

// Each pixel of a picture of linear RGB (three floats a pixel) as an index
// into the palette; a pixel not in the mask (0) gets index 0 and takes no
// error. The error is spread in linear light.
std::vector<std::uint8_t> DitherOntoPalette(const std::vector<float> &rgb, const std::vector<std::uint8_t> &mask,
                                            int width, int height, DitherMethod method, const DitherPalette &palette);

// The lightness a pixel shows drawn over white: the sRGB encoding of its
// luminance, 0 to 255.
int LightnessOverWhite(const std::uint8_t *rgba);

// What a picture is, from its own pixels.
struct PictureLook
{
    // Continuous tone, which dithering shows; otherwise a few flat tones
    // (line art, text, a screenshot, a logo), which a threshold keeps crisp.
    bool photograph = false;
    // The threshold between its dark and light tones (Otsu's), on
    // LightnessOverWhite: darker is black.
    int threshold = 128;
    // The share of pixels that belong to no flat tone and have no
    // neighbour that does: the inside of continuous areas.
    double continuous = 0;
    // Whether every pixel is opaque pure black or pure white.
    bool blackAndWhite = false;
};
PictureLook LookAt(const Rgba8View &source);

// Otsu's threshold on a histogram of 256 levels: the level t that best
// splits it into [0, t) and [t, 256); fallback when it has one level.
int OtsuThreshold(const std::array<std::uint64_t, 256> &histogram, int fallback);
