#include "io/outputguard.h"

#include "common/text.h"
#include "io/unpredictable.h"
#include "io/writesafety.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// A folder's listing is read once this many outputs were asked of it: a
// single output is looked up by its name alone.
constexpr int AskedBeforeListing = 8;
// The inputs of one folder that are worth one listing of it instead of a
// look at each; it is read no further than a few entries for each.
constexpr std::size_t InputsForListing = 16;
constexpr std::size_t EntriesForEachInput = 8;
// A folder holding more than this is looked at name by name.
constexpr std::size_t MostListed = std::size_t(1) << 20;

// Calls visit(name, d_type) for each entry of folder until it returns
// false; true when the listing was read to its end or stopped there.
template<typename Visit>
bool listFolder(const std::string &folder, std::size_t most, Visit visit)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::size_t seen = 0;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (++seen > most) {
            whole = false;
            break;
        }
        if (!visit(std::string_view(name), entry->d_type))
            break;
    }
    ::closedir(dir);
    return whole;
}

// The folder a path names its file in, as given, and the file's name.
std::pair<std::string, std::string> splitPath(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::uint64_t listedHash(std::string_view name)
{
    return KeyedHash(name);
}

// What a name and its other spellings in case all become, for names
// compared as a folder that ignores case compares them: each character
// made upper case and then lower ("Straße" and "STRASSE" stay two, "ſ"
// and "s" are one), by the C library's Unicode tables.
std::string caseFolded(std::string_view name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return AsciiLowerCase(name);
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = NextCharacter(name, at);
        folded += unicode ? Utf8Of(char32_t(::towlower_l(::towupper_l(wint_t(c), unicode), unicode)))
                          : AsciiLowerCase(Utf8Of(c));
    }
    return folded;
}

// An absolute path without ".", ".." or doubled and trailing slashes,
// links left as they are; the path itself where the current folder is
// gone.
std::string absoluteClean(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error)
        absolute = path;
    std::string clean = absolute.lexically_normal().string();
    while (clean.size() > 1 && clean.ends_with('/'))
        clean.pop_back();
    return clean;
}

// Where a link leads: the file behind every link on the way, or, where
// that is not there, what the link itself names, made absolute from the
// folder the link is in. Empty for neither.
std::string linkTarget(const std::string &link)
{
    if (char *resolved = ::realpath(link.c_str(), nullptr)) {
        std::string target = resolved;
        std::free(resolved);
        return target;
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), to, sizeof to);
    if (n <= 0 || n == ssize_t(sizeof to))
        return {};
    const std::string named(to, std::size_t(n));
    if (named.starts_with('/'))
        return absoluteClean(named);
    const std::string linkPath = absoluteClean(link);
    return absoluteClean(linkPath.substr(0, linkPath.rfind('/') + 1) + named);
}

} // namespace

std::size_t OutputGuard::IdentityHash::operator()(const Identity &id) const
{
    return std::hash<std::uint64_t>()(std::uint64_t(id.inode) ^ std::uint64_t(id.device) * 0x9E3779B97F4A7C15ULL);
}

std::size_t OutputGuard::PathHash::operator()(const std::string &path) const
{
    return std::size_t(KeyedHash(path));
}

OutputGuard::Index OutputGuard::folderOf(const std::string &given)
{
    if (const auto it = m_folderByPath.find(given); it != m_folderByPath.end())
        return it->second;
    // Known by what it is: ".", "sub/.." and a link to it are one folder.
    struct stat st{};
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const Identity id{st.st_dev, st.st_ino};
        Index index = None;
        if (const auto known = m_folderByIdentity.find(id); known != m_folderByIdentity.end()) {
            index = known->second;
        } else {
            // Perhaps met before it was there, by the same path.
            const auto missing = m_missingFolders.find(absoluteClean(given));
            if (missing != m_missingFolders.end()) {
                index = missing->second;
            } else {
                index = Index(m_folders.size());
                m_folders.emplace_back().path = given;
            }
            m_folderByIdentity.insert_or_assign(id, index);
        }
        m_folderByPath.insert_or_assign(given, index);
        return index;
    }
    // One that is not there (yet) by its path, looked for again next time.
    const std::string path = absoluteClean(given);
    if (const auto missing = m_missingFolders.find(path); missing != m_missingFolders.end())
        return missing->second;
    const auto index = Index(m_folders.size());
    m_folders.emplace_back().path = path;
    m_missingFolders.insert_or_assign(path, index);
    return index;
}

OutputGuard::Name OutputGuard::nameOf(const std::string &path)
{
    auto [folder, name] = splitPath(path);
    return {folderOf(folder), std::move(name)};
}

std::string OutputGuard::pathOf(const Entry &entry) const
{
    const std::string &folder = m_folders[entry.folder].path;
    return (folder == "/" ? std::string() : folder) + '/' + textAt(entry.name);
}

const char *OutputGuard::textAt(Index offset) const
{
    return m_text.c_str() + offset;
}

std::string OutputGuard::labelText(Index label) const
{
    return label & PathOfEntry ? pathOf(m_entries[label & ~PathOfEntry]) : std::string(textAt(label));
}

OutputGuard::Index OutputGuard::keep(const std::string &text)
{
    const auto offset = Index(m_text.size());
    m_text += text;
    m_text += '\0';
    return offset;
}

std::uint32_t OutputGuard::hashOf(Index folder, const std::string &folded)
{
    return std::uint32_t(KeyedHash(folded, folder));
}

OutputGuard::Found OutputGuard::find(const Name &name) const
{
    Found found;
    if (m_slots.empty())
        return found;
    const std::string folded = caseFolded(name.name);
    const std::uint32_t hash = hashOf(name.folder, folded);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i] != None; i = (i + 1) & mask) {
        const Entry &entry = m_entries[m_slots[i]];
        if (entry.gone || entry.hash != hash || entry.folder != name.folder)
            continue;
        if (std::strcmp(textAt(entry.name), name.name.c_str()) == 0) {
            found.exact = m_slots[i];
            return found;
        }
        if (found.otherCase == None && caseFolded(textAt(entry.name)) == folded)
            found.otherCase = m_slots[i];
    }
    return found;
}

OutputGuard::Index OutputGuard::remember(const Name &name, Index label, bool input)
{
    // The latest word on a name holds.
    if (const Index known = find(name).exact; known != None) {
        m_entries[known].label = label;
        m_entries[known].input = input;
        return known;
    }
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        m_slots.assign(std::max<std::size_t>(64, m_slots.size() * 2), None);
        const size_t mask = m_slots.size() - 1;
        for (std::size_t e = 0; e < m_entries.size(); ++e) {
            if (m_entries[e].gone || m_entries[e].folder == None)
                continue;
            size_t i = m_entries[e].hash & mask;
            while (m_slots[i] != None)
                i = (i + 1) & mask;
            m_slots[i] = Index(e);
        }
    }
    const auto index = Index(m_entries.size());
    m_entries.push_back({hashOf(name.folder, caseFolded(name.name)), name.folder, keep(name.name), label, input, false});
    const size_t mask = m_slots.size() - 1;
    size_t i = m_entries.back().hash & mask;
    while (m_slots[i] != None)
        i = (i + 1) & mask;
    m_slots[i] = index;
    return index;
}

OutputGuard::Place OutputGuard::placeOf(const std::string &path, bool listing)
{
    Place place;
    place.names.push_back(nameOf(path));
    if (listing && listedAbsent(place.names.front())) {
        place.nothing = true;
        return place;
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        place.nothing = errno == ENOENT;
        return place;
    }
    if (!S_ISLNK(st.st_mode)) {
        place.identity = Identity{st.st_dev, st.st_ino};
        return place;
    }
    // A link: the file behind it, and the name of what it leads to, which
    // is where an output really goes.
    if (::stat(path.c_str(), &st) == 0)
        place.identity = Identity{st.st_dev, st.st_ino};
    if (const std::string target = linkTarget(path); !target.empty()) {
        Name name = nameOf(target);
        const Name &given = place.names.front();
        if (name.folder != given.folder || name.name != given.name)
            place.names.push_back(std::move(name));
    }
    return place;
}

bool OutputGuard::listedAbsent(const Name &name)
{
    Folder &folder = m_folders[name.folder];
    if (!folder.listed) {
        if (++folder.asked != AskedBeforeListing || !exactNames(name.folder))
            return false;
        // Where names are exact, a name not in the listing is no file;
        // what the listing holds is looked at as before. Files made there
        // after it are not replaced (OutputBatch links where nothing was).
        std::vector<std::uint64_t> present;
        const bool whole = listFolder(folder.path, MostListed, [&present](std::string_view entry, unsigned char) {
            present.push_back(listedHash(entry));
            return true;
        });
        if (!whole)
            return false;
        std::sort(present.begin(), present.end());
        folder.present = std::move(present);
        folder.listed = true;
    }
    return !std::binary_search(folder.present.cbegin(), folder.present.cend(), listedHash(name.name));
}

bool OutputGuard::exactNames(Index index)
{
    Folder &folder = m_folders[index];
    if (!folder.exactNames) {
        // The file systems whose names are the bytes given, unless a
        // folder was made to ignore case (ext4's and f2fs's casefold,
        // XFS's ascii-ci, tmpfs's casefold).
        struct statfs fs{};
        bool exact = false;
        if (::statfs(folder.path.c_str(), &fs) == 0) {
            switch (fs.f_type) {
            case EXT4_SUPER_MAGIC:
            case XFS_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case F2FS_SUPER_MAGIC:
            case TMPFS_MAGIC:
                exact = true;
                break;
            default:
                break;
            }
        }
        folder.exactNames = exact && !ignoresCase(index);
    }
    return *m_folders[index].exactNames;
}

std::string OutputGuard::refusalText(const std::string &path, Index entry) const
{
    const std::string label = labelText(m_entries[entry].label);
    if (m_entries[entry].input)
        return "Not written: " + path + " would replace the input " + label + '.';
    return "Not written: " + path + " was already made from " + label + '.';
}

void OutputGuard::rememberPlace(const Place &place, Index label, bool input)
{
    Index first = None;
    for (const Name &name : place.names) {
        const Index entry = remember(name, label, input);
        if (first == None)
            first = entry;
    }
    if (place.identity)
        m_byIdentity.insert_or_assign(*place.identity, first);
}

void OutputGuard::protectInput(const std::string &path)
{
    // Looked at once the first output is asked about, all together.
    const Index entry = remember(nameOf(path), None, true);
    // Mostly named by the path its folder was first given by, kept once.
    m_entries[entry].label = pathOf(m_entries[entry]) == path ? PathOfEntry | entry : keep(path);
    m_unsettled.push_back(entry);
}

void OutputGuard::settleInputs()
{
    if (m_unsettled.empty())
        return;
    std::vector<Index> unsettled = std::move(m_unsettled);
    m_unsettled.clear();
    std::stable_sort(unsettled.begin(), unsettled.end(),
                     [this](Index a, Index b) { return m_entries[a].folder < m_entries[b].folder; });
    for (auto from = unsettled.begin(); from != unsettled.end();) {
        const Index folder = m_entries[*from].folder;
        const auto to = std::find_if(from, unsettled.end(), [&](Index e) { return m_entries[e].folder != folder; });
        // By the hash of the name, as a listing's names are looked up.
        std::vector<std::pair<std::uint64_t, Index>> unseen;
        for (auto it = from; it != to; ++it)
            unseen.emplace_back(listedHash(textAt(m_entries[*it].name)), *it);
        std::sort(unseen.begin(), unseen.end());
        unseen.erase(std::unique(unseen.begin(), unseen.end()), unseen.end());
        // A regular file by the very name given is no link: what it is
        // on disk can wait until a file an output would replace is found.
        // Everything else (links, names not listed) is looked at now.
        std::size_t left = unseen.size();
        if (left >= InputsForListing) {
            listFolder(m_folders[folder].path, left * EntriesForEachInput + 1024,
                       [&](std::string_view name, unsigned char type) {
                           if (type != DT_REG)
                               return true;
                           const std::uint64_t hash = listedHash(name);
                           auto it = std::lower_bound(unseen.begin(), unseen.end(), std::pair(hash, Index(0)));
                           for (; it != unseen.end() && it->first == hash; ++it) {
                               if (it->second != None && textAt(m_entries[it->second].name) == name) {
                                   m_unidentified.push_back(it->second);
                                   it->second = None;
                                   --left;
                               }
                           }
                           return left > 0;
                       });
        }
        for (const auto &[hash, entry] : unseen) {
            if (entry == None)
                continue;
            Place place = placeOf(pathOf(m_entries[entry]), false);
            if (place.identity)
                m_byIdentity.insert_or_assign(*place.identity, entry);
            place.identity.reset();
            place.names.erase(place.names.begin());
            rememberPlace(place, m_entries[entry].label, true);
        }
        from = to;
    }
}

void OutputGuard::protectOpenInput(int fd, const std::string &label)
{
    // A pipe or a terminal is no file an output could land on.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_entries.push_back({0, None, None, keep(label), true, false});
        m_byIdentity.insert_or_assign(Identity{st.st_dev, st.st_ino}, Index(m_entries.size() - 1));
    }
}

void OutputGuard::staged(const std::string &path, const std::string &label)
{
    // Mostly just asked of refusal().
    Place place = m_lastAsked && m_lastAsked->first == path ? std::move(m_lastAsked->second) : placeOf(path, false);
    m_lastAsked.reset();
    // Known by what it is on disk only once it is there.
    place.identity.reset();
    rememberPlace(place, labelOfOutput(label), false);
}

OutputGuard::Index OutputGuard::labelOfOutput(const std::string &label)
{
    // Mostly the name of the input it is made from, kept once for both;
    // looked up among the folders already known, as that input's is.
    auto [given, name] = splitPath(label);
    const auto known = m_folderByPath.find(given);
    const Index folder = known == m_folderByPath.end() ? None : known->second;
    const Index input = folder == None ? None : find({folder, std::move(name)}).exact;
    if (input != None && m_entries[input].input && labelText(m_entries[input].label) == label)
        return m_entries[input].label;
    return keep(label);
}

void OutputGuard::written(const std::string &path, const std::string &label)
{
    // A batch's outputs mostly go to names nothing had: they are known by
    // name, and a file found at another name is compared with them later.
    const Name name = nameOf(path);
    Index entry = find(name).exact;
    if (entry == None)
        entry = remember(name, labelOfOutput(label), false);
    m_unidentified.push_back(entry);
}

void OutputGuard::identifyAll()
{
    for (const Index entry : m_unidentified) {
        struct stat st{};
        if (::stat(pathOf(m_entries[entry]).c_str(), &st) == 0)
            m_byIdentity.insert_or_assign(Identity{st.st_dev, st.st_ino}, entry);
    }
    m_unidentified.clear();
}

bool OutputGuard::foundNothingAt(const std::string &path) const
{
    return m_lastAsked && m_lastAsked->first == path && m_lastAsked->second.nothing;
}

void OutputGuard::dropped(const std::string &path)
{
    for (const Name &name : placeOf(path, false).names) {
        if (const Index entry = find(name).exact; entry != None && !m_entries[entry].input)
            m_entries[entry].gone = true;
    }
}

std::optional<std::string> OutputGuard::refusal(const std::string &path)
{
    settleInputs();
    m_lastAsked.emplace(path, placeOf(path, true));
    const Place &place = m_lastAsked->second;
    if (place.identity) {
        identifyAll();
        if (const auto it = m_byIdentity.find(*place.identity); it != m_byIdentity.end())
            return refusalText(path, it->second);
    }
    // Names count too: on some file systems (exFAT through FUSE) two
    // spellings of one file do not even share an inode number, and an
    // output not yet in place has no inode to know it by.
    for (const Name &name : place.names) {
        const Found found = find(name);
        if (found.exact != None)
            return refusalText(path, found.exact);
        if (found.otherCase != None && ignoresCase(name.folder))
            return refusalText(path, found.otherCase);
    }
    return std::nullopt;
}

std::optional<std::string> OutputGuard::refusalOfOpen(int fd, const std::string &shown)
{
    settleInputs();
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    identifyAll();
    if (const auto it = m_byIdentity.find(Identity{st.st_dev, st.st_ino}); it != m_byIdentity.end())
        return refusalText(shown, it->second);
    return std::nullopt;
}

bool OutputGuard::ignoresCase(Index index)
{
    if (m_folders[index].ignoresCase)
        return *m_folders[index].ignoresCase;
    // Asked of the folder itself: a file made under a lower-case name and
    // looked up under the upper-case one. Only a folder an output goes to
    // is asked, and only when two names differ in nothing but case or
    // its listing would stand for looking at each name.
    const std::string folder = m_folders[index].path;
    std::string probe = ".corvane-case-";
    for (int i = 0; i < 8; ++i)
        probe += char('a' + UnguessableBelow(26));
    const std::string lower = folder + '/' + probe;
    std::string upper = folder + '/';
    for (const char c : probe)
        upper += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    bool ignores = false;
    TemporaryName registered;
    if (registered.hold(lower)) {
        const int fd = ::open(lower.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            struct stat st{};
            ignores = ::stat(upper.c_str(), &st) == 0;
            ::unlink(lower.c_str());
        }
    }
    m_folders[index].ignoresCase = ignores;
    return ignores;
}
