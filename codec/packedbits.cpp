#include "codec/packedbits.h"

#include "codec/ti92format.h"

#include <cstring>

namespace {

bool sizesFit(int rows, int cols, std::ptrdiff_t stride)
{
    return rows >= 0 && cols >= 0 && stride >= Ti92::bytesPerRow(cols);
}

// One row of bpr bytes, most significant bit first, with the bits beyond
// cols cleared. The TI bitmap and the packed rows share that layout, so
// both ways are the same copy; only the stride differs.
void copyRow(const std::uint8_t *from, std::uint8_t *to, int bpr, std::uint8_t mask)
{
    if (bpr == 0)
        return;
    std::memcpy(to, from, std::size_t(bpr));
    to[bpr - 1] &= mask;
}

} // namespace

bool DecodePackedBitmap(ByteView bitmap, int rows, int cols, std::uint8_t *pixels, std::ptrdiff_t stride)
{
    if (!sizesFit(rows, cols, stride))
        return false;
    const int bpr = Ti92::bytesPerRow(cols);
    if (bitmap.size() < std::size_t(bpr) * std::size_t(rows))
        return false;
    const std::uint8_t mask = LastByteMask(cols);
    const auto *from = reinterpret_cast<const std::uint8_t *>(bitmap.data());
    for (int y = 0; y < rows; ++y) {
        std::uint8_t *to = pixels + y * stride;
        copyRow(from + std::ptrdiff_t(y) * bpr, to, bpr, mask);
        std::memset(to + bpr, 0, std::size_t(stride - bpr));
    }
    return true;
}

bool EncodePackedBitmap(const std::uint8_t *pixels, std::ptrdiff_t stride, int rows, int cols, Bytes &out)
{
    if (!sizesFit(rows, cols, stride))
        return false;
    const int bpr = Ti92::bytesPerRow(cols);
    const std::size_t start = out.size();
    out.resize(start + std::size_t(bpr) * std::size_t(rows));
    const std::uint8_t mask = LastByteMask(cols);
    auto *to = reinterpret_cast<std::uint8_t *>(out.data()) + start;
    for (int y = 0; y < rows; ++y)
        copyRow(pixels + y * stride, to + std::ptrdiff_t(y) * bpr, bpr, mask);
    return true;
}
