/*
 * Tries the scales from one eighth upwards and takes the first whose sides both reach the target.
 */
#include "picture/decodesize.h"

namespace {

int scaledSide(int side, int eighths)
{
    // Widened before multiplying so a large side cannot overflow; 1001 at one eighth gives 1008 /
    // 8 = 126.
    return int((static_cast<long long>(side) * eighths + 7) / 8);
}

} // namespace

DecodeSize SmallestDecodeSize(int width, int height, int targetWidth, int targetHeight)
{
    const DecodeSize whole{width, height, 8};
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return whole;
    for (int eighths = 1; eighths < 8; ++eighths) {
        const DecodeSize scaled{scaledSide(width, eighths), scaledSide(height, eighths), eighths};
        if (scaled.width >= targetWidth && scaled.height >= targetHeight)
            return scaled;
    }
    return whole;
}
