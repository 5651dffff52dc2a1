/*
 * Takes a replacement through open, fill, sync and rename in that order; a failed step after the
 * open returns at once, and the temporary's destructor removes what was made.
 */
#include "io/wholefile.h"

#include "io/descriptor.h"
#include "io/destination.h"
#include "io/temporaryfile.h"

#include <unistd.h>

CodecStatus WriteWholeFile(const std::string &path, ByteView bytes, Lasting lasting)
{
    const Destination to = DestinationOf(path);
    if (!to.status.ok())
        return to.status;
    if (to.special)
        return WriteToSpecialFile(to.native, to.pipe, bytes);

    const int dirFd = OpenFolder(to.folder);
    if (dirFd < 0)
        return WriteFailure(errno);
    // Declared before temporary and so destroyed after it: discard() still needs dirFd to unlink a
    // named file.
    const ClosedOnExit closeDir(dirFd);

    TemporaryFile temporary;
    if (const int error = temporary.open(dirFd, to.folder, to.base))
        return WriteWithoutTemporary(to, error, bytes);
    if (const int error = temporary.fill(to, bytes))
        return WriteFailure(error);
    if (lasting == Lasting::Durable) {
        // Before the rename, or a power cut could leave the name on data that never reached the
        // disk.
        if (const int error = temporary.sync())
            return WriteFailure(error);
    }
    if (const int error = temporary.putInPlace())
        return WriteFailure(error);
    // The rename itself lasts once the folder is on disk too.
    if (lasting == Lasting::Durable)
        ::fsync(dirFd);
    return {};
}
