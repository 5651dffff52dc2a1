// corvane-convert's way to its image module.

#include "cli/imagework.h"
#include "common/module.h"

const ImageWork *Imaging(QString *why)
{
    return ModuleInterface<ImageWork>("corvane-imaging.so", "corvane_image_work", why);
}
