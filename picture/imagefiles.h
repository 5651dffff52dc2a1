#pragma once

// The image files the core reads itself: PNG through libspng, JPEG
// through libjpeg-turbo, the plain bitmaps and PBMs (ReadPlainBitmap,
// ReadPlainPbm). Each is measured by its header, then checked for damage
// (ImageDamage), then decoded, with the same pixels and the same failures
// as Qt's readers, which take every other image (canvas/bitmapfile.h).

#include "common/bytes.h"
#include "common/result.h"
#include "common/size.h"
#include "picture/raster.h"

#include <optional>

// The most memory an image's pixels are decoded into at once, as Qt's
// readers have it by default (QImageReader::allocationLimit).
inline constexpr int MostDecodedMiB = 128;

// The sizes an image is read within.
struct ImageLimits
{
    // Refused by its header past this (TooLarge).
    std::optional<Size> most;
    // Decoded no smaller than this, which may be less than the whole
    // picture where the decoder scales as it decodes (JPEG), so that a
    // photograph far larger than its target is read in a fraction of the
    // time and memory.
    std::optional<Size> atLeast;
};

struct DecodedRaster
{
    Raster raster;   // Rgb32, Argb32 or Mono; only on success
    Size size;       // the size the file declares, when it could be read
};

// The image when the core reads its kind: a PNG or a JPEG by its
// signature, a bitmap or a PBM when ReadPlainBitmap or ReadPlainPbm
// takes it. Nothing (nullopt) for every other file, which Qt's readers
// decode or refuse.
std::optional<Result<DecodedRaster>> ReadCoreImage(ByteView bytes, const ImageLimits &limits);

// What a PNG's or a JPEG's header says, without decoding its pixels: the
// format's name ("PNG", "JPEG") and the size it declares, when the header
// can be read. Nothing for any other file.
struct ImageFileHeader
{
    const char *format = nullptr;
    std::optional<Size> size;
};
std::optional<ImageFileHeader> ReadCoreImageHeader(ByteView bytes);

// A PNG as Qt's reader decodes it: its samples as they stand (no gamma
// applied), 16-bit ones rounded to 8, tRNS as alpha; Argb32 where the
// file holds alpha, Mono for 1-bit grey, Rgb32 otherwise. UnknownFileType without the
// signature; TooLarge, DamagedImage, TooLargeToDecode, CannotDecode (with
// libspng's reason).
Result<DecodedRaster> ReadPngImage(ByteView bytes, const ImageLimits &limits);

// A JPEG as Qt's reader decodes it (libjpeg's accurate DCT and smooth
// upsampling; CMYK as Adobe stores it, inverted), into Rgb32: at the
// smallest of libjpeg's eighths no smaller than limits.atLeast
// (SmallestDecodeSize), else whole. The failures of ReadPngImage, and
// TooManyScans; CannotDecode with libjpeg's reason.
Result<DecodedRaster> ReadJpegImage(ByteView bytes, const ImageLimits &limits);

// The sizes the headers declare; nothing where they cannot be read.
std::optional<Size> PngImageSize(ByteView bytes);
std::optional<Size> JpegImageSize(ByteView bytes);

// TooLargeToDecode ("W x H pixels take N MiB; at most M MiB is decoded
// at once") when pixels of this size, four bytes each, take more than
// MostDecodedMiB; ok otherwise.
CodecStatus DecodeRoom(Size decoded);
