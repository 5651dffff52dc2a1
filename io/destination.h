#pragma once

// Where the bytes for a path go, for WriteWholeFile and OutputBatch: a
// regular file (there or not) replaced through a temporary beside it, a
// device or pipe written as it is, or a file written over in place in a
// folder that takes no new files.

#include "common/codecerror.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

class FolderWalks;

CodecStatus WriteFailure(int error);

struct Destination
{
    CodecStatus status;
    QByteArray native;
    struct stat old{};
    bool exists = false;
    bool special = false;
    bool pipe = false;
    QByteArray target;   // the file itself, behind any link
    QByteArray folder;
    QByteArray base;
};

// nothingThere: the caller has found no file by that name, and it is not
// looked for again (see TemporaryFile::putInPlace for one made since).
// folders: where a batch keeps the folders it has walked, or none.
// Another user's link in a shared folder on the way is refused, naming it
// (see WalkPath).
Destination DestinationOf(const QString &path, bool nothingThere = false, FolderWalks *folders = nullptr);

// Devices and named pipes take the bytes as they are.
CodecStatus WriteToSpecialFile(const QByteArray &native, bool pipe, const QByteArray &bytes);

// When no temporary can be made beside an existing file, the file is
// written over instead.
CodecStatus WriteWithoutTemporary(const Destination &to, int error, const QByteArray &bytes);

int OpenFolder(const QByteArray &folder);

// Whether a failure to make a file says the folder takes none.
bool CannotCreateIn(int error);

// All of size bytes at offset at of a file, or in order where at is
// InOrder (devices and pipes); 0 or the system's reason. A short write is
// retried, so that a failure comes with a reason (no space left, file too
// large) rather than none.
inline constexpr off_t InOrder = -1;
int WriteAll(int fd, const char *data, qsizetype size, off_t at);
