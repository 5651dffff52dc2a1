#pragma once

// Where the bytes for a path go, for WriteWholeFile and OutputBatch: a
// regular file (there or not) replaced through a temporary beside it, a
// device or pipe written as it is, or a file written over in place in a
// folder that takes no new files.

#include "common/bytes.h"
#include "common/codecerror.h"

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

class FolderWalks;

CodecStatus WriteFailure(int error);

struct Destination
{
    CodecStatus status;
    std::string native;
    struct stat old{};
    bool exists = false;
    bool special = false;
    bool pipe = false;
    std::string target;   // the file itself, behind any link
    std::string folder;
    std::string base;
};

// nothingThere: the caller has found no file by that name, and it is not
// looked for again (see TemporaryFile::putInPlace for one made since).
// folders: where a batch keeps the folders it has walked, or none.
// Another user's link in a shared folder on the way is refused, naming it
// (see WalkPath).
Destination DestinationOf(const std::string &path, bool nothingThere = false, FolderWalks *folders = nullptr);

// Devices and named pipes take the bytes as they are.
CodecStatus WriteToSpecialFile(const std::string &native, bool pipe, ByteView bytes);

// When no temporary can be made beside an existing file, the file is
// written over instead.
CodecStatus WriteWithoutTemporary(const Destination &to, int error, ByteView bytes);

int OpenFolder(const std::string &folder);

// Whether a failure to make a file says the folder takes none.
bool CannotCreateIn(int error);

// All of bytes at offset at of a file, or in order where at is
// InOrder (devices and pipes); 0 or the system's reason. A short write is
// retried, so that a failure comes with a reason (no space left, file too
// large) rather than none.
inline constexpr off_t InOrder = -1;
int WriteAll(int fd, ByteView bytes, off_t at);
