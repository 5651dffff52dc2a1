#pragma once

// Pictures the rules tests share, drawn here pixel by pixel.

#include <QImage>

#include <algorithm>
#include <cmath>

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
