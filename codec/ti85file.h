#pragma once

// The link files of the TI-85 (.85i, .85g) and the TI-86 (.86i, .86g):
// the TI-83's frame with an entry header of their own, whose name is free
// text of 1 to 8 characters. Numbers little-endian; offsets from the start
// of the file, or of an entry.
//
//   0x00  "**TI85**" / "**TI86**"
//   0x08  1A 0C 00 (TI-85) / 1A 0A 00 (TI-86)
//   0x0B  comment, 42 bytes, padded with 00 (or spaces)
//   0x35  the data section's length
//   0x37  the data section: one entry after the other
//   then  checksum: the low 16 bits of the section's bytes' sum
//
// An entry:
//   0     header length: the bytes from 2 to the second data size
//         (TI-85 4 + n; TI-86 12, its name padded with spaces to 8)
//   2     data size
//   4     type (0x11 a picture)
//   5     name length n, 1 to 8
//   6     name, n bytes, then on the TI-86 its padding to 8
//   2 + header length   data size again, then the data
//
// TI's software reads a TI-86 name padded with spaces, with 00, unpadded
// (the TI-85's form, header length below 12) or padded with anything;
// so does ReadTi85File. WriteTi85File writes the form each model's own
// software writes.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Ti85 {

enum class Model { Ti85, Ti86 };

inline constexpr std::size_t SignatureSize = 8;
inline constexpr std::size_t CommentAt = 0x0B;
inline constexpr std::size_t CommentSize = 42;
inline constexpr std::size_t SectionSizeAt = 0x35;
inline constexpr std::size_t SectionAt = 0x37;
inline constexpr std::size_t ChecksumSize = 2;
inline constexpr std::size_t MaxSectionSize = 0xFFFF;
inline constexpr std::size_t MaxFileSize = SectionAt + MaxSectionSize + ChecksumSize;

inline constexpr std::size_t EntryDataSizeAt = 2;
inline constexpr std::size_t EntryTypeAt = 4;
inline constexpr std::size_t EntryNameLengthAt = 5;
inline constexpr std::size_t EntryNameAt = 6;
inline constexpr std::size_t MaxNameSize = 8;
inline constexpr std::size_t LengthSize = 2;
// The header length's own part: data size, type, name length.
inline constexpr std::size_t HeaderFixed = 4;
inline constexpr std::size_t Ti86HeaderLength = HeaderFixed + MaxNameSize;   // 12
inline constexpr std::byte Ti86NamePad{0x20};

// A picture: 63 rows of 16 bytes after its length word, top to bottom, the
// most significant bit leftmost, a 1 bit black: 128 x 63 of the 128 x 64
// screen.
inline constexpr std::uint8_t PictureType = 0x11;
inline constexpr int PictureWidth = 128;
inline constexpr int PictureHeight = 63;
inline constexpr int PictureRowBytes = PictureWidth / 8;
inline constexpr std::size_t PictureBitmapSize = std::size_t(PictureRowBytes) * PictureHeight;
inline constexpr std::size_t PictureDataSize = LengthSize + PictureBitmapSize;
static_assert(PictureBitmapSize == 1008 && PictureDataSize == 1010);

const char *SignatureOf(Model model);

enum class NamePadding { None, Spaces, Nuls, Other };

struct Entry
{
    std::string name;          // the name's bytes as they stand
    std::uint8_t type = 0;
    NamePadding padding = NamePadding::None;
    std::size_t dataAt = 0;    // from the start of the file
    std::size_t dataSize = 0;
};

struct File
{
    Model model = Model::Ti85;
    std::string comment;       // cut at its first 00
    std::vector<Entry> entries;
    std::uint16_t storedChecksum = 0;
    std::uint16_t checksum = 0;

    bool checksumOk() const { return storedChecksum == checksum; }
};

// A whole file: UnknownFileType for another signature, TooShort and
// DamagedPicture where the frame or an entry does not fit, FileTooLarge
// past MaxFileSize. The checksum is reported.
Result<File> ReadTi85File(ByteView file);

struct NewEntry
{
    std::string name;
    std::uint8_t type = PictureType;
    Bytes data;
};

// One entry makes a single-variable file, several a group.
Result<Bytes> WriteTi85File(Model model, std::string_view comment,
                                                   std::span<const NewEntry> entries);

// 1 to 8 characters, a letter first, then letters and digits: what both
// calculators let a user type for a picture's name. InvalidName, with
// why, for anything else.
CodecStatus CheckTi85Name(std::string_view name);

// Pixels top row first, one byte each, 1 black.
struct MonoPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

Result<MonoPicture> DecodeTi85Picture(ByteView data);
Result<Bytes> EncodeTi85Picture(const MonoPicture &picture);

} // namespace Ti85
