// For programs that link the image work in (the tests, the fuzzers)
// instead of loading the module.

#include "cli/qtimaging.h"

const Imaging *ImagingModule(std::string *)
{
    return &QtImaging();
}
