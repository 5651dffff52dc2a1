#include "io/wholefile.h"

#include "io/writesafety.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <libgen.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;   // less the umask, as for any new file
// What a batch holds at once. Each sync of a file system costs about as
// much as writing a hundred small files, so batches are as large as the
// process's open files allow (an unnamed temporary is one) and, for named
// ones, the names GuardWrites can remove (256).
constexpr qsizetype MostStaged = 1024;
constexpr qsizetype MostNamed = 192;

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

Destination destinationOf(const QString &path)
{
    Destination to;
    to.native = QFile::encodeName(path);
    // One look at the name itself; a link is followed only when it is one.
    const bool named = ::lstat(to.native.constData(), &to.old) == 0;
    const bool link = named && S_ISLNK(to.old.st_mode);
    to.exists = named && (!link || ::stat(to.native.constData(), &to.old) == 0);
    if (to.exists && S_ISDIR(to.old.st_mode)) {
        to.status = failure(EISDIR);
        return to;
    }
    if (to.exists && !S_ISREG(to.old.st_mode)) {
        to.special = true;
        to.pipe = S_ISFIFO(to.old.st_mode);
        return to;
    }
    if (to.exists && ::access(to.native.constData(), W_OK) != 0) {
        to.status = failure(errno);
        return to;
    }
    to.target = link ? resolvedTarget(to.native, to.exists) : to.native;
    const qsizetype slash = to.target.lastIndexOf('/');
    to.folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : to.target.left(slash);
    to.base = to.target.mid(slash + 1);
    if (to.base.isEmpty())
        to.status = failure(EISDIR);
    return to;
}

bool cannotCreateIn(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// When no temporary can be made beside an existing file, the file is
// written over instead.
CodecStatus withoutTemporary(const Destination &to, int error, const QByteArray &bytes)
{
    if (cannotCreateIn(error) && to.exists)
        return overwriteInPlace(to.target, to.old, bytes);
    return failure(error);
}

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
    // Under the name of the file it replaces; 0 or the reason.
    int putInPlace();
    // Closed, and removed unless it was put in place.
    void discard();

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

int TemporaryFile::open(int dirFd, const QByteArray &folder, const QByteArray &base)
{
    m_dirFd = dirFd;
    m_folder = folder;
    m_base = base;
    m_fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
    m_unnamed = m_fd >= 0;
    if (!m_unnamed && !cannotCreateIn(errno)) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_name = temporaryName(base);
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

int TemporaryFile::putInPlace()
{
    if (m_unnamed && !m_named) {
        // Complete, it takes a name nobody has yet at once; over an old
        // file it goes by a name of its own and a rename.
        const int error = linkAs(m_base);
        if (error != EEXIST)
            return error;
        for (int attempt = 0; attempt < 100 && !m_named; ++attempt) {
            m_name = temporaryName(m_base);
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
    if (::renameat(m_dirFd, m_name.constData(), m_dirFd, m_base.constData()) != 0)
        return errno;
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

int openFolder(const QByteArray &folder)
{
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether one syncfs makes every file's data on the file system durable:
// so on the journalling file systems, whose sync commits the journal and
// flushes the disk's cache. FUSE passes a syncfs on to nobody, and FAT's
// flushes no cache, so there each file is synced on its own.
bool syncsAsAWhole(int fd)
{
    struct statfs fs{};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC:   // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

CodecStatus WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    const Destination to = destinationOf(path);
    if (!to.status.ok())
        return to.status;
    if (to.special)
        return writeToSpecialFile(to.native, to.pipe, bytes);

    const int dirFd = openFolder(to.folder);
    if (dirFd < 0)
        return failure(errno);
    const auto closeDir = qScopeGuard([dirFd] { ::close(dirFd); });

    TemporaryFile temporary;
    if (const int error = temporary.open(dirFd, to.folder, to.base))
        return withoutTemporary(to, error, bytes);
    if (const int error = temporary.fill(to, bytes))
        return failure(error);
    if (const int error = temporary.sync())
        return failure(error);
    if (const int error = temporary.putInPlace())
        return failure(error);
    // The rename itself lasts once the folder is on disk too.
    ::fsync(dirFd);
    return {};
}

struct OutputBatch::Staged
{
    QString path;
    CodecStatus status;
    bool done = false;   // written in place when staged
    int folder = -1;     // in m_folders
    TemporaryFile temporary;
};

struct OutputBatch::Folder
{
    QByteArray path;
    int fd = -1;
    dev_t device = 0;   // the file system its temporaries are on
    bool renamedInto = false;
};

OutputBatch::OutputBatch()
    : m_capacity(MostStaged)
{
    // Room is left for the folders and what the process has open anyway.
    struct rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        m_capacity = std::clamp<qsizetype>(qsizetype(files.rlim_cur) - 64, 1, MostStaged);
}

OutputBatch::~OutputBatch()
{
    discard();
}

bool OutputBatch::full() const
{
    return qsizetype(m_staged.size()) >= m_capacity || m_named >= MostNamed;
}

int OutputBatch::folderOf(const QByteArray &folder, int &fd)
{
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        if (m_folders[i].path == folder) {
            fd = m_folders[i].fd;
            return int(i);
        }
    }
    fd = openFolder(folder);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return -1;
    }
    m_folders.push_back({folder, fd, st.st_dev});
    return int(m_folders.size() - 1);
}

CodecStatus OutputBatch::stage(const QString &path, const QByteArray &bytes)
{
    const Destination to = destinationOf(path);
    if (!to.status.ok())
        return to.status;
    auto staged = std::make_unique<Staged>();
    staged->path = path;
    staged->done = true;
    if (to.special) {
        if (const CodecStatus written = writeToSpecialFile(to.native, to.pipe, bytes); !written.ok())
            return written;
        m_staged.push_back(std::move(staged));
        return {};
    }

    int dirFd = -1;
    staged->folder = folderOf(to.folder, dirFd);
    if (staged->folder < 0)
        return failure(errno);
    if (const int error = staged->temporary.open(dirFd, to.folder, to.base)) {
        if (const CodecStatus written = withoutTemporary(to, error, bytes); !written.ok())
            return written;
        m_staged.push_back(std::move(staged));
        return {};
    }
    if (const int error = staged->temporary.fill(to, bytes))
        return failure(error);
    m_named += staged->temporary.park() ? 1 : 0;
    staged->done = false;
    m_staged.push_back(std::move(staged));
    return {};
}

QList<OutputBatch::Outcome> OutputBatch::commit()
{
    // The data of every output first, ...
    std::vector<dev_t> synced;
    std::vector<dev_t> fileByFile;
    const auto has = [](const std::vector<dev_t> &devices, dev_t device) {
        return std::find(devices.cbegin(), devices.cend(), device) != devices.cend();
    };
    for (const auto &staged : m_staged) {
        if (staged->done)
            continue;
        // The temporary lies in its folder, on the same file system.
        const Folder &folder = m_folders[std::size_t(staged->folder)];
        if (has(synced, folder.device))
            continue;
        if (!has(fileByFile, folder.device)) {
            if (syncsAsAWhole(folder.fd) && ::syncfs(folder.fd) == 0) {
                synced.push_back(folder.device);
                continue;
            }
            // A failed sync of the whole is asked of each file, so that
            // only the outputs it concerns fail.
            fileByFile.push_back(folder.device);
        }
        if (const int error = staged->temporary.sync())
            staged->status = failure(error);
    }

    // ... then their names, and the folders that hold them.
    QList<Outcome> outcomes;
    outcomes.reserve(qsizetype(m_staged.size()));
    for (const auto &staged : m_staged) {
        if (!staged->done && staged->status.ok()) {
            if (const int error = staged->temporary.putInPlace())
                staged->status = failure(error);
            else
                m_folders[std::size_t(staged->folder)].renamedInto = true;
        }
        outcomes.append({staged->path, staged->status});
    }
    for (const Folder &folder : m_folders) {
        if (folder.renamedInto)
            ::fsync(folder.fd);
    }
    discard();
    return outcomes;
}

void OutputBatch::discard()
{
    // The files before the folders they are removed from.
    m_staged.clear();
    m_named = 0;
    for (const Folder &folder : m_folders)
        ::close(folder.fd);
    m_folders.clear();
}
