#pragma once

#include "codec/surface.h"
#include "codec/tifamily.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <string>
#include <string_view>

// Encodes the canvas as a complete TI-92 picture file: header, sizes, the
// bitmap (only pure black pixels become set bits), tag and checksum.
// Names must fit their fields: varName 1 to TiNameLimit characters, folder
// up to TiNameLimit, comment up to TiCommentLimit, each one byte a
// character. Progress is shown once per row. The file is one of the model
// given: its signature is the only difference.
Result<Bytes> EncodeTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                                std::string_view varName, std::string_view folder,
                                std::string_view comment, TiModel model = TiModel::Ti92);

// The same file around a bitmap already made: bytesPerRow(cols) bytes a
// row, rows top to bottom, its padding bits 0, as EncodeTi92Picture packs
// it. The header, the sizes, the tag and the checksum are made here for
// both. The names and sizes are checked as there; a bitmap of any other
// length is refused.
Result<Bytes> AssembleTi92File(ByteView bitmap, int cols, int rows, std::string_view varName,
                               std::string_view folder, std::string_view comment,
                               TiModel model = TiModel::Ti92);

// Encodes and writes the file. An existing file is replaced only by a
// complete new one; on failure it stays as it was, and the progress
// readout keeps its last text.
CodecStatus SaveTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                            const std::string &path, std::string_view varName,
                            std::string_view folder, std::string_view comment,
                            TiModel model = TiModel::Ti92);
