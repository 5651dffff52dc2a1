#include "cli/commandline.h"
#include "cli/report.h"
#include "io/writesafety.h"

#include <QCoreApplication>

#include <cstdio>

#include <malloc.h>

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
    // Each picture of a batch takes a few hundred KiB and gives them back
    // (zlib's state above all); at glibc's own threshold the heap shrinks
    // after every picture and grows again for the next, brk calls and page
    // faults each time. Up to 8 MiB of freed heap is kept for the next
    // picture instead. Blocks of 128 KiB and more keep mappings of their
    // own, given back when freed, so that the peak stays where it was.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    GuardStandardStreams();
    GuardWrites();
    qInstallMessageHandler(KeepQuiet);
    // Reading and writing images needs no GUI, so no display either.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    return RunConverter(QCoreApplication::arguments());
}
