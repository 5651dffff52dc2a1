// For the tests, which run from a folder of their own: the build tree's
// link program, or the stand-in a test names in CORVANE_TEST_LINK_PROGRAM.

#include "link/calclink.h"
#include "link/linkprogram.h"

QString LinkProgramPath(QString *why)
{
#ifdef CORVANE_LINK
    if (why)
        *why = QString();
    const QString named = qEnvironmentVariable("CORVANE_TEST_LINK_PROGRAM");
    return named.isEmpty() ? QStringLiteral(CORVANE_LINK_PROGRAM) : named;
#else
    if (why)
        *why = QString::fromLatin1(NoLinkSupport);
    return {};
#endif
}
