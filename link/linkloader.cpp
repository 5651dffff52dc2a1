// Where the programs find their link program.

#include "common/module.h"
#include "link/calclink.h"
#include "link/linkprogram.h"

QString LinkProgramPath(QString *why)
{
#ifdef CORVANE_LINK
    QString failure;
    const QString path = ModuleFile(QStringLiteral("corvane-link"), &failure);
    if (why)
        *why = path.isEmpty() ? QStringLiteral("The link cannot be used: the link program (corvane-link) %1.").arg(failure) : QString();
    return path;
#else
    if (why)
        *why = QString::fromLatin1(NoLinkSupport);
    return {};
#endif
}
