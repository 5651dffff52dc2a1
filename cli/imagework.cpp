/*
 * Puts the loader's own reason into a ModuleMissing status.
 */
#include "cli/imagework.h"

CodecStatus ImagingMissing()
{
    std::string why;
    Imaging(&why);
    return {CodecError::ModuleMissing, why};
}
