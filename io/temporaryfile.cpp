#include "io/temporaryfile.h"

#include "io/unpredictable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;   // less the umask, as for any new file

// ".NAME.x7k2qa": hidden, and ending in something no picture file does,
// so that a temporary left by a killed process is shown in no picture
// list and taken by no wildcard such as *.92i. NAME is cut short where the
// whole would pass the folder's limit on a name, so that a file named up
// to that limit can still be replaced.
std::string temporaryName(const std::string &base, long nameMax)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr long RandomLetters = 6;
    long kept = std::min<long>(long(base.size()), nameMax - RandomLetters - 2);
    // Never half a character of a UTF-8 name.
    while (kept > 0 && kept < long(base.size()) && (static_cast<unsigned char>(base[std::size_t(kept)]) & 0xC0) == 0x80)
        --kept;
    std::string name = '.' + base.substr(0, std::size_t(std::max<long>(kept, 0))) + '.';
    for (long i = 0; i < RandomLetters; ++i)
        name += Letters[UnguessableBelow(sizeof Letters - 1)];
    return name;
}

// The longest name the folder takes, in bytes.
long nameLimitOf(int dirFd)
{
    const long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

} // namespace

int TemporaryFile::open(int dirFd, const std::string &folder, const std::string &base)
{
    m_dirFd = dirFd;
    m_folder = folder;
    m_base = base;
    m_fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
    m_unnamed = m_fd >= 0;
    if (!m_unnamed && !CannotCreateIn(errno)) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = temporaryName(base, nameLimitOf(dirFd));
            if (!m_registered.hold(folder + '/' + m_name))
                return ENAMETOOLONG;
            m_fd = ::openat(dirFd, m_name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, NewFileMode);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (m_fd < 0) {
        const int error = errno;
        m_registered.release();
        return error;
    }
    m_named = !m_unnamed;
    return 0;
}

int TemporaryFile::fill(const Destination &to, ByteView bytes)
{
    if (to.exists)
        ::fchmod(m_fd, to.old.st_mode & 07777);
    return WriteAll(m_fd, bytes, 0);
}

int TemporaryFile::linkAs(const std::string &name)
{
    // By the descriptor itself where the process may (with
    // CAP_DAC_READ_SEARCH), else through /proc; the first refusal is
    // remembered.
    static bool byDescriptor = true;
    if (byDescriptor) {
        if (::linkat(m_fd, "", m_dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        byDescriptor = false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    return ::linkat(AT_FDCWD, self.c_str(), m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int TemporaryFile::putInPlace(bool mayReplace)
{
    if (m_unnamed && !m_named) {
        // Complete, it takes a name nobody has yet at once; over an old
        // file it goes by a name of its own and a rename.
        const int error = linkAs(m_base);
        if (error != EEXIST || !mayReplace)
            return error;
        for (int attempt = 0; attempt < 100 && !m_named; ++attempt) {
            m_name = temporaryName(m_base, nameLimitOf(m_dirFd));
            if (!m_registered.hold(m_folder + '/' + m_name))
                return ENAMETOOLONG;
            if (const int linked = linkAs(m_name); linked == 0)
                m_named = true;
            else if (linked != EEXIST)
                return linked;
        }
        if (!m_named)
            return EEXIST;
    }
    // A file system that cannot refuse to replace (FUSE) renames as before.
    if (mayReplace || ::renameat2(m_dirFd, m_name.c_str(), m_dirFd, m_base.c_str(), RENAME_NOREPLACE) != 0) {
        if (!mayReplace && errno != EINVAL)
            return errno;
        if (::renameat(m_dirFd, m_name.c_str(), m_dirFd, m_base.c_str()) != 0)
            return errno;
    }
    m_named = false;
    m_registered.release();
    return 0;
}

bool TemporaryFile::park()
{
    if (!m_named)
        return false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return true;
}

int TemporaryFile::sync()
{
    const int fd = m_fd >= 0 ? m_fd : ::openat(m_dirFd, m_name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    if (fd != m_fd)
        ::close(fd);
    return error;
}

void TemporaryFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_named)
        ::unlinkat(m_dirFd, m_name.c_str(), 0);
    m_named = false;
    m_registered.release();
}
