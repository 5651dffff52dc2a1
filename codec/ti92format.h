#pragma once

// Layout of a TI-92 link file holding one picture variable (.92i).
// Offsets are from the start of the file; LE = low byte first, BE = high byte first.

#include "common/tilimits.h"

#include <cstdint>

namespace Ti92 {

// The signature of each model stands in the family's table (tifamily.h).
inline constexpr int SignatureSize = 8;
// At 0x08: 0x01, 0x00.
inline constexpr int FolderOffset = 0x0A;         // padded with 0x00, cut at the first 0x00
inline constexpr int FolderSize = TiNameLimit;
inline constexpr int CommentOffset = 0x12;
inline constexpr int CommentSize = TiCommentLimit;
inline constexpr int VarCountOffset = 0x3A;       // LE, always 1
inline constexpr int DataOffsetOffset = 0x3C;     // LE32, always 0x52; the reader assumes it
inline constexpr int VarNameOffset = 0x40;
inline constexpr int VarNameSize = TiNameLimit;
inline constexpr int VarTypeOffset = 0x48;
// At 0x49: the attribute, 0x00.
inline constexpr int FileSizeOffset = 0x4C;       // LE32; its two high bytes are always 0
inline constexpr int MarkerOffset = 0x50;         // 0xA5, 0x5A
inline constexpr int DataOffset = 0x52;           // four reserved 0x00 bytes start the data
inline constexpr int DataSizeOffset = 0x56;       // BE, bpr * rows + 5
inline constexpr int RowsOffset = 0x58;           // BE; only the low byte (0x59) is read
inline constexpr int ColsOffset = 0x5A;           // BE; only the low byte (0x5B) is read
inline constexpr int BitmapOffset = 0x5C;         // rows top to bottom, bpr bytes each

// A group file (.92g ...) has its count of variables and folders at
// VarCountOffset, then from DataOffsetOffset one table entry for each of
// them, then the file size (LE32) and the marker. A folder's entry comes
// before its variables' and counts them; every variable's data, at the
// offset its entry gives, is four reserved bytes, the data size, the data
// and its checksum.
inline constexpr int GroupTableOffset = DataOffsetOffset;
inline constexpr int GroupEntrySize = 16;
inline constexpr int GroupEntryOffsetAt = 0;   // LE32: where the variable's data starts
inline constexpr int GroupEntryNameAt = 4;
inline constexpr int GroupEntryTypeAt = 12;
inline constexpr int GroupEntryCountAt = 14;   // LE: a folder's variables; 0 for a variable
inline constexpr int GroupTableTrailer = 6;
inline constexpr int ReservedSize = 4;         // the bytes that start every variable's data
inline constexpr std::uint8_t FolderType = 0x1F;
static_assert(GroupEntryNameAt + VarNameSize == GroupEntryTypeAt && GroupEntryCountAt + 2 == GroupEntrySize);
static_assert(DataOffset + ReservedSize == DataSizeOffset);

inline constexpr int HeaderSize = BitmapOffset;   // 92 bytes before the bitmap
inline constexpr int TrailerSize = 3;             // the tag and the LE checksum
inline constexpr std::uint8_t PictureType = 0x10;
inline constexpr std::uint8_t PictureTag = 0xDF;
inline constexpr std::uint8_t MarkerFirst = 0xA5;
inline constexpr std::uint8_t MarkerSecond = 0x5A;
inline constexpr int DataSizeExtra = 5;           // data size = bitmap + rows, cols, tag fields

// The rows and columns fields carry one byte each.
inline constexpr int MaxFieldValue = 255;

// The largest picture the viewer accepts from a bitmap and writes in either format.
inline constexpr int MaxWidth = 239;
inline constexpr int MaxHeight = 103;

constexpr bool isTooLarge(int innerWidth, int innerHeight)
{
    return innerWidth > MaxWidth || innerHeight > MaxHeight;
}

// Bytes per bitmap row: cols / 8, rounded up.
constexpr int bytesPerRow(int cols)
{
    return cols % 8 == 0 ? cols / 8 : cols / 8 + 1;
}

// The whole file: the header, the bitmap, the tag and the checksum.
constexpr int fileSize(int cols, int rows)
{
    return HeaderSize + bytesPerRow(cols) * rows + TrailerSize;
}

} // namespace Ti92
