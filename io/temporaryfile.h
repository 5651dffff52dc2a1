#pragma once

// What WriteWholeFile and OutputBatch share: where the bytes for a path
// go, and the temporary file that takes them beside the file it replaces.

#include "common/codecerror.h"
#include "io/writesafety.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

CodecStatus WriteFailure(int error);

// Where the bytes for a path go: a regular file (there or not) replaced
// through a temporary beside it, or a device or pipe written as it is.
struct Destination
{
    CodecStatus status;
    QByteArray native;
    struct stat old{};
    bool exists = false;
    bool special = false;
    bool pipe = false;
    QByteArray target;   // the file behind a link
    QByteArray folder;
    QByteArray base;
};

// nothingThere: the caller has found no file by that name, and it is not
// looked for again (see TemporaryFile::putInPlace for one made since).
Destination DestinationOf(const QString &path, bool nothingThere = false);

// Devices and named pipes take the bytes as they are.
CodecStatus WriteToSpecialFile(const QByteArray &native, bool pipe, const QByteArray &bytes);

// When no temporary can be made beside an existing file, the file is
// written over instead.
CodecStatus WriteWithoutTemporary(const Destination &to, int error, const QByteArray &bytes);

int OpenFolder(const QByteArray &folder);

// A new file in a folder, complete before it takes the place of the old
// one. Unnamed where the system has them, so that a process killed while
// writing leaves nothing behind; elsewhere (exFAT, FAT, network file
// systems) it has a registered name until it is renamed or removed.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // 0, or the system's reason why no file could be made.
    int open(int dirFd, const QByteArray &folder, const QByteArray &base);
    // The old file's permissions, then the bytes; 0 or the reason.
    int fill(const Destination &to, const QByteArray &bytes);
    // Closed while it waits, when it has a name to be found by (true): a
    // file system that hides a file removed while open (FUSE) then
    // removes a named temporary at once when an interrupt does.
    bool park();
    // Its data made durable; 0 or the reason.
    int sync();
    // Under the name of the file it replaces; 0 or the reason. Where
    // nothing was to be replaced (mayReplace false), a file that took the
    // name meanwhile is left as it is (EEXIST): nobody asked what it is.
    int putInPlace(bool mayReplace = true);
    // Closed, and removed unless it was put in place.
    void discard();
    // The open file, for a caller that closes many at once and then says
    // so (closedElsewhere), or -1.
    int descriptor() const { return m_fd; }
    void closedElsewhere() { m_fd = -1; }

private:
    int linkAs(const QByteArray &name);

    int m_dirFd = -1;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_named = false;
    QByteArray m_folder;
    QByteArray m_base;
    QByteArray m_name;
    TemporaryName m_registered;
};

