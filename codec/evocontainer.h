#pragma once

// The TI-84 Evo's link files (.8ci2, .8ca2 and the rest of its kinds): no
// "**TI83F*" header but one CBOR value (RFC 8949), then a checksum. Every
// sample is laid out so, keys as text, in this order:
//
//   BF                          map, indefinite length
//     "metaData": BF            map, indefinite length
//        "type"    uint         4 picture, 5 image (Kind*)
//        "version" uint         1
//        "flags"   uint         1 for pictures and images
//        "name"    bytes        16-bit little-endian tokens, then 00 00
//     FF
//     "version" uint            1
//     "size"    uint            the length of data
//     "data"    bytes           the variable (evopicture.h for the two kinds)
//   FF
//   cc cc                       checksum, big-endian (EvoChecksum)
//
// Integers and lengths take CBOR's shortest form. Other kinds add keys
// (arrays among them); the reader steps over what it does not use.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Evo {

inline constexpr std::size_t ChecksumSize = 2;
// Larger than any variable the calculator keeps; nothing past it is read.
inline constexpr std::size_t MaxFileSize = 1u << 20;
// Nesting deeper than any kind's (settings hold maps in an array in a map).
inline constexpr int MaxDepth = 8;

inline constexpr std::uint64_t KindPicture = 4;
inline constexpr std::uint64_t KindImage = 5;
inline constexpr std::uint64_t MetaVersion = 1;
inline constexpr std::uint64_t PictureFlags = 1;   // pictures' and images' metaData flags
inline constexpr std::uint64_t BodyVersion = 1;

// CBOR's initial bytes as the files use them.
inline constexpr std::uint8_t MajorUnsigned = 0;
inline constexpr std::uint8_t MajorBytes = 2;
inline constexpr std::uint8_t MajorText = 3;
inline constexpr std::uint8_t MajorArray = 4;
inline constexpr std::uint8_t MajorMap = 5;
inline constexpr std::uint8_t IndefiniteMap = 0xBF;
inline constexpr std::uint8_t Break = 0xFF;

struct Variable
{
    std::uint64_t kind = 0;          // metaData.type
    std::uint64_t metaVersion = 0;
    std::uint64_t flags = 0;
    Bytes name;     // metaData.name as stored, its 00 00 included
    std::uint64_t version = 0;       // the body's
    std::uint64_t size = 0;          // as declared; the reader checks it against data
    Bytes data;
    std::uint16_t storedChecksum = 0;
    std::uint16_t checksum = 0;      // computed over the file read

    bool checksumOk() const { return storedChecksum == checksum; }
};

// The checksum of a file of `fileSize` bytes whose first bytes are
// `bytes`: the XOR of its first n little-endian 16-bit words, n being
// (fileSize - 5) / 2, one fewer when fileSize - 5 is odd. (TI's files fit
// this formula, all 105 samples seen, and no simpler one: the last bytes
// before the checksum are left out.)
std::uint16_t EvoChecksum(ByteView bytes, std::size_t fileSize);

// A whole file: DamagedPicture where the CBOR or the fields are not the
// layout's, TooShort where it ends early, UnknownFileType where it is no
// CBOR map at all, FileTooLarge past MaxFileSize. The checksum is
// reported, not enforced.
Result<Variable> ReadEvoFile(ByteView file);

// The file of a variable, in the layout above (kind, name, version and
// flags as given; size from data); its checksum computed.
Bytes WriteEvoFile(const Variable &var);

} // namespace Evo
