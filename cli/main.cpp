#include "cli/commandline.h"
#include "cli/report.h"
#include "io/writesafety.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Qt's image plugins say what went wrong on stderr ("libpng error: Read
// Error"); the converter says it itself, once, naming the file.
void KeepQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "corvane-convert: %s\n", text.constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    GuardStandardStreams();
    GuardWrites();
    qInstallMessageHandler(KeepQuiet);
    // Reading and writing images needs no GUI, so no display either.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    return RunConverter(QCoreApplication::arguments());
}
