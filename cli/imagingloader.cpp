// corvane-convert's way to its image module.

#include "canvas/qtbridge.h"
#include "cli/imagework.h"
#include "common/module.h"

const ImageWork *Imaging(QString *why)
{
    std::string failure;
    const ImageWork *work = ModuleInterface<ImageWork>("the image module", "corvane-imaging.so", &failure);
    if (why)
        *why = QtText(failure);
    return work;
}
