#include "wholefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// A short write is retried, so that a failure comes with the system's
// reason (no space left, file too large) rather than none.
bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // Renaming over a device or a pipe would swap it for a regular file
    // (/dev/full must fail, not be replaced).
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, bytes))
            return file.errorString();
        return {};
    }

    // Unbuffered: a buffered QSaveFile flushes only inside commit(), which
    // then ignores a failed flush and renames a cut-short file into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (!writeAll(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
