#include "io/wholefile.h"

#include "io/temporaryfile.h"
#include "io/writesafety.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;   // less the umask, as for any new file

// A short write is retried, so that a failure comes with the system's
// reason (no space left, file too large) rather than none. Files are
// written from their start; devices and pipes, which have none, in order.
int writeAll(int fd, const QByteArray &bytes, bool fromStart = true)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const char *from = bytes.constData() + done;
        const size_t count = size_t(bytes.size() - done);
        const ssize_t n = fromStart ? ::pwrite(fd, from, count, off_t(done)) : ::write(fd, from, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

// ".NAME.x7k2qa": hidden, and ending in something no picture file does,
// so that a temporary left by a killed process is shown in no picture
// list and taken by no wildcard such as *.92i. NAME is cut short where the
// whole would pass the folder's limit on a name, so that a file named up
// to that limit can still be replaced.
QByteArray temporaryName(const QByteArray &base, long nameMax)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int RandomLetters = 6;
    qsizetype kept = std::min<qsizetype>(base.size(), qsizetype(nameMax) - RandomLetters - 2);
    // Never half a character of a UTF-8 name.
    while (kept > 0 && kept < base.size() && (uchar(base.at(kept)) & 0xC0) == 0x80)
        --kept;
    QByteArray name = '.' + base.left(std::max<qsizetype>(kept, 0)) + '.';
    for (int i = 0; i < RandomLetters; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

// The longest name the folder takes, in bytes.
long nameLimitOf(int dirFd)
{
    const long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// The one way to save into a folder that takes no new files.
CodecStatus overwriteInPlace(const QByteArray &target, const struct stat &old, const QByteArray &bytes)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return WriteFailure(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const InterruptsHeld held;
    // Space and the size limit are claimed before the first old byte is
    // overwritten; a file system that cannot reserve goes without.
    if (bytes.size() > old.st_size && ::fallocate(fd, 0, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        // A partial reservation may have grown the file; its content is untouched.
        [[maybe_unused]] const int trimmed = ::ftruncate(fd, old.st_size);
        return WriteFailure(error);
    }
    if (const int error = writeAll(fd, bytes))
        return WriteFailure(error);
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0)
        return WriteFailure(errno);
    return {};
}

// Where a name really leads: the file behind a link, or a dangling
// link's destination.
QByteArray resolvedTarget(const QByteArray &native, bool exists)
{
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(native.constData(), resolved))
            return QByteArray(resolved);
        return native;
    }
    struct stat link{};
    if (::lstat(native.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return native;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(native.constData(), to, sizeof to - 1);
    if (n <= 0)
        return native;
    const QByteArray destination(to, n);
    if (destination.startsWith('/'))
        return destination;
    const qsizetype slash = native.lastIndexOf('/');
    return slash < 0 ? destination : native.left(slash + 1) + destination;
}

bool cannotCreateIn(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

CodecStatus WriteFailure(int error)
{
    return {CodecError::CannotWrite, QString::fromLocal8Bit(std::strerror(error))};
}

CodecStatus WriteToSpecialFile(const QByteArray &native, bool pipe, const QByteArray &bytes)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (pipe && errno == ENXIO)
            return {CodecError::CannotWrite, QStringLiteral("nothing reads from the named pipe")};
        return WriteFailure(errno);
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const int error = writeAll(fd, bytes, false))
        return WriteFailure(error);
    return {};
}

Destination DestinationOf(const QString &path, bool nothingThere)
{
    Destination to;
    to.native = QFile::encodeName(path);
    // One look at the name itself; a link is followed only when it is one.
    const bool named = !nothingThere && ::lstat(to.native.constData(), &to.old) == 0;
    const bool link = named && S_ISLNK(to.old.st_mode);
    to.exists = named && (!link || ::stat(to.native.constData(), &to.old) == 0);
    if (to.exists && S_ISDIR(to.old.st_mode)) {
        to.status = WriteFailure(EISDIR);
        return to;
    }
    if (to.exists && !S_ISREG(to.old.st_mode)) {
        to.special = true;
        to.pipe = S_ISFIFO(to.old.st_mode);
        return to;
    }
    if (to.exists && ::access(to.native.constData(), W_OK) != 0) {
        to.status = WriteFailure(errno);
        return to;
    }
    to.target = link ? resolvedTarget(to.native, to.exists) : to.native;
    const qsizetype slash = to.target.lastIndexOf('/');
    to.folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : to.target.left(slash);
    to.base = to.target.mid(slash + 1);
    if (to.base.isEmpty())
        to.status = WriteFailure(EISDIR);
    return to;
}

CodecStatus WriteWithoutTemporary(const Destination &to, int error, const QByteArray &bytes)
{
    if (cannotCreateIn(error) && to.exists)
        return overwriteInPlace(to.target, to.old, bytes);
    return WriteFailure(error);
}

int TemporaryFile::open(int dirFd, const QByteArray &folder, const QByteArray &base)
{
    m_dirFd = dirFd;
    m_folder = folder;
    m_base = base;
    m_fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
    m_unnamed = m_fd >= 0;
    if (!m_unnamed && !cannotCreateIn(errno)) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = temporaryName(base, nameLimitOf(dirFd));
            if (!m_registered.hold(folder + '/' + m_name))
                return ENAMETOOLONG;
            m_fd = ::openat(dirFd, m_name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, NewFileMode);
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

int TemporaryFile::fill(const Destination &to, const QByteArray &bytes)
{
    if (to.exists)
        ::fchmod(m_fd, to.old.st_mode & 07777);
    return writeAll(m_fd, bytes);
}

int TemporaryFile::linkAs(const QByteArray &name)
{
    // By the descriptor itself where the process may (with
    // CAP_DAC_READ_SEARCH), else through /proc; the first refusal is
    // remembered.
    static bool byDescriptor = true;
    if (byDescriptor) {
        if (::linkat(m_fd, "", m_dirFd, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        byDescriptor = false;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    return ::linkat(AT_FDCWD, self.constData(), m_dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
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
    if (mayReplace || ::renameat2(m_dirFd, m_name.constData(), m_dirFd, m_base.constData(), RENAME_NOREPLACE) != 0) {
        if (!mayReplace && errno != EINVAL)
            return errno;
        if (::renameat(m_dirFd, m_name.constData(), m_dirFd, m_base.constData()) != 0)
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
    const int fd = m_fd >= 0 ? m_fd : ::openat(m_dirFd, m_name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
        ::unlinkat(m_dirFd, m_name.constData(), 0);
    m_named = false;
    m_registered.release();
}

int OpenFolder(const QByteArray &folder)
{
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CodecStatus WriteWholeFile(const QString &path, const QByteArray &bytes, Lasting lasting)
{
    const Destination to = DestinationOf(path);
    if (!to.status.ok())
        return to.status;
    if (to.special)
        return WriteToSpecialFile(to.native, to.pipe, bytes);

    const int dirFd = OpenFolder(to.folder);
    if (dirFd < 0)
        return WriteFailure(errno);
    const auto closeDir = qScopeGuard([dirFd] { ::close(dirFd); });

    TemporaryFile temporary;
    if (const int error = temporary.open(dirFd, to.folder, to.base))
        return WriteWithoutTemporary(to, error, bytes);
    if (const int error = temporary.fill(to, bytes))
        return WriteFailure(error);
    if (lasting == Lasting::Durable) {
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
