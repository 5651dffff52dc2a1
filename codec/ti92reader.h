#pragma once

#include "codec/surface.h"
#include "codec/tifile.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <string>

// Decodes a TI-92 picture file onto the canvas, one canvas pixel per
// calculator pixel, and describes it: the five-line description, lines
// joined by CR LF. The caller clears the canvas first.
// The file is read at the fixed offsets of a single picture file, whatever
// its table says; nothing is drawn unless it holds its whole bitmap.
Result<std::string> LoadTi92Picture(PixelSurface &canvas, const std::string &path);

// The same, on the bytes of a file already read.
Result<std::string> LoadTi92Picture(PixelSurface &canvas, ByteView file);

// Draws one picture variable of a file held in memory, wherever in the
// file it stands, from the fields already read for it, and describes it.
Result<std::string> DrawTiPicture(PixelSurface &canvas, ByteView file, const TiVariable &var,
                                  const TiPictureFields &fields);

// Plots one decoded row; row counts from 1. Only "1" characters plot.
void DrawBitRow(PixelSurface &canvas, const std::string &bits, int bpr, int cols, int row);

// The info text for the given header values.
std::string Ti92InfoText(const std::string &varName, const std::string &folder, int rows, int cols, int size);
