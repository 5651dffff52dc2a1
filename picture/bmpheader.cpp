/*
 * Reads the layout fields at the start of a bitmap, then works out from them how many bytes
 * uncompressed rows need, so that the file's length alone shows a shortfall.
 */
#include "picture/bmpheader.h"

#include <cstdlib>

BmpHeader ParseBmpHeader(ByteView data)
{
    BmpHeader header;
    if (std::int64_t(data.size()) < BmpFileHeaderSize + 16 || TextOfBytes(data.first(2)) != "BM")
        return header;   // the decoder refuses these itself
    header.pixelsAt = Le32At(data, 10);
    header.infoSize = Le32At(data, 14);
    // This header has 16-bit sizes and no compression field, so compression stays 0 and counts as
    // uncompressed below.
    if (header.infoSize == 12) {
        header.width = Le16At(data, 18);
        header.height = Le16At(data, 20);
        header.planes = Le16At(data, 22);
        header.bitCount = Le16At(data, 24);
    } else {
        if (std::int64_t(data.size()) < BmpFileHeaderSize + 20)
            return header;
        header.width = std::int32_t(Le32At(data, 18));
        header.height = std::int32_t(Le32At(data, 22));
        header.planes = Le16At(data, 26);
        header.bitCount = Le16At(data, 28);
        header.compression = Le32At(data, 30);
        header.coloursUsed = Le32At(data, 46);
    }
    header.valid = true;
    return header;
}

std::int64_t BmpStride(std::int64_t width, std::int64_t bitCount)
{
    // Rounds up to whole words: 3 pixels of 24 bits are 72 bits, and 103 / 32 gives 3 words, 12
    // bytes.
    return (width * bitCount + 31) / 32 * 4;
}

bool BmpPixelDataCutShort(const BmpHeader &header, std::int64_t fileSize)
{
    constexpr std::uint32_t Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    // False here means the length can't be judged, not that the pixels are complete.
    if (!header.valid)
        return false;
    if (header.compression != Rgb && header.compression != BitFields && header.compression != AlphaBitFields)
        return false;   // run-length data has no fixed length
    if (header.width <= 0 || header.bitCount <= 0 || header.bitCount > 32)
        return false;
    // Rows stored top down give a negative height, so its magnitude counts them.
    return fileSize < header.pixelsAt + BmpStride(header.width, header.bitCount) * std::llabs(header.height);
}
