#include "messagebox.h"
#include "ti.h"
#include "writesafety.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

int main(int argc, char *argv[])
{
    GuardWrites();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvane.png")));

    // Everything after the program's name is one path: an unquoted path
    // with spaces arrives as several arguments and is joined again.
    const QString commandLine = QApplication::arguments().mid(1).join(u' ');

    Form1 window;
    window.startUp(commandLine);
    return app.exec();
}
