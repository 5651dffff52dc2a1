#pragma once

// Group files of the Z80 models as this program writes them: the entries
// of its single files put together, under names each taken once.

#include "codec/ti8xfile.h"
#include "common/bytes.h"
#include "common/result.h"

#include <string>
#include <utility>
#include <vector>

// The entries of a whole file of a Z80 model, as EncodeTi8xFile takes
// them back: to put the pictures of single files this program wrote
// into a group file.
std::vector<Ti8xEntry> Ti8xEntriesOf(ByteView file);

// The token names of a group's pictures, in their order: a picture keeps
// its own name when that is a token of its kind that no picture before it
// took; the others take the first names left (Pic1, Pic2 ... Pic0; Image1
// ...). NotATokenName, naming the limit, for more than ten of one kind
// of name.
Result<std::vector<std::string>> TiGroupTokenNames(const std::vector<std::pair<const TiKind *, std::string>> &pictures);
