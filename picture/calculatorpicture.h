#pragma once

// Any picture made into what a calculator shows, for the converter and the
// viewer's import window alike: a thin layer of rasters over the rules on
// plain buffers (picture/resample.h, picture/picturerules.h).

#include "picture/pictureoptions.h"
#include "picture/raster.h"

#include <cstdint>
#include <optional>
#include <vector>

struct CalculatorPicture : PictureMade
{
    // Pure black and white Rgb32; CePalette; Argb32.
    Raster image;
};

// The source once, for several renderings (a preview as its controls move).
// What a rendering needs of every source pixel is kept for the next: the
// source scaled to the last placement, and each pixel's lightness, so that
// a change of the tone or the rule redoes the rules on the calculator's
// pixels, not the photograph's. One thread at a time.
class PictureMaker
{
public:
    explicit PictureMaker(const Raster &source);

    bool isNull() const { return m_width <= 0 || m_height <= 0; }
    Size size() const { return {m_width, m_height}; }
    const PictureLook &look() const { return m_look; }
    CalculatorPicture make(const CalculatorTarget &target, const PictureOptions &options) const;
    // How many times a rendering went over every pixel of the source in
    // full colour: the cost the kept work saves.
    int sourceScans() const { return m_scans; }

private:
    CalculatorPicture twoTone(const Placement &place, const PictureOptions &options) const;
    CalculatorPicture coloured(const Placement &place, const PictureOptions &options, bool palette) const;
    // Each draws the picture's place in image and says whether anything
    // came out black. A photograph dithered by its own choice is first
    // made ready for the screen: its grain smoothed away, its tones made
    // bolder, its edges sharpened.
    bool ditherInto(Raster &image, const Placement &place, const PictureOptions &options, DitherMethod method,
                    bool photograph) const;
    // Where the picture chose the rule, its text keeps its weight
    // (KeepInkWeight) and line art's flat tones between paper and ink
    // show as even patterns (TonePatterns); a threshold asked for is
    // only that.
    bool thresholdInto(Raster &image, const Placement &place, const PictureOptions &options, PictureRule rule,
                       int threshold, bool chosen) const;
    void patternsInto(std::vector<std::uint8_t> &dots, const Placement &place, const PictureOptions &options,
                      int threshold) const;
    bool inPaletteColours() const;
    Rgba8View view() const;
    // The source's part at the placement, scaled to its size.
    const LinearPicture &scaled(const Placement &place) const;
    // LightnessOverWhite of every source pixel, row by row.
    const std::vector<std::uint8_t> &lightness(bool overBlack) const;

    std::vector<std::uint8_t> m_source;   // 8-bit R, G, B, A, straight alpha, rows m_width * 4 bytes
    int m_width = 0;
    int m_height = 0;
    PictureLook m_look;
    mutable Placement m_scaledPlace;
    mutable LinearPicture m_scaled;
    mutable std::vector<std::uint8_t> m_lightness;
    mutable std::vector<std::uint8_t> m_lightnessOverBlack;
    mutable int m_scans = 0;
};


