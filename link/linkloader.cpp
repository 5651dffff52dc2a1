// The programs' way to the link module.

#include "common/module.h"
#include "link/linkbackend.h"

const LinkLibrary *LinkModule(QString *why)
{
#ifdef CORVANE_LINK
    QString failure;
    const LinkLibrary *library = ModuleInterface<LinkLibrary>("corvane-link.so", "corvane_link_library", &failure);
    if (why)
        *why = library ? QString() : QStringLiteral("The link module cannot be loaded: %1").arg(failure);
    return library;
#else
    if (why)
        *why = QString::fromLatin1(NoLinkSupport);
    return nullptr;
#endif
}
