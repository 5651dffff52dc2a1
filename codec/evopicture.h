#pragma once

// The TI-84 Evo's two picture kinds, the `data` of their container
// (evocontainer.h), and their names.
//
// Picture (.8ci2, kind 4), 33441 bytes:
//   0     marker 0x0F
//   1     209 rows of 160 bytes, top row first; two pixels a byte, the high
//         nibble the left one: 320 x 209 indices into the CE's palette
// Image (.8ca2, kind 5), 33601 bytes:
//   0     marker: 0x16 from the calculator, 0x0B from TI Connect Evo
//   1     105 rows of 160 RGB565 pixels, little-endian, bottom row first
// Names: one 16-bit little-endian token, then 00 00. Pic1 ... Pic9, Pic0
// are E880 ... E889; Image1 ... Image9, Image0 E8B0 ... E8B9.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "codec/evocontainer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Evo {

inline constexpr int PictureWidth = 320;
inline constexpr int PictureHeight = 209;
inline constexpr int PictureRowBytes = PictureWidth / 2;
inline constexpr std::uint8_t PictureMarker = 0x0F;
inline constexpr std::size_t PixelsAt = 1;
inline constexpr std::size_t PictureDataSize = PixelsAt + std::size_t(PictureRowBytes) * PictureHeight;
inline constexpr int PaletteIndices = 16;

inline constexpr int ImageWidth = 160;
inline constexpr int ImageHeight = 105;
inline constexpr int ImageRowBytes = 2 * ImageWidth;
inline constexpr std::uint8_t CalculatorImageMarker = 0x16;
inline constexpr std::uint8_t ConnectImageMarker = 0x0B;
inline constexpr std::size_t ImageDataSize = PixelsAt + std::size_t(ImageRowBytes) * ImageHeight;
static_assert(PictureDataSize == 33441 && ImageDataSize == 33601);

inline constexpr std::uint16_t FirstPictureToken = 0xE880;
inline constexpr std::uint16_t FirstImageToken = 0xE8B0;
inline constexpr std::size_t NameSize = 4;

// Pixels top row first, left to right.
struct IndexedPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
};

struct Rgb565Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> colours;
    std::uint8_t marker = CalculatorImageMarker;   // as read; the writer writes it
};

Result<IndexedPicture> DecodeEvoPicture(ByteView data);
Result<Bytes> EncodeEvoPicture(const IndexedPicture &picture);
// Either marker is read; any other is Damaged.
Result<Rgb565Picture> DecodeEvoImage(ByteView data);
Result<Bytes> EncodeEvoImage(const Rgb565Picture &image);

// "Pic1" ... "Pic0" or "Image1" ... "Image0" and the name bytes of a kind.
Result<Bytes> EvoNameBytes(std::uint64_t kind, std::string_view name);
Result<std::string> EvoNameText(std::uint64_t kind, ByteView name);

// Whole files: the variable's container around the data, named so.
Result<Bytes> WriteEvoPictureFile(const IndexedPicture &picture, std::string_view name);
Result<Bytes> WriteEvoImageFile(const Rgb565Picture &image, std::string_view name);

} // namespace Evo
