#include "cli/imagework.h"

CodecStatus ImagingMissing()
{
    QString why;
    Imaging(&why);
    return {CodecError::ModuleMissing, why};
}
