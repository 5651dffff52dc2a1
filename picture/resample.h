#pragma once

// Pictures on plain buffers, below QtGui: the sRGB curve, where a picture
// goes on a calculator's screen, and scaling in linear light.

#include <cstddef>
#include <cstdint>
#include <vector>

// The sRGB curve, both ways, on values from 0 to 1.
float LinearOfEncoded(float encoded);
float EncodedOfLinear(float linear);
// LinearOfEncoded of each 8-bit value.
const float *LinearOfByte();
// The 8-bit value whose LinearOfEncoded is nearest a linear value (clamped
// to 0..1), by table: a shrink asks it for every channel of every pixel,
// where the curve's power would cost more than the rest of the work.
std::uint8_t ByteOfLinear(float linear);

// 8-bit sRGB pixels R, G, B, A with straight alpha, rows stride bytes apart.
struct Rgba8View
{
    const std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    const std::uint8_t *row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }
};

// Linear light with alpha premultiplied, four floats a pixel.
struct LinearPicture
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// Luminance of a premultiplied linear pixel as it shows drawn over white.
inline float LuminanceOverWhite(const float *rgba)
{
    return 0.2126F * rgba[0] + 0.7152F * rgba[1] + 0.0722F * rgba[2] + (1.0F - rgba[3]);
}

enum class PictureShape {
    Fit,       // scaled down to fit, keeping its shape
    Cover,     // scaled to fill the box, the overflow cropped evenly from both sides
    Stretch,   // scaled to the box, its shape lost
};

struct SourceRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where a picture lands: the result's size, the part of it the picture
// takes (the rest is letterbox) and the part of the source shown there.
struct Placement
{
    int canvasWidth = 0;
    int canvasHeight = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SourceRect source;
};

// A picture of the source's size in a box. Unscaled, it keeps its size
// (the caller has refused one too large); Fit scales it down only, Cover
// and Stretch to the box either way. A fixed-size canvas is the box, the
// picture centred in it; any other is the picture's own size, Cover and
// Stretch giving the box.
Placement PlacePicture(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, bool scaled,
                       PictureShape shape, bool fixedCanvas);

// The source rectangle scaled to width x height by the area each result
// pixel covers, averaged in linear light: a fine pattern keeps its
// brightness, as on the screen it is seen on.
LinearPicture ResampleArea(const Rgba8View &source, const SourceRect &rect, int width, int height);

// The share of each result pixel's area that set source pixels (a mask of
// the source's size, one byte a pixel) cover, the source rectangle scaled
// to width x height as by ResampleArea.
std::vector<float> ResampleShare(const std::vector<std::uint8_t> &mask, int sourceWidth, int sourceHeight,
                                 const SourceRect &rect, int width, int height);
// The same for levels of the source's size, one byte a pixel: each result
// pixel's mean of level / 255 over its area.
std::vector<float> ResampleLevels(const std::vector<std::uint8_t> &levels, int sourceWidth, int sourceHeight,
                                  const SourceRect &rect, int width, int height);
