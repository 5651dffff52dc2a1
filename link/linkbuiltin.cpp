// For the tests, which link the link in instead of loading the module.

#include "link/linkbackend.h"

#ifdef CORVANE_LINK
#include "link/tilibslink.h"
#endif

const LinkLibrary *LinkModule(QString *why)
{
#ifdef CORVANE_LINK
    Q_UNUSED(why);
    return &TilibsLinkLibrary();
#else
    if (why)
        *why = QString::fromLatin1(NoLinkSupport);
    return nullptr;
#endif
}
