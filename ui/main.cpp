#include "ui/messagebox.h"
#include "ui/ti.h"
#include "ui/windowlook.h"
#include "io/writesafety.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char Usage[] =
    "Usage: corvane [FILE]\n"
    "Shows a picture file of the TI graphing calculators, one screen pixel per\n"
    "calculator pixel: the TI-92, TI-92 Plus, Voyage 200 and TI-89 (.92i, .9xi,\n"
    ".v2i, .89i), the TI-83, TI-83 Plus / TI-84 Plus and TI-84 Plus CE (.83i,\n"
    ".8xi, .8ci, .8ca), the group files of them all (.92g, .9xg, .v2g, .89g,\n"
    ".8xg), and bitmaps and other images (BMP, PNG, GIF, JPEG ...).\n"
    "\n"
    "What FILE is goes by what it holds, not by its name; a group file holding\n"
    "several pictures asks which one to show. Everything after the program's\n"
    "name is one path, spaces included.\n"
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
    // Qt aborts without a display; a person is told what the viewer needs.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && std::none_of(argv + 1, argv + argc, [](const char *arg) { return std::strcmp(arg, "-platform") == 0; })) {
        std::fputs("corvane: the viewer needs a graphical session (X11 or Wayland); without one, start it under "
                   "Xvfb: xvfb-run -a corvane [FILE]\n", stderr);
        return 1;
    }
    GuardWrites();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    // The menu entry's name, by which desktops match the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.corvane"));
    UseWindowStyle();
    QApplication::setWindowIcon(ProgramWindowIcon());

    // Everything after the program's name is one path: an unquoted path
    // with spaces arrives as several arguments and is joined again.
    const QString commandLine = QApplication::arguments().mid(1).join(u' ');

    Form1 window;
    window.startUp(commandLine);
    return app.exec();
}
