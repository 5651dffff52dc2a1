#pragma once

#include "link/linkbackend.h"

// The link over libticables, libticalcs and libtifiles.
const LinkLibrary &TilibsLinkLibrary();
