#pragma once

// Layout of the link files of the Z80 models (TI-83 .83i, TI-83 Plus and
// TI-84 Plus .8xi, TI-84 Plus CE .8ci and .8ca, and their groups): a header,
// a data section of variable entries one after the other, and the checksum
// of that section. Every number is little-endian; offsets are from the
// start of the file, or from the start of an entry.

#include <cstdint>

namespace Ti8x {

// The signature of each model stands in the family's table (tifamily.h).
inline constexpr int SignatureSize = 8;
// At 0x08: 0x1A, 0x0A, 0x00; nobody checks them.
inline constexpr int CommentOffset = 0x0B;         // padded with 0x00
inline constexpr int CommentSize = 42;
inline constexpr int SectionSizeOffset = 0x35;     // the data section's length
inline constexpr int SectionOffset = 0x37;         // where the first entry starts
inline constexpr int ChecksumSize = 2;             // after the section: the low 16 bits of its bytes' sum
inline constexpr int MaxSectionSize = 0xFFFF;
// Nothing past this is ever read: a reader needs no more of a file.
inline constexpr int MaxFileSize = SectionOffset + MaxSectionSize + ChecksumSize;

// An entry, from its start.
inline constexpr int EntryHeaderSizeAt = 0;   // the bytes from here to the second length: 11 or 13
inline constexpr int EntryDataSizeAt = 2;
inline constexpr int EntryTypeAt = 4;
inline constexpr int EntryNameAt = 5;         // a token, padded with 0x00
inline constexpr int EntryNameSize = 8;
inline constexpr int EntryVersionAt = 13;     // in a header of 13 only, as all but the TI-83 write
inline constexpr int EntryFlagAt = 14;        // 0x80 when archived
inline constexpr int ShortEntryHeader = 11;   // the TI-83's: no version, no flag
inline constexpr int LongEntryHeader = 13;
inline constexpr int LengthSize = 2;          // the header size and the data size's second copy
inline constexpr std::uint8_t ArchivedFlag = 0x80;

// The entry's bytes before its data: the header size, the header and the
// second copy of the data size (then the data size's worth of data).
constexpr int entryPrefix(int headerSize)
{
    return LengthSize + headerSize + LengthSize;
}

// A picture variable's data starts with the length of the rest; an image's
// rest starts with a tag.
inline constexpr std::uint8_t PictureType = 0x07;
inline constexpr std::uint8_t ImageType = 0x1A;
inline constexpr int PixelsAt = LengthSize;
inline constexpr std::uint8_t ImageTag = 0x81;
inline constexpr int ImagePixelsAt = LengthSize + 1;

// A picture: 63 rows of 12 bytes, top to bottom, the most significant bit
// leftmost, a 1 bit black. The calculator shows the first 95 columns.
inline constexpr int MonoWidth = 96;
inline constexpr int MonoHeight = 63;
inline constexpr int MonoShownWidth = 95;
inline constexpr int MonoRowBytes = MonoWidth / 8;

// A CE colour picture: 165 rows of 133 bytes, top to bottom, two pixels a
// byte, the high nibble leftmost: 266 columns, of which the graph screen
// shows 265. A pixel is an index into the CE's palette, 0 transparent.
inline constexpr int ColourWidth = 266;
inline constexpr int ColourShownWidth = 265;
inline constexpr int ColourHeight = 165;
inline constexpr int ColourRowBytes = ColourWidth / 2;
inline constexpr int Transparent = 0;
inline constexpr int PaletteSize = 16;   // with the transparent index

// A CE image: 83 rows, bottom to top, each of 133 RGB565 pixels and two
// bytes of padding.
inline constexpr int ImageWidth = 133;
inline constexpr int ImageHeight = 83;
inline constexpr int ImageRowBytes = 2 * ImageWidth + 2;

// The variables' whole data, their length word included.
inline constexpr int MonoDataSize = PixelsAt + MonoRowBytes * MonoHeight;           // 758
inline constexpr int ColourDataSize = PixelsAt + ColourRowBytes * ColourHeight;     // 21947
inline constexpr int ImageDataSize = ImagePixelsAt + ImageRowBytes * ImageHeight;   // 22247
static_assert(MonoDataSize == 758 && ColourDataSize == 21947 && ImageDataSize == 22247);

// The colour kinds need an entry of version 0x0A (the TI-84 Plus C's).
inline constexpr std::uint8_t ColourVersion = 0x0A;

// The names are tokens: a first byte for the kind, then 0 to 9 for
// Pic1 ... Pic9, Pic0 (Image1 ... Image0).
inline constexpr std::uint8_t PictureToken = 0x60;
inline constexpr std::uint8_t ImageToken = 0x3C;

} // namespace Ti8x
