// For the tests, which run from a folder of their own: the build tree's
// link program, or the stand-in a test names in CORVANE_TEST_LINK_PROGRAM.

#include "link/calclink.h"
#include "link/linkprogram.h"

#include <cstdlib>

std::string LinkProgramPath(std::string *why)
{
#ifdef CORVANE_LINK
    if (why)
        why->clear();
    const char *named = std::getenv("CORVANE_TEST_LINK_PROGRAM");
    return named && *named ? std::string(named) : std::string(CORVANE_LINK_PROGRAM);
#else
    if (why)
        *why = NoLinkSupport;
    return {};
#endif
}
