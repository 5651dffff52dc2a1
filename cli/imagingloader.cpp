// corvane-convert's way to its image module.

#include "cli/imagework.h"
#include "common/module.h"

const ImageWork *Imaging(std::string *why)
{
    return ModuleInterface<ImageWork>("the image module", "corvane-imaging.so", why);
}
