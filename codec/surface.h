#pragma once

// The narrow views the reader and the writer have of what they draw on,
// sample and report to. The viewer hands them its canvas and its progress
// label; the converter and the tests hand them plain models.

#include <cstdint>
#include <string>

class PixelSurface
{
public:
    virtual ~PixelSurface() = default;

    // Outer size includes the one-pixel frame: inner = outer - 2. False
    // when there is no memory for a raster of that size; the surface then
    // keeps the size it had.
    virtual bool setOuterSize(int width, int height) = 0;
    virtual int innerWidth() const = 0;
    virtual int innerHeight() const = 0;
    virtual void plotBlack(int x, int y) = 0;
    // Colour value 0x00BBGGRR of an inner pixel; black is 0.
    virtual std::uint32_t pixelColour(int x, int y) const = 0;
};

class ProgressReadout
{
public:
    virtual ~ProgressReadout() = default;
    // Shows the text at once ("000 %" ... "100 %", or "" when done).
    virtual void showProgress(const std::string &text) = 0;
    // False where nobody sees it: no text need be made.
    virtual bool showsProgress() const { return true; }
};

// For callers that have nowhere to show progress.
class NoProgress final : public ProgressReadout
{
public:
    void showProgress(const std::string &) override {}
    bool showsProgress() const override { return false; }
};
