// The programs' way to the link module.

#include "common/module.h"
#include "link/linkbackend.h"

const LinkLibrary *LinkModule(QString *why)
{
#ifdef CORVANE_LINK
    QString failure;
    const LinkLibrary *library = ModuleInterface<LinkLibrary>("the link module", "corvane-link.so", &failure);
    if (why)
        *why = library ? QString() : QStringLiteral("The link cannot be used: %1.").arg(failure);
    return library;
#else
    if (why)
        *why = QString::fromLatin1(NoLinkSupport);
    return nullptr;
#endif
}
