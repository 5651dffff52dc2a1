#pragma once

#include "common/bytes.h"
#include "common/codecerror.h"

#include <string>

// Replaces the file at path with exactly these bytes, or leaves it as it
// was: the bytes go to a temporary file in the same folder, made durable,
// and renamed over the old file only once complete. An interrupted
// process removes the temporary (see GuardWrites).
//
// Two cases write in place instead. A device or a named pipe is written
// to as it is (renaming over /dev/full would swap the device for a file;
// a pipe nobody reads fails at once instead of waiting). And a writable
// file in a folder that takes no new files is overwritten, since there is
// nowhere to put a temporary; room for the new content is reserved first,
// so running out of space or over the size limit still leaves the old
// content whole.
//
// A cache (a thumbnail a file manager asked for) is put in place whole as
// well, but not made durable: a power cut costs only its making again,
// and waiting for the disk is most of the time a small file takes.
//
// A failure is CodecError::CannotWrite with the system's reason.
enum class Lasting { Durable, Cache };
CodecStatus WriteWholeFile(const std::string &path, ByteView bytes, Lasting lasting = Lasting::Durable);
