#include "wholefile.h"

#include "writesafety.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;   // less the umask, as for any new file

CodecStatus failure(int error)
{
    return {CodecError::CannotWrite, QString::fromLocal8Bit(std::strerror(error))};
}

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
// list and taken by no wildcard such as *.92i.
QByteArray temporaryName(const QByteArray &base)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = '.' + base + '.';
    for (int i = 0; i < 6; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

// Devices and named pipes take the bytes as they are.
CodecStatus writeToSpecialFile(const QByteArray &native, bool pipe, const QByteArray &bytes)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (pipe && errno == ENXIO)
            return {CodecError::CannotWrite, QStringLiteral("nothing reads from the named pipe")};
        return failure(errno);
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (const int error = writeAll(fd, bytes, false))
        return failure(error);
    return {};
}

// Interrupts wait while a file is overwritten in place: stopping half way
// would leave neither the old content nor the new.
class InterruptsHeld
{
public:
    InterruptsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &m_old);
    }
    ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    sigset_t m_old;
};

// The one way to save into a folder that takes no new files.
CodecStatus overwriteInPlace(const QByteArray &target, const struct stat &old, const QByteArray &bytes)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const InterruptsHeld held;
    // Space and the size limit are claimed before the first old byte is
    // overwritten; a file system that cannot reserve goes without.
    if (bytes.size() > old.st_size && ::fallocate(fd, 0, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        // A partial reservation may have grown the file; its content is untouched.
        [[maybe_unused]] const int trimmed = ::ftruncate(fd, old.st_size);
        return failure(error);
    }
    if (const int error = writeAll(fd, bytes))
        return failure(error);
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0)
        return failure(errno);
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

} // namespace

CodecStatus WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat old{};
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failure(EISDIR);
    if (exists && !S_ISREG(old.st_mode))
        return writeToSpecialFile(native, S_ISFIFO(old.st_mode), bytes);
    if (exists && ::access(native.constData(), W_OK) != 0)
        return failure(errno);

    const QByteArray target = resolvedTarget(native, exists);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray base = target.mid(slash + 1);
    if (base.isEmpty())
        return failure(EISDIR);

    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failure(errno);
    const auto closeDir = qScopeGuard([dirFd] { ::close(dirFd); });

    // An unnamed file where the system has them: a process killed while
    // writing leaves nothing behind. Elsewhere (exFAT, FAT, network file
    // systems) the temporary has a name until it is renamed or removed.
    TemporaryName registered;
    QByteArray temporary;
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
    const bool unnamed = fd >= 0;
    if (!unnamed && errno != EACCES && errno != EPERM && errno != EROFS) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName(base);
            if (!registered.hold(folder + '/' + temporary))
                return failure(ENAMETOOLONG);
            fd = ::openat(dirFd, temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, NewFileMode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        registered.release();
        if ((error == EACCES || error == EPERM || error == EROFS) && exists)
            return overwriteInPlace(target, old, bytes);
        return failure(error);
    }
    bool named = !unnamed;
    const auto cleanUp = qScopeGuard([&] {
        ::close(fd);
        if (named)
            ::unlinkat(dirFd, temporary.constData(), 0);
    });

    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    if (const int error = writeAll(fd, bytes))
        return failure(error);
    if (::fdatasync(fd) != 0)
        return failure(errno);

    if (unnamed) {
        // Given a name only now, complete, and renamed over the old file
        // straight after.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            temporary = temporaryName(base);
            if (!registered.hold(folder + '/' + temporary))
                return failure(ENAMETOOLONG);
            if (::linkat(AT_FDCWD, self.constData(), dirFd, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
                named = true;
            else if (errno != EEXIST)
                return failure(errno);
        }
        if (!named)
            return failure(EEXIST);
    }
    if (::renameat(dirFd, temporary.constData(), dirFd, base.constData()) != 0)
        return failure(errno);
    named = false;
    registered.release();
    // The rename itself lasts once the folder is on disk too.
    ::fsync(dirFd);
    return {};
}
