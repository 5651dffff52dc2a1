#pragma once

// How a picture's tones become the few a calculator shows, on plain
// buffers below QtGui: tone adjustments, thresholds, dithering onto black
// and white or onto a palette, and what kind of picture a source is.

#include "picture/resample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The middle of the lightness, where a threshold splits black from white
// unless one is asked for or the picture's tones call for another.
inline constexpr int DefaultThreshold = 128;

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
    // Direct binary search: Floyd-Steinberg's dots moved, one toggle or
    // swap at a time, while a model of the eye says the picture comes
    // closer. Black and white only; onto a palette, Floyd-Steinberg.
    BinarySearch,
};

// Where dithering keeps the mean. A calculator's pixels, about 0.3 mm at
// arm's length, and the viewer's enlarged views are dots the eye resolves:
// it then weighs black and white dots by their lightness, so that half
// white reads as a middle grey (L* 50). Lightness dithers on CIE L*, so an
// area's share of white dots is its lightness. Linear keeps an area's
// light instead, as the eye sees dots too fine to resolve (print, very
// fine screens): grey 128 comes out 22 % white there, which shows as a
// dark grey once the dots are seen. Encoded (the sRGB values) is close to
// lightness and stays for the quality benchmark, which measures which of
// the two people's measures prefer.
enum class DitherSpace { Lightness, Linear, Encoded };

// A luminance in linear light, 0 to 1, as the value a space dithers on.
float InDitherSpace(float linear, DitherSpace space);
// CIE L* of a luminance, 0 to 100.
float LightnessOfLinear(float linear);

// Black (0) or white (1) for each pixel of a picture of values from 0 to
// 1 in the space the method works in, row by row. Error diffusion runs
// the rows in alternate directions (serpentine), so that its patterns
// lean no way. None is a threshold at the middle.
std::vector<std::uint8_t> DitherTwoTone(const std::vector<float> &values, int width, int height,
                                        DitherMethod method);

// Direct binary search from a black (0) and white (1) start: the error
// between the dots and the values, both seen through the eye's blur (a
// Gaussian of sigma pixels), made smaller by toggling a dot or swapping
// it with a neighbour until a pass finds almost nothing to improve.
inline constexpr float BinarySearchSigma = 1.0F;
std::vector<std::uint8_t> RefinedBySearch(const std::vector<float> &values, int width, int height,
                                          std::vector<std::uint8_t> start, float sigma = BinarySearchSigma);

// Unsharp masking: each value moved away from its surround (a Gaussian
// of sigma pixels) by amount times the difference, kept within 0 to 1.
// At a calculator's few pixels a face's eyes and mouth are only a pixel
// or two darker than the skin around them; made a little darker still,
// they survive dithering as marks rather than as a dot among many.
std::vector<float> Sharpened(const std::vector<float> &values, int width, int height, float amount, float sigma);

// Smoothed within edges (a bilateral filter): each value the mean of its
// neighbours within two pixels, weighed by nearness (a Gaussian of one
// pixel) and by likeness (a Gaussian of range). Grain and fine texture,
// which dithering would show as specks, go; an edge, wider apart than
// range, stays as sharp as it was.
std::vector<float> SmoothedWithinEdges(const std::vector<float> &values, int width, int height, float range);

// A photograph's tones made bolder for a screen of few pixels: moved away
// from their mean, which stays, until they spread as a picture of good
// contrast does, the more the fewer the pixels, and a quarter more, so
// that tones near white or black become it. On a calculator's screen a
// face is a few dozen pixels wide; dithered at its own contrast, skin and
// a grey backdrop become scattered dots among which eyes and a mouth are
// lost, where bolder shapes of clean black and white with dots only in
// the middle tones keep them readable.
std::vector<float> Bolder(const std::vector<float> &values, int width, int height);

// OKLab of a linear sRGB colour: L from 0 (black) to 1 (white), a and b
// the colour's two opponent axes, distances near what the eye judges.
std::array<float, 3> OklabOfLinear(const std::array<float, 3> &linear);

// A palette of linear RGB colours, and which of them is nearest to a
// linear colour as the eye judges it (for flat colours). Colours before
// first stand for no colour (the CE's transparent) and are never chosen
// while dithering.
struct DitherPalette
{
    std::vector<std::array<float, 3>> colours;
    std::function<int(const std::array<float, 3> &)> nearest;
    int first = 0;
};

// Each pixel of a picture of linear RGB (three floats a pixel) as an index
// into the palette; a pixel not in the mask (0) gets index 0 and takes no
// error. In Lightness (or Encoded) the error is spread in OKLab (its L
// replaced by L*, the lightness black and white dither in) and each
// pixel takes the palette colour nearest in it, differences of colour
// weighed above those of lightness, so that a grey is made of greys
// rather than of a dark blue beside an orange; in Linear the error is
// spread in linear light.
std::vector<std::uint8_t> DitherOntoPalette(const std::vector<float> &rgb, const std::vector<std::uint8_t> &mask,
                                            int width, int height, DitherMethod method, const DitherPalette &palette,
                                            DitherSpace space = DitherSpace::Lightness);

// The lightness a pixel shows drawn over white: the sRGB encoding of its
// luminance, 0 to 255.
int LightnessOverWhite(const std::uint8_t *rgba);
// The same drawn over black.
int LightnessOverBlack(const std::uint8_t *rgba);

// Thresholds that follow the picture's light, on a grid coarser than the
// picture (or as fine): a page's shadow lowers them where it falls.
struct ThresholdMap
{
    int width = 0;
    int height = 0;
    double step = 1;            // source pixels a cell stands for, along each axis
    std::vector<float> level;   // lightness, 0 to 255

    bool empty() const { return level.empty(); }
    // Interpolated between the cells' centres, at a source pixel.
    float at(int x, int y) const;
};

// A flat tone of a picture: its lightness (LightnessOverWhite) and the
// share of the picture's pixels within a few levels of it.
struct FlatTone
{
    int level = 0;
    double share = 0;
};

// What a picture is, from its own pixels.
struct PictureLook
{
    // Continuous tone, which dithering shows; otherwise a few flat tones
    // (line art, text, a screenshot, a logo), which a threshold keeps crisp.
    bool photograph = false;
    // Continuous tone that is ink on paper (a photographed or scanned page,
    // handwriting, a whiteboard): a threshold that follows its light keeps
    // the text, where dithering would make it grey noise and one
    // threshold would make a shadow a black field.
    bool document = false;
    // The threshold between its dark and light tones, on
    // LightnessOverWhite: darker is black. By lightness, the middle (a
    // light grey window stays white, its dark text black), unless all its
    // tones lie on one side of it and differ widely: then Otsu's split.
    int threshold = DefaultThreshold;
    // The share of pixels that belong to no flat tone and have no
    // neighbour that does: the inside of continuous areas.
    double continuous = 0;
    // Its flat tones, the most common first.
    std::vector<FlatTone> tones;
    // Whether every pixel is opaque pure black or pure white.
    bool blackAndWhite = false;
    // A document's thresholds (Sauvola's), made only for a document.
    ThresholdMap adaptive;
};
PictureLook LookAt(const Rgba8View &source);

// Which result pixels take the ink, from the share of each one's area
// that ink covers: where most of its area has it, and where it has more
// than its neighbours on either side along a row, a column or a
// diagonal, so that a line thinner than a result pixel stays and an edge
// stays where it was. Beyond the border the picture is taken as mirrored.
std::vector<std::uint8_t> InkOfShares(const std::vector<float> &share, int width, int height);

// Where InkOfShares fills the space between thin strokes (small text:
// every stroke thinner than a dot drawn as a line, letters and lines
// merge), the faint outer dots of strokes two dots thick are taken away,
// so that text keeps nearer its weight and its letters apart.
void KeepInkWeight(std::vector<std::uint8_t> &ink, const std::vector<float> &share, int width, int height);

// Flat tones shown as even patterns rather than thresholded: the share
// of white dots each lightness level (as LightnessOverWhite) shows, or
// -1 where it takes black or white by the threshold. The most common
// tone is the paper, white or black by the threshold; the tone farthest
// from it on the threshold's other side, the ink, takes the other; a tone
// between them in lightness that the eye would tell from both shows the
// lightness it has between them, so that a yellow disc on cream paper is
// not lost to white nor a red bolt merged into a dark blue ring. A tone
// beyond the paper (a white field on a light grey window) is paper.
std::array<float, 256> TonePatterns(const std::vector<FlatTone> &tones, int threshold);

// Where a flat tone's area is wide enough for a pattern to read as its
// lightness: the pixel and its eight neighbours mostly patterned
// (patterned, the share of each one's area in a pattern's tone; white,
// the white share that area shows), each of about the same white share.
// There the pattern (Bayer's, even and the same for the same tone
// everywhere) replaces black (0) and white (1) in dots; elsewhere, at
// the edges of the tone and in text, dots stay as they are, crisp.
void DrawPatterns(std::vector<std::uint8_t> &dots, const std::vector<float> &patterned,
                  const std::vector<float> &white, int width, int height);

// Otsu's threshold on a histogram of 256 levels: the level t that best
// splits it into [0, t) and [t, 256); fallback when it has one level.
int OtsuThreshold(const std::array<std::uint64_t, 256> &histogram, int fallback);
