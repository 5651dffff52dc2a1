#pragma once

// The link files of the Z80 models, as ParseTiFile and CheckTiPicture read
// them: their picture variables (a TI-83 Plus picture, a CE colour picture,
// a CE image), the token names those take, the CE's palette, and the bytes
// of a whole file holding one of them. Layout in ti8xformat.h.

#include "codec/tifamily.h"
#include "codec/tipixels.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "common/size.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The kind of a picture variable of a Z80 file of the model: among the
// kinds of the model's signature (the CE's in a TI-83 Plus file), the one
// of the variable's type and data length. Nothing for any other variable:
// CheckTi8xPicture says what is wrong with a picture of no kind's length.
const TiKind *Ti8xKindOf(ByteView bytes, TiModel model, const TiVariable &var);
// A picture variable's data length, its length word included: 758 for a
// TI-83 picture, 1010 for a TI-85 one ...; 0 for a layout of no Z80 file.
int Ti8xDataSize(TiPictureLayout layout);

// The TI-84 Plus CE's colours as a colour picture's pixels index them, in
// the calculator's RGB565; entry 0 stands for transparent.
struct TiCeColour
{
    const char *name;
    std::uint16_t rgb565;
};
std::span<const TiCeColour> TiCePalette();

// The pixels of a picture variable of a Z80 file: NotAPicture for another
// variable, DamagedPicture (with the problems found) when the kind is not
// known by its length or the data is not all in the file.
Result<TiPixels> DecodeTi8xPicture(ByteView bytes, const TiVariable &var);

// A picture variable's data (its length word, its pixels) for pixels of
// its kind and size; empty for anything else. Bits beyond a value's
// range are ignored (index & 0x0F, black = value & 1).
Bytes Ti8xPictureData(const TiPixels &pixels);

// What a file entry holds: ParseTi8xFile's variables come back from these.
struct Ti8xEntry
{
    int type = 0;
    Bytes nameField;        // up to 8 bytes, padded with 0x00
    int version = 0;
    bool archived = false;
    Bytes data;             // the variable's data, its length word included
};
// A whole file of a Z80 model holding the entries: the model's signature
// and entry header (the TI-83's has no version or flag), the comment
// (up to 40 characters, as for the 68k files), the data section and its
// checksum. TooLargeForFile when the section exceeds 65,535 bytes,
// UnknownFileType for a model of another layout.
Result<Bytes> EncodeTi8xFile(TiModel model, std::string_view comment, const std::vector<Ti8xEntry> &entries);
// A whole file of the kind's model holding one picture variable of the
// kind, named by a token name of the kind (ParseTiTokenName), written as
// the kind is kept: version, archive flag. EmptyPicture for pixels not of
// the kind's layout and size.
Result<Bytes> EncodeTi8xPicture(const TiPixels &pixels, const TiKind &kind, std::string_view name,
                                std::string_view comment);

// The header and the variable entries of a file of a Z80 model. The data
// section's length, every entry's bounds and the checksum are checked;
// entries are listed up to the first that does not fit the section. A
// group holds other than one entry, or is named as one (.8xg ...). A
// group holding a kind of another model of the signature (the CE's colour
// kinds in a TI-83 Plus file) is that model's.
TiFile ParseTi8xFile(ByteView bytes, TiModel model, bool groupName);

// A picture variable of a Z80 file: its kind's size, its data length,
// whether its data is all in the file, and what is wrong with it.
TiPictureFacts CheckTi8xPicture(ByteView bytes, const TiVariable &var);
