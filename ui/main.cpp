#include "ui/messagebox.h"
#include "ui/ti.h"
#include "ui/windowlook.h"
#include "io/writesafety.h"
#include "codec/tikinds.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The kinds come from the family's table, so that the list cannot drift
// from what the viewer reads.
std::string usage()
{
    const std::string text = "Shows a picture file of the TI graphing calculators, one screen pixel per calculator "
                             "pixel: " + TiKindsInWords() + ", and bitmaps and other images (BMP, PNG, GIF, JPEG ...).";
    std::string wrapped = "Usage: corvane [FILE]\n";
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > 76) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return wrapped + line + "\n"
           "\n"
           "What FILE is goes by what it holds, not by its name; a group file holding\n"
           "several pictures asks which one to show. Everything after the program's\n"
           "name is one path, spaces included.\n"
           "\n"
           "  --help     shows this text\n"
           "  --version  shows the version\n";
}

// Answered before any window or display is needed.
bool answeredAlone(int argc, char *argv[])
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage().c_str(), stdout);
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
