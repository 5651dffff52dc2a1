#include "ui/messagebox.h"
#include "ui/ti.h"
#include "ui/windowlook.h"
#include "io/writesafety.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

constexpr char Usage[] =
    "Usage: corvane [FILE]\n"
    "Shows a TI-92 picture, or a picture of the TI-92 Plus, Voyage 200 or\n"
    "TI-89, or a bitmap or other image, one screen pixel per calculator pixel.\n"
    "\n"
    "FILE is read as a TI-92 picture file unless its name ends like an image\n"
    "(.bmp, .png, .gif, .jpg ...). Everything after the program's name is one\n"
    "path, spaces included.\n"
    "\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n";

// Answered before any window or display is needed.
bool answeredAlone(int argc, char *argv[])
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (corvane %s)\n", ApplicationTitle, PROJECT_VERSION);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredAlone(argc, argv))
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    GuardWrites();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(ProgramIcon)));

    // Everything after the program's name is one path: an unquoted path
    // with spaces arrives as several arguments and is joined again.
    const QString commandLine = QApplication::arguments().mid(1).join(u' ');

    Form1 window;
    window.startUp(commandLine);
    return app.exec();
}
