// Where the programs find their link program.

#include "common/module.h"
#include "link/calclink.h"
#include "link/linkprogram.h"

std::string LinkProgramPath(std::string *why)
{
#ifdef CORVANE_LINK
    std::string failure;
    std::string path = ModuleFile("corvane-link", &failure);
    if (why)
        *why = path.empty() ? "The link cannot be used: the link program (corvane-link) " + failure + "." : std::string();
    return path;
#else
    if (why)
        *why = NoLinkSupport;
    return {};
#endif
}
