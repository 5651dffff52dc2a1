#include "canvas/bmpheader.h"

#include "canvas/qtbridge.h"
#include "common/bytes.h"

BmpHeader ParseBmpHeader(QByteArrayView file)
{
    BmpHeader header;
    if (file.size() < BmpFileHeaderSize + 16 || !file.startsWith("BM"))
        return header;   // the decoder refuses these itself
    const ByteView data = CoreBytes(file);
    header.pixelsAt = Le32At(data, 10);
    header.infoSize = Le32At(data, 14);
    if (header.infoSize == 12) {
        header.width = Le16At(data, 18);
        header.height = Le16At(data, 20);
        header.planes = Le16At(data, 22);
        header.bitCount = Le16At(data, 24);
    } else {
        if (file.size() < BmpFileHeaderSize + 20)
            return header;
        header.width = qint32(Le32At(data, 18));
        header.height = qint32(Le32At(data, 22));
        header.planes = Le16At(data, 26);
        header.bitCount = Le16At(data, 28);
        header.compression = Le32At(data, 30);
        header.coloursUsed = Le32At(data, 46);
    }
    header.valid = true;
    return header;
}

qint64 BmpStride(qint64 width, qint64 bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

bool BmpPixelDataCutShort(const BmpHeader &header, qint64 fileSize)
{
    constexpr quint32 Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    if (!header.valid)
        return false;
    if (header.compression != Rgb && header.compression != BitFields && header.compression != AlphaBitFields)
        return false;   // run-length data has no fixed length
    if (header.width <= 0 || header.bitCount <= 0 || header.bitCount > 32)
        return false;
    return fileSize < header.pixelsAt + BmpStride(header.width, header.bitCount) * qAbs(header.height);
}
