#include "cli/imagework.h"

#include "canvas/qtbridge.h"

CodecStatus ImagingMissing()
{
    QString why;
    Imaging(&why);
    return {CodecError::ModuleMissing, CoreText(why)};
}
