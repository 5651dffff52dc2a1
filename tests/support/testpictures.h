#pragma once

// Pictures the rules tests share, drawn here pixel by pixel.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Continuous tone, as a photograph has it: light falling across the frame,
// a lit ball, warm colours and a little grain. The same for the same seed.
inline QImage TestPhotograph(int width, int height, quint32 seed = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    const double radius = height * 0.3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double dx = (x - width * 0.6) / radius;
            const double dy = (y - height * 0.45) / radius;
            double v = 30 + 165.0 * x / width + 35.0 * y / height;
            if (dx * dx + dy * dy < 1)
                v = 45 + 195 * std::sqrt(std::max(0.0, 1 - (dx + 0.4) * (dx + 0.4) - (dy + 0.4) * (dy + 0.4)));
            const int g = std::clamp(int(v) + int(seed >> 29) - 4, 0, 255);
            image.setPixel(x, y, qRgb(g, std::max(g - 20, 0), std::max(g - 40, 0)));
        }
    return image;
}

// A photographed page of handwriting: grainy paper, lines of strokes in
// dark ink, and a shadow across its left part, darker than the ink is
// in the light. The rows from 400 down hold no writing. The same for the
// same seed.
inline QImage TestDocument(int width = 640, int height = 480, quint32 seed = 7)
{
    QImage page(width, height, QImage::Format_RGB32);
    std::vector<std::uint8_t> ink(std::size_t(width) * std::size_t(height), 0);
    // Words: zigzag strokes two pixels wide, up and down a line's height.
    for (int line = 0; line < 7; ++line) {
        const int base = 60 + line * 48;
        for (int x = 40; x < width - 40; ++x) {
            if ((x / 50) % 4 == 3)
                continue;   // a space between words
            const int y = base - std::abs((x % 14) - 7) * 2;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (y + dy < height && x + dx < width)
                        ink[std::size_t(y + dy) * std::size_t(width) + std::size_t(x + dx)] = 1;
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            double v = ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] ? 45 : 228;
            v += int(seed >> 28) - 8;
            // The shadow, with a soft edge.
            const double shade = std::clamp((x - width * 0.4) / 40.0, 0.0, 1.0);
            v *= 0.42 + 0.58 * shade;
            const int g = std::clamp(int(v), 0, 255);
            page.setPixel(x, y, qRgb(g, g, std::max(g - 6, 0)));
        }
    return page;
}

// A settings window: 70 % light grey, a white field, a navy title bar,
// and black text-like strokes one pixel wide on the grey and on the white.
inline QImage TestGreyWindow(int width = 240, int height = 160)
{
    QImage window(width, height, QImage::Format_RGB32);
    window.fill(qRgb(192, 192, 192));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < width; ++x)
            window.setPixel(x, y, qRgb(0, 0, 128));
    for (int y = 40; y < 140; ++y)
        for (int x = 130; x < 220; ++x)
            window.setPixel(x, y, qRgb(255, 255, 255));
    // Labels on the grey at x 20..100, items on the white at x 140..200.
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 60; ++x) {
            const int y = 50 + row * 22 + (x % 6 < 3 ? 0 : 5);
            window.setPixel(20 + x, y, qRgb(0, 0, 0));
            window.setPixel(140 + x, y, qRgb(0, 0, 0));
        }
    return window;
}
