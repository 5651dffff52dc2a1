#pragma once

#include <QImage>
#include <QSize>

// How a colour or grey picture becomes the calculator's black and white.
enum class BlackWhiteRule {
    Threshold,   // black when the luminance is below the threshold
    Dither,      // Floyd-Steinberg error diffusion on the luminance
    BlackOnly,   // only pure black stays black, as the viewer saves
};

struct BlackWhiteOptions
{
    BlackWhiteRule rule = BlackWhiteRule::Threshold;
    int threshold = 128;   // 0..255
};

// The picture as the white canvas shows it: transparency over white, RGB32.
QImage OnWhite(const QImage &image);

// Pure black (0xFF000000) and pure white only, RGB32, same size. The
// picture is one on white already, as OnWhite gives it.
QImage ToBlackAndWhite(const QImage &onWhite, const BlackWhiteOptions &options);

// Whether the rules would give the picture back as it is: every pixel is
// opaque pure black or pure white, and the rule keeps black black (all
// but a threshold of 0, under which nothing is dark enough).
bool AlreadyBlackAndWhite(const QImage &image, const BlackWhiteOptions &options);

// Scaled down, keeping its aspect ratio, until it fits within limit; a
// picture that already fits is returned as it is.
QImage FitWithin(const QImage &image, QSize limit);
