// corvane-convert's way to its image module.

#include "cli/imaging.h"
#include "common/module.h"

const Imaging *ImagingModule(std::string *why)
{
    return ModuleInterface<Imaging>("the image module", "corvane-imaging.so", why);
}
