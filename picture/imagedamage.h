#pragma once

#include "common/bytes.h"
#include "common/codecerror.h"

// The most scans a JPEG may have: a progressive photograph has about ten
// (libjpeg's own script, a camera's), an optimised one a few tens, and
// each scan is a pass of the decoder over the whole picture, however few
// bytes it holds, so that thousands of them hold it for minutes.
inline constexpr int MostJpegScans = 100;

// Why a JPEG, PNG or GIF file cannot hold its whole picture, from its
// structure alone, before a decoder that would show what it has is asked:
// a JPEG without its end marker or of more scans than MostJpegScans
// (CodecError::TooManyScans), a PNG cut before IEND or failing a chunk's
// CRC, a GIF cut inside a frame (CodecError::DamagedImage). Nothing for a
// sound file, or one of another format.
CodecStatus ImageDamage(ByteView bytes);

// Whether the bytes start as a file of each format does.
bool IsJpeg(ByteView bytes);
bool IsPng(ByteView bytes);
bool IsGif(ByteView bytes);
