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

// Whether a black and white picture has a black pixel at all.
bool HasBlack(const QImage &blackWhite);
// Whether a picture on white shows anything darker than a light grey,
// which a calculator picture should show in black.
bool HasDarkContent(const QImage &onWhite);

// The size a picture of this size takes to fit within limit, keeping its
// aspect ratio; a size that fits stays.
QSize FittedSize(QSize size, QSize limit);
// Scaled down smoothly to FittedSize; a picture that already fits is
// returned as it is.
QImage FitWithin(const QImage &image, QSize limit);
// A black and white picture scaled down to FittedSize, where a pixel is
// black when any pixel it stands for was: black lines stay black at any
// scale.
QImage ShrinkKeepingBlack(const QImage &blackWhite, QSize limit);
