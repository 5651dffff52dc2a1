#pragma once

// The TI-84 Plus CE's colours as a colour picture indexes them, each as it
// shows on the screen: the calculator's RGB565 widened by hand, the top
// bits of each channel repeated below it (0x04E0: green 39 of 63 is
// 100111, widened 10011110 = 158).

#include <QColor>

struct KnownCeColour
{
    int index;
    const char *name;
    unsigned rgb565;
    QRgb shown;    // the RGB565 as Qt widens it
    QRgb source;   // tivars_lib_py's table of the TI-BASIC colours (RGBPalette)
};

inline constexpr KnownCeColour KnownCeColours[] = {
    {1, "BLUE", 0x001F, qRgb(0, 0, 255), qRgb(0, 0, 255)},
    {2, "RED", 0xF800, qRgb(255, 0, 0), qRgb(255, 0, 0)},
    {3, "BLACK", 0x0000, qRgb(0, 0, 0), qRgb(0, 0, 0)},
    {4, "MAGENTA", 0xF81F, qRgb(255, 0, 255), qRgb(255, 0, 255)},
    {5, "GREEN", 0x04E0, qRgb(0, 158, 0), qRgb(0, 158, 0)},
    {6, "ORANGE", 0xFC64, qRgb(255, 142, 33), qRgb(255, 142, 32)},
    {7, "BROWN", 0xB100, qRgb(181, 32, 0), qRgb(182, 32, 0)},
    {8, "NAVY", 0x0010, qRgb(0, 0, 132), qRgb(0, 0, 134)},
    {9, "LTBLUE", 0x049F, qRgb(0, 146, 255), qRgb(0, 146, 255)},
    {10, "YELLOW", 0xFFE0, qRgb(255, 255, 0), qRgb(255, 255, 0)},
    {11, "WHITE", 0xFFFF, qRgb(255, 255, 255), qRgb(255, 255, 255)},
    {12, "LTGRAY", 0xE71C, qRgb(231, 227, 231), qRgb(231, 227, 231)},
    {13, "MEDGRAY", 0xC618, qRgb(198, 195, 198), qRgb(199, 195, 199)},
    {14, "GRAY", 0x8C51, qRgb(140, 138, 140), qRgb(142, 138, 142)},
    {15, "DARKGRAY", 0x52AA, qRgb(82, 85, 82), qRgb(81, 85, 81)},
};
