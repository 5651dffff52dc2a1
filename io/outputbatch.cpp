#include "io/outputbatch.h"

#include "io/temporaryfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// What a batch holds at once. Each sync of a file system costs about as
// much as writing a hundred small files, so batches are as large as the
// process's open files allow (an unnamed temporary is one) and, for named
// ones, the names GuardWrites can remove (256).
constexpr std::size_t MostStaged = 1024;
constexpr std::size_t MostNamed = 192;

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

struct OutputBatch::Staged
{
    std::string path;
    CodecStatus status;
    bool done = false;   // written in place when staged
    bool fresh = false;  // to a name where nothing was
    int folder = -1;     // in m_folders
    TemporaryFile temporary;
};

struct OutputBatch::Folder
{
    std::string path;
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
        m_capacity = std::size_t(std::clamp<rlim_t>(files.rlim_cur, 65, MostStaged + 64) - 64);
}

OutputBatch::~OutputBatch()
{
    discard();
}

bool OutputBatch::full() const
{
    return m_staged.size() >= m_capacity || m_named >= MostNamed;
}

int OutputBatch::folderOf(const std::string &folder, int &fd)
{
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        if (m_folders[i].path == folder) {
            fd = m_folders[i].fd;
            return int(i);
        }
    }
    fd = OpenFolder(folder);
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

CodecStatus OutputBatch::stage(const std::string &path, ByteView bytes, bool nothingThere)
{
    const Destination to = DestinationOf(path, nothingThere, &m_walked);
    if (!to.status.ok())
        return to.status;
    auto staged = std::make_unique<Staged>();
    staged->path = path;
    staged->done = true;
    staged->fresh = nothingThere;
    if (to.special) {
        if (const CodecStatus written = WriteToSpecialFile(to.native, to.pipe, bytes); !written.ok())
            return written;
        m_staged.push_back(std::move(staged));
        return {};
    }

    int dirFd = -1;
    staged->folder = folderOf(to.folder, dirFd);
    if (staged->folder < 0)
        return WriteFailure(errno);
    if (const int error = staged->temporary.open(dirFd, to.folder, to.base)) {
        if (const CodecStatus written = WriteWithoutTemporary(to, error, bytes); !written.ok())
            return written;
        m_staged.push_back(std::move(staged));
        return {};
    }
    if (const int error = staged->temporary.fill(to, bytes))
        return WriteFailure(error);
    m_named += staged->temporary.park() ? 1 : 0;
    staged->done = false;
    m_staged.push_back(std::move(staged));
    return {};
}

std::vector<OutputBatch::Outcome> OutputBatch::commit()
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
            staged->status = WriteFailure(error);
    }

    // ... then their names, and the folders that hold them.
    std::vector<Outcome> outcomes;
    outcomes.reserve(m_staged.size());
    for (const auto &staged : m_staged) {
        if (!staged->done && staged->status.ok()) {
            if (const int error = staged->temporary.putInPlace(!staged->fresh))
                staged->status = WriteFailure(error);
            else
                m_folders[std::size_t(staged->folder)].renamedInto = true;
        }
        outcomes.push_back({staged->path, staged->status});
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
    // The files before the folders they are removed from. A batch's
    // temporaries were opened one after another, mostly with descriptors
    // that follow each other: each such run is closed by one call.
    std::vector<int> open;
    for (const auto &staged : m_staged) {
        if (const int fd = staged->temporary.descriptor(); fd >= 0)
            open.push_back(fd);
    }
    std::sort(open.begin(), open.end());
    std::vector<int> closed;
    for (std::size_t first = 0, last = 0; first < open.size(); first = last + 1) {
        last = first;
        while (last + 1 < open.size() && open[last + 1] == open[last] + 1)
            ++last;
        if (last > first && ::close_range(unsigned(open[first]), unsigned(open[last]), 0) == 0)
            closed.insert(closed.end(), open.begin() + std::ptrdiff_t(first), open.begin() + std::ptrdiff_t(last) + 1);
    }
    for (const auto &staged : m_staged) {
        if (std::binary_search(closed.cbegin(), closed.cend(), staged->temporary.descriptor()))
            staged->temporary.closedElsewhere();
    }
    m_staged.clear();
    m_named = 0;
    for (const Folder &folder : m_folders)
        ::close(folder.fd);
    m_folders.clear();
}
