// The link module's one entry point.

#include "link/tilibslink.h"

extern "C" Q_DECL_EXPORT const LinkLibrary *corvane_link_library()
{
    return &TilibsLinkLibrary();
}
