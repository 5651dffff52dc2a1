#include "codec/packedbits.h"

#include "codec/ti92format.h"

#include <cstring>

namespace {

// The bits of a row's last byte that lie inside cols.
uchar lastByteMask(int cols)
{
    return cols % 8 == 0 ? 0xFF : uchar(0xFF << (8 - cols % 8));
}

bool sizesFit(int rows, int cols, qsizetype stride)
{
    return rows >= 0 && cols >= 0 && stride >= Ti92::bytesPerRow(cols);
}

// One row of bpr bytes, most significant bit first, with the bits beyond
// cols cleared. The TI bitmap and the packed rows share that layout, so
// both ways are the same copy; only the stride differs.
void copyRow(const uchar *from, uchar *to, int bpr, uchar mask)
{
    if (bpr == 0)
        return;
    std::memcpy(to, from, std::size_t(bpr));
    to[bpr - 1] &= mask;
}

} // namespace

bool DecodePackedBitmap(QByteArrayView bitmap, int rows, int cols, uchar *pixels, qsizetype stride)
{
    if (!sizesFit(rows, cols, stride))
        return false;
    const int bpr = Ti92::bytesPerRow(cols);
    if (bitmap.size() < qint64(bpr) * rows)
        return false;
    const uchar mask = lastByteMask(cols);
    const auto *from = reinterpret_cast<const uchar *>(bitmap.data());
    for (int y = 0; y < rows; ++y) {
        uchar *to = pixels + y * stride;
        copyRow(from + qsizetype(y) * bpr, to, bpr, mask);
        std::memset(to + bpr, 0, std::size_t(stride - bpr));
    }
    return true;
}

bool EncodePackedBitmap(const uchar *pixels, qsizetype stride, int rows, int cols, QByteArray &out)
{
    if (!sizesFit(rows, cols, stride))
        return false;
    const int bpr = Ti92::bytesPerRow(cols);
    const qsizetype start = out.size();
    out.resize(start + qsizetype(bpr) * rows);
    const uchar mask = lastByteMask(cols);
    auto *to = reinterpret_cast<uchar *>(out.data()) + start;
    for (int y = 0; y < rows; ++y)
        copyRow(pixels + y * stride, to + qsizetype(y) * bpr, bpr, mask);
    return true;
}
