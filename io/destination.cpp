#include "io/destination.h"

#include "io/descriptor.h"
#include "io/pathwalk.h"
#include "io/writesafety.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The one way to save into a folder that takes no new files. The file
// first grows by what goes past its old end, made durable, so that a full
// disk or the size limit stops the save before the first old byte is
// touched; a file system that reserves no space ahead (exFAT and others
// through FUSE, NFSv3) fails there as one that does. A failure after that
// (the disk failing) puts the old bytes back where it can.
CodecStatus overwriteInPlace(const std::string &target, ByteView bytes)
{
    // Read and written, for the old bytes to be put back.
    int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat old{};
    if (fd < 0 || ::fstat(fd, &old) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return WriteFailure(error);
    }
    const ClosedOnExit closeFd(fd);
    const InterruptsHeld held;
    const std::size_t kept = std::min<std::size_t>(std::size_t(std::max<off_t>(old.st_size, 0)), bytes.size());
    if (bytes.size() > kept) {
        const int error = WriteAll(fd, bytes.subspan(kept), off_t(kept));
        if (error || ::fdatasync(fd) != 0) {
            const int reason = error ? error : errno;
            [[maybe_unused]] const int trimmed = ::ftruncate(fd, old.st_size);
            return WriteFailure(reason);
        }
    }
    // The old bytes the new ones cover, unless the file cannot be read.
    Bytes before(kept);
    if (::pread(fd, before.data(), kept, 0) != ssize_t(kept))
        before.clear();
    int error = WriteAll(fd, bytes.first(kept), 0);
    if (!error && (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0))
        error = errno;
    if (error) {
        if (before.size() == kept)
            WriteAll(fd, before, 0);
        [[maybe_unused]] const int trimmed = ::ftruncate(fd, old.st_size);
        ::fdatasync(fd);
        return WriteFailure(error);
    }
    return {};
}

// The file a path names, behind any link on the way, as the folder it
// is in and its name there; folders is a batch's record of the folders
// walked, if any.
CodecStatus placeOf(Destination &to, bool link, FolderWalks *folders)
{
    const std::size_t slash = to.native.rfind('/');
    to.base = slash == std::string::npos ? to.native : to.native.substr(slash + 1);
    if (to.base.empty())
        return WriteFailure(EISDIR);
    // A link is walked to its end; otherwise only the folder, once a batch.
    const std::string given = link ? to.native
                              : slash == std::string::npos ? std::string(".")
                              : slash == 0                 ? std::string("/")
                                                           : to.native.substr(0, slash);
    const WalkedPath walked = link || !folders ? WalkPath(given) : folders->of(given);
    if (!walked.refusedLink.empty())
        return {CodecError::CannotWrite, walked.refusedLink + " is another user's link in a folder anyone may write to"};
    if (walked.error)
        return WriteFailure(walked.error);
    const std::string &path = walked.path;
    to.target = link ? path : path == "." ? to.base : path.ends_with('/') ? path + to.base : path + '/' + to.base;
    const std::size_t split = to.target.rfind('/');
    to.folder = split == std::string::npos ? std::string(".") : split == 0 ? std::string("/") : to.target.substr(0, split);
    to.base = split == std::string::npos ? to.target : to.target.substr(split + 1);
    return {};
}

} // namespace

int WriteAll(int fd, ByteView bytes, off_t at)
{
    const std::byte *data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t done = 0;
    while (done < size) {
        const size_t count = size - done;
        const ssize_t n = at == InOrder ? ::write(fd, data + done, count) : ::pwrite(fd, data + done, count, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += std::size_t(n);
    }
    return 0;
}

bool CannotCreateIn(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

CodecStatus WriteFailure(int error)
{
    return {CodecError::CannotWrite, std::strerror(error)};
}

CodecStatus WriteToSpecialFile(const std::string &native, bool pipe, ByteView bytes)
{
    const int fd = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (pipe && errno == ENXIO)
            return {CodecError::CannotWrite, "nothing reads from the named pipe"};
        return WriteFailure(errno);
    }
    const ClosedOnExit closeFd(fd);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const int error = WriteAll(fd, bytes, InOrder))
        return WriteFailure(error);
    return {};
}

Destination DestinationOf(const std::string &path, bool nothingThere, FolderWalks *folders)
{
    Destination to;
    to.native = path;
    // One look at the name itself; a link is followed only when it is one.
    const bool named = !nothingThere && ::lstat(to.native.c_str(), &to.old) == 0;
    const bool link = named && S_ISLNK(to.old.st_mode);
    to.exists = named && (!link || ::stat(to.native.c_str(), &to.old) == 0);
    // Before anything is opened where the name leads: a device too.
    to.status = placeOf(to, link, folders);
    if (!to.status.ok())
        return to;
    if (to.exists && S_ISDIR(to.old.st_mode)) {
        to.status = WriteFailure(EISDIR);
        return to;
    }
    if (to.exists && !S_ISREG(to.old.st_mode)) {
        to.special = true;
        to.pipe = S_ISFIFO(to.old.st_mode);
        return to;
    }
    if (to.exists && ::access(to.native.c_str(), W_OK) != 0)
        to.status = WriteFailure(errno);
    return to;
}

CodecStatus WriteWithoutTemporary(const Destination &to, int error, ByteView bytes)
{
    if (CannotCreateIn(error) && to.exists)
        return overwriteInPlace(to.target, bytes);
    return WriteFailure(error);
}

int OpenFolder(const std::string &folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
