#pragma once

#include "common/bytes.h"
#include "common/codecerror.h"

#include <cstdint>
#include <string>

struct InputFile
{
    CodecStatus status;
    Bytes bytes;
    bool whole = true;   // false when the file holds more than was read
};

// Far above any picture or group file: a larger input is refused
// (FileTooLargeStatus) without being read.
inline constexpr std::int64_t MostPictureFileBytes = 64 * 1024 * 1024;
CodecStatus FileTooLargeStatus();

// Reads up to maxBytes of a regular file. Anything else (a named pipe, a
// device, a socket, a folder) is refused before a byte is read from it,
// so nobody waits for a writer that never comes or reads a device that
// never ends.
InputFile ReadInputFile(const std::string &path, std::int64_t maxBytes);

// Up to maxBytes of standard input, whatever it is (a pipe, a file, a
// terminal), read to its end.
InputFile ReadStandardInput(std::int64_t maxBytes);
