#pragma once

// The link files of the TI family: a file holding one variable (.92i) or a
// group of them (.92g). They come in two layouts.
//
// The 68k models (TI-92, TI-92 Plus, Voyage 200, TI-89) share one header;
// a group's variable table has one 16-byte entry per variable or folder,
// and every variable's data sits at the offset its entry gives: four
// reserved bytes, the big-endian data size, the data, a checksum.
//
// The Z80 and eZ80 models (TI-83, TI-83 Plus / TI-84 Plus, TI-84 Plus CE)
// put their variables one after the other behind a shorter header, with one
// checksum for them all; ti8xfile.h knows that layout.
//
// The family's models and the variables both layouts read into are in
// tifamily.h; this reads any file of the family, the 68k layout here and
// the Z80 one through ti8xfile.h.

#include "codec/tifamily.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <cstdint>
#include <string_view>

// Reads the header and the variable table. A file holds one variable at
// the fixed offsets, as the viewer reads it, when its name is a 68k picture
// file's (.92i, .9xi ...), when its signature is unknown or when its count
// is below 2; otherwise it is a group. A file with a Z80 signature is read
// in that layout (ParseTi8xFile) unless its name is a 68k picture file's.
// Never reads outside bytes.
TiFile ParseTiFile(ByteView bytes, std::string_view fileName = {});

// The one variable of a single file where the viewer looks for it: the
// names at their fixed offsets and the data at 0x52, whatever the table says.
TiVariable FixedTiVariable(ByteView bytes);

// A 68k picture variable's fields as the viewer reads them: through
// ReadFileByte, bytes past the end as 0.
TiPictureFields ReadTiPictureFields(ByteView bytes, const TiVariable &var);

// A picture variable's fields and what is wrong with it, in either layout.
TiPictureFacts CheckTiPicture(ByteView bytes, const TiVariable &var);

// Where a 68k picture variable's bitmap lies in the file: bytesPerRow(cols)
// bytes a row from six bytes after its data size. TooShort ("N of M bytes")
// when the file ends before the bitmap does.
struct TiBitmapPlace
{
    std::int64_t at = 0;
    std::int64_t size = 0;
};
Result<TiBitmapPlace> TiPictureBitmap(ByteView bytes, const TiVariable &var, const TiPictureFields &fields);

