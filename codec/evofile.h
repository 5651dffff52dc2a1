#pragma once

// The TI-84 Evo's picture and image files as the family reads them: the
// container (evocontainer.h) and its data (evopicture.h) made one variable
// of a TiFile, and the pixels in and out of it, as ti8xfile.h does for the
// Z80 models.

#include "codec/tifamily.h"
#include "codec/tipixels.h"
#include "common/bytes.h"
#include "common/result.h"

#include <string_view>

// The file's one variable; the container's faults and a checksum that
// does not fit are the file's problems. A variable of a kind the table
// has no row for (the Evo's lists, programs ...) has no kind.
TiFile ParseEvoTiFile(ByteView bytes);

// The picture's size and what is wrong with it: the container's fields
// other than a picture's, a marker or a data length of no kind.
TiPictureFacts CheckEvoPicture(ByteView bytes, const TiVariable &var);

// The pixels of the file's picture or image: indices of the CE's palette,
// or RGB565 colours, top row first.
Result<TiPixels> DecodeEvoPixels(ByteView bytes, const TiVariable &var);

// A whole file of the kind holding the pixels, named by a token of the
// kind: EmptyPicture for pixels of another layout or size.
Result<Bytes> EncodeEvoPixels(const TiPixels &pixels, const TiKind &kind, std::string_view name);
