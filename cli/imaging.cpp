/*
 * Asks the loader for its reason and returns it as ModuleMissing.
 */
#include "cli/imaging.h"

CodecStatus ImagingMissing()
{
    std::string why;
    ImagingModule(&why);
    return {CodecError::ModuleMissing, why};
}
