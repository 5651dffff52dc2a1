#pragma once

#include "common/codecerror.h"

#include <QByteArray>
#include <QString>

struct InputFile
{
    CodecStatus status;
    QByteArray bytes;
    bool whole = true;   // false when the file holds more than was read
};

// Far above any picture or group file: a larger input is refused
// (FileTooLargeStatus) without being read.
inline constexpr qint64 MostPictureFileBytes = 64 * 1024 * 1024;
CodecStatus FileTooLargeStatus();

// Reads up to maxBytes of a regular file. Anything else (a named pipe, a
// device, a socket, a folder) is refused before a byte is read from it,
// so nobody waits for a writer that never comes or reads a device that
// never ends.
InputFile ReadInputFile(const QString &path, qint64 maxBytes);

// Up to maxBytes of standard input, whatever it is (a pipe, a file, a
// terminal), read to its end.
InputFile ReadStandardInput(qint64 maxBytes);
