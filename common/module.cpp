#include "common/module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

QString ModuleFile(const QString &fileName, QString *why)
{
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString &path : {folder + u'/' + fileName,
                                folder + QStringLiteral("/" CORVANE_MODULES_FROM_BIN "/") + fileName}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    if (why)
        *why = QStringLiteral("%1 is not installed").arg(fileName);
    return {};
}

QFunctionPointer ModuleEntry(const QString &fileName, const char *entry, QString *why)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString places[] = {folder + u'/' + fileName,
                              folder + QStringLiteral("/" CORVANE_MODULES_FROM_BIN "/") + fileName};
    QString failure;
    for (const QString &path : places) {
        if (!QFileInfo(path).isFile())
            continue;
        // QLibrary leaves the library loaded when it goes.
        QLibrary library(path);
        if (const QFunctionPointer found = library.resolve(entry))
            return found;
        failure = library.errorString();
    }
    if (why)
        *why = failure.isEmpty() ? QStringLiteral("%1 is not installed").arg(fileName) : failure;
    return nullptr;
}
