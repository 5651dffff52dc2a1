/*
 * Calls Imaging() only for its reason, wrapped as a CannotDecode status.
 */
#include "cli/imagework.h"

CodecStatus ImagingMissing()
{
    QString why;
    Imaging(&why);
    return {CodecError::CannotDecode, QStringLiteral("the image module: %1").arg(why)};
}
