#pragma once

#include "common/bytes.h"
#include "io/destination.h"
#include "io/writesafety.h"

#include <string>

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
    int open(int dirFd, const std::string &folder, const std::string &base);
    // The old file's permissions, then the bytes; 0 or the reason.
    int fill(const Destination &to, ByteView bytes);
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
    int linkAs(const std::string &name);

    int m_dirFd = -1;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_named = false;
    std::string m_folder;
    std::string m_base;
    std::string m_name;
    TemporaryName m_registered;
};
