#pragma once

// The TI-85's and TI-86's files as the family reads them: ti85file.h's
// entries made the variables of a TiFile, and the pixels in and out of a
// picture, as ti8xfile.h does for the other Z80 models.

#include "codec/tifamily.h"
#include "codec/tipixels.h"
#include "common/bytes.h"
#include "common/result.h"

#include <string_view>

// The file's variables; a frame that does not hold together and a
// checksum that does not fit are the file's problems.
TiFile ParseTi85TiFile(ByteView bytes, TiModel model);

// A picture variable's size and what is wrong with it.
TiPictureFacts CheckTi85TiPicture(ByteView bytes, const TiVariable &var);

// The pixels of a picture variable: 1 black, 0 white.
Result<TiPixels> DecodeTi85Pixels(ByteView bytes, const TiVariable &var);

// A whole file of the kind's model holding the pixels as one picture
// named name (CheckTi85Name); EmptyPicture for pixels of another size.
Result<Bytes> EncodeTi85Pixels(const TiPixels &pixels, const TiKind &kind, std::string_view name,
                               std::string_view comment);
