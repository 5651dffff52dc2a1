#include "io/pathwalk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MostLinks = 40;   // as the kernel counts them

// The names of path in order, empty ones and "." left out.
void pushComponents(std::deque<std::string> &into, std::string_view path)
{
    std::deque<std::string> names;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, slash - at);
        if (!name.empty() && name != ".")
            names.emplace_back(name);
        at = slash + 1;
    }
    into.insert(into.begin(), names.begin(), names.end());
}

std::string joined(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return folder == "/" ? folder + name : folder + '/' + name;
}

// A folder where anyone may make a link and nobody may remove another's.
bool shared(const struct stat &folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

} // namespace

WalkedPath WalkPath(std::string_view path)
{
    WalkedPath walked;
    // Assigned as a count of characters: GCC 12 warns of a literal here.
    std::string done(path.starts_with('/') ? 1 : 0, '/');
    std::deque<std::string> left;
    pushComponents(left, path);
    struct stat folder{};   // of done, once known
    bool folderKnown = false;
    int links = 0;
    while (!left.empty()) {
        std::string name = std::move(left.front());
        left.pop_front();
        if (name == "..") {
            // done is a real folder by now, so its parent is lexical.
            const bool above = done.empty() || done == ".." || done.ends_with("/..");
            if (above) {
                done = joined(done, name);
            } else if (done != "/") {
                const std::size_t slash = done.rfind('/');
                done = slash == std::string::npos ? "" : slash == 0 ? "/" : done.substr(0, slash);
            }
            folderKnown = false;
            continue;
        }
        std::string next = joined(done, name);
        struct stat st{};
        if (::lstat(next.c_str(), &st) != 0) {
            // Nothing (yet), or nothing this process may look at: the rest
            // as given, for the write to fail or create as it will.
            done = std::move(next);
            for (const std::string &rest : left)
                done = joined(done, rest);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = std::move(next);
            folder = st;
            folderKnown = true;
            continue;
        }
        if (!folderKnown && ::stat(done.empty() ? "." : done.c_str(), &folder) != 0)
            folder = {};
        folderKnown = true;
        if (shared(folder) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
            walked.refusedLink = std::move(next);
            return walked;
        }
        if (++links > MostLinks) {
            walked.error = ELOOP;
            return walked;
        }
        char to[PATH_MAX];
        const ssize_t n = ::readlink(next.c_str(), to, sizeof to);
        if (n <= 0 || n == ssize_t(sizeof to)) {
            walked.error = n < 0 ? errno : ENAMETOOLONG;
            return walked;
        }
        const std::string_view target(to, std::size_t(n));
        pushComponents(left, target);
        if (target.starts_with('/')) {
            done.assign(1, '/');
            folderKnown = false;
        }
    }
    walked.path = done.empty() ? "." : std::move(done);
    return walked;
}

const WalkedPath &FolderWalks::of(const std::string &folder)
{
    const auto known = m_walked.find(folder);
    if (known != m_walked.end())
        return known->second;
    return m_walked.emplace(folder, WalkPath(folder)).first->second;
}
