#pragma once

// The headers of a Windows bitmap (BMP) file, as far as the readers need
// them to measure a file before its pixels are decoded.

#include <QByteArrayView>

inline constexpr qsizetype BmpFileHeaderSize = 14;

struct BmpHeader
{
    bool valid = false;      // "BM" and enough of the info header for the fields below
    qint64 pixelsAt = 0;     // where the pixel data starts, as the file header says
    qint64 infoSize = 0;     // 12 for OS/2's core header, 40 and more for Windows'
    qint64 width = 0;
    qint64 height = 0;       // negative for rows stored top down
    qint64 planes = 0;
    qint64 bitCount = 0;
    quint32 compression = 0;
    qint64 coloursUsed = 0;  // 0 for as many as the bits a pixel address
};

// The fields of the file and info headers at the start of data; not valid
// when data is too short for them or does not start with "BM".
BmpHeader ParseBmpHeader(QByteArrayView data);

// The bytes of a row of pixels: every row is padded to whole 32-bit words.
qint64 BmpStride(qint64 width, qint64 bitCount);

// Whether uncompressed pixel data ends before the rows the header declares.
// Qt's decoder fills missing rows with whatever memory held, so such a
// file is measured against its header first.
bool BmpPixelDataCutShort(const BmpHeader &header, qint64 fileSize);
