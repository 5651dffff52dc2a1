#include "commandline.h"
#include "writesafety.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Reading and writing images needs no GUI, so no display either.
    GuardWrites();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    return RunConverter(QCoreApplication::arguments());
}
