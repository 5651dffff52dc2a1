#pragma once

// Any picture made into what a calculator shows, for the converter and the
// viewer's import window alike: a thin layer of QImages over the rules on
// plain buffers (canvas/resample.h, canvas/picturerules.h).

#include "canvas/picturerules.h"

#include <QImage>
#include <QSize>

#include <optional>

// How a picture's tones become black and white.
enum class PictureRule {
    Auto,        // by the picture: a threshold from it for flat tones, dithering for continuous tone
    Threshold,   // black when the lightness is below the threshold
    Dither,      // by the method
    BlackOnly,   // only pure black stays black, as the viewer saves
};

struct PictureOptions
{
    PictureRule rule = PictureRule::Auto;
    int threshold = 128;   // 0..255
    DitherMethod method = DitherMethod::FloydSteinberg;
    DitherSpace space = DitherSpace::Linear;
    Tone tone;
    bool scaled = false;   // --fit and its shapes; otherwise the picture keeps its size
    PictureShape shape = PictureShape::Fit;
    // The letterbox; unset, white (transparent in a CE colour picture).
    std::optional<bool> blackBackground;
};

// What a calculator picture holds.
enum class TargetColours {
    BlackWhite,   // the monochrome models
    Palette,      // the TI-84 Plus CE's colour picture: its 15 colours and transparent
    FullColour,   // the CE's image, or an image file
};

struct CalculatorTarget
{
    QSize box;                // the largest picture, or the box to fit; invalid for no limit
    bool fixedSize = false;   // every picture exactly box, centred in a letterbox
    TargetColours colours = TargetColours::BlackWhite;
};

struct CalculatorPicture
{
    // Pure black and white RGB32; Indexed8 with CeColourTable; ARGB32.
    QImage image;
    PictureRule rule = PictureRule::Auto;   // the rule that made it, never Auto
    DitherMethod method = DitherMethod::None;
    int threshold = 128;
    bool chosen = false;   // the rule was the picture's own choice, to be said
    bool photograph = false;
    bool noBlack = false;  // nothing came out black although the picture shows dark content
};

// The source once, for several renderings (a preview as its controls move).
class PictureMaker
{
public:
    explicit PictureMaker(const QImage &source);

    bool isNull() const { return m_source.isNull(); }
    QSize size() const { return m_source.size(); }
    const PictureLook &look() const { return m_look; }
    CalculatorPicture make(const CalculatorTarget &target, const PictureOptions &options) const;

private:
    CalculatorPicture twoTone(const Placement &place, const PictureOptions &options) const;
    CalculatorPicture coloured(const Placement &place, const PictureOptions &options, bool palette) const;
    // Each draws the picture's place in image and says whether anything
    // came out black.
    bool ditherInto(QImage &image, const Placement &place, const PictureOptions &options, DitherMethod method) const;
    bool thresholdInto(QImage &image, const Placement &place, const PictureOptions &options, PictureRule rule,
                       int threshold) const;
    Rgba8View view() const;

    QImage m_source;   // RGBA8888, straight alpha
    PictureLook m_look;
};

// Where a picture of the size goes for the target.
Placement PlaceFor(QSize size, const CalculatorTarget &target, const PictureOptions &options);

// The text that names a rule's method: "Floyd-Steinberg", "Atkinson" ...
const char *DitherMethodName(DitherMethod method);
