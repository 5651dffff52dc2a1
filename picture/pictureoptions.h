#pragma once

// What the picture rules are asked for and say they did, apart from the
// pictures they work on: the converter's options and reports.

#include "common/size.h"
#include "picture/picturerules.h"

#include <optional>

// How a picture's tones become black and white.
enum class PictureRule {
    Auto,        // by the picture: a threshold from it for flat tones, dithering for continuous tone
    Threshold,   // black when the lightness is below the threshold
    Dither,      // by the method
    BlackOnly,   // only pure black stays black, as the viewer saves
    Adaptive,    // black where darker than the picture around it: a document's text, whatever its light
};

// The method a photograph is dithered with unless one is asked for, onto
// black and white and onto a palette (which has no binary search).
inline constexpr DitherMethod DefaultDitherMethod = DitherMethod::BinarySearch;
inline constexpr DitherMethod DefaultPaletteMethod = DitherMethod::FloydSteinberg;

struct PictureOptions
{
    PictureRule rule = PictureRule::Auto;
    int threshold = DefaultThreshold;   // 0..255
    DitherMethod method = DitherMethod::FloydSteinberg;
    DitherSpace space = DitherSpace::Lightness;
    Tone tone;
    bool scaled = false;   // --fit and its shapes; otherwise the picture keeps its size
    PictureShape shape = PictureShape::Fit;
    // The letterbox, and what transparent pixels show over; unset, white
    // (transparent in a CE colour picture, and kept in a colour image).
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
    std::optional<Size> box;  // the largest picture, or the box to fit; none for no limit
    bool fixedSize = false;   // every picture exactly box, centred in a letterbox
    TargetColours colours = TargetColours::BlackWhite;
};

// How the rules made a picture, as the converter reports it.
struct PictureMade
{
    PictureRule rule = PictureRule::Auto;   // the rule that made it, never Auto
    DitherMethod method = DitherMethod::None;
    int threshold = DefaultThreshold;
    bool chosen = false;   // the rule was the picture's own choice, to be said
    bool photograph = false;
    bool document = false;  // thresholded by Adaptive as ink on paper
    bool noBlack = false;  // nothing came out black although the picture shows dark content
};

// Where a picture of the size goes for the target.
Placement PlaceFor(Size size, const CalculatorTarget &target, const PictureOptions &options);

// The text that names a rule's method: "Floyd-Steinberg", "Atkinson" ...
const char *DitherMethodName(DitherMethod method);
