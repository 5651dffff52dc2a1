#pragma once

#include "codec/tifamily.h"
#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <string>
#include <string_view>
#include <vector>

// One variable of a group: its data from the data-size field through its
// last byte (a picture's tag), without the reserved bytes and checksum.
struct TiGroupEntry
{
    std::string name;
    std::string folder;
    int type = 0;
    Bytes data;
};

// A group file of the model holding the variables, as the link software
// writes one: the folders in the order they first come, each with an
// entry of its own before its variables, then every variable's data with
// its checksum. Names and folders must fit their fields.
Result<Bytes> EncodeTiGroup(TiModel model, std::string_view comment, const std::vector<TiGroupEntry> &entries);

// A picture variable's data, as TiGroupEntry holds it, cut from a whole
// single-picture file this program wrote.
Bytes TiPictureDataOf(ByteView pictureFile);
