// For programs that link the image work in (the tests, the fuzzers)
// instead of loading the module.

#include "cli/qtimagework.h"

const ImageWork *Imaging(std::string *)
{
    return &QtImageWork();
}
