// The image module: corvane-convert loads it when a picture first needs
// QtGui, and asks its one entry point for the image work.

#include "cli/qtimaging.h"
#include "common/module.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

// Qt's image plugins say what went wrong on stderr ("libpng error: Read
// Error"); the converter says it itself, once, naming the file.
void KeepQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "corvane-convert: %s\n", message.toUtf8().constData());
}

} // namespace

extern "C" CORVANE_MODULE_EXPORT const ModuleHead *corvane_module()
{
    static const ModuleAnswer<Imaging> answer = [] {
        qInstallMessageHandler(KeepQuiet);
        return ModuleAnswerOf<Imaging>(&QtImaging());
    }();
    return &answer.head;
}
