#pragma once

// A picture's or a screen's size in pixels.
struct Size
{
    int width = 0;
    int height = 0;

    friend bool operator==(const Size &, const Size &) = default;
};
