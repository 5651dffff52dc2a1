// The image module: corvane-convert loads it when a picture first needs
// QtGui, and finds this one entry point in it.

#include "cli/qtimagework.h"

extern "C" Q_DECL_EXPORT const ImageWork *corvane_image_work()
{
    return &QtImageWork();
}
