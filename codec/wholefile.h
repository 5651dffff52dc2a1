#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with exactly these bytes, or leaves it as it
// was: the bytes go to a temporary file beside it that is renamed over it
// only once complete. A device or a pipe is written in place instead.
// Returns the system's reason for a failure, empty on success.
QString WriteWholeFile(const QString &path, const QByteArray &bytes);
