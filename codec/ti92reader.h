#pragma once

#include "common/codecerror.h"
#include "common/result.h"
#include "codec/surface.h"
#include "codec/tifile.h"

class QIODevice;

// Decodes a TI-92 picture file onto the canvas, one canvas pixel per
// calculator pixel, and describes it: the five-line description, lines
// joined by CR LF. The caller clears the canvas first.
// The file is read at the fixed offsets of a single picture file, whatever
// its table says; nothing is drawn unless it holds its whole bitmap.
Result<QString> LoadTi92Picture(PixelSurface &canvas, const QString &path);

// The same, on a device already open for reading (a file or a buffer).
Result<QString> LoadTi92Picture(PixelSurface &canvas, QIODevice &file);

// Draws one picture variable of a file held in memory, wherever in the
// file it stands, from the fields already read for it, and describes it.
Result<QString> DrawTiPicture(PixelSurface &canvas, const QByteArray &file, const TiVariable &var,
                             const TiPictureFields &fields);

// Plots one decoded row; row counts from 1. Only "1" characters plot.
void DrawBitRow(PixelSurface &canvas, const QString &bits, int bpr, int cols, int row);

// The info text for the given header values.
QString Ti92InfoText(const QString &varName, const QString &folder, int rows, int cols, int size);
