#include "io/outputguard.h"

#include "io/writesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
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
bool listFolder(const QString &folder, std::size_t most, Visit visit)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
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
        if (!visit(QByteArray::fromRawData(name, qsizetype(std::strlen(name))), entry->d_type))
            break;
    }
    ::closedir(dir);
    return whole;
}

// The folder a path names its file in, as given, and the file's name.
std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    return {folder, path.mid(slash + 1)};
}

size_t listedHash(const QByteArray &name)
{
    return qHash(name, QHashSeed::globalSeed());
}

} // namespace

quint32 OutputGuard::folderOf(const QString &given)
{
    if (const auto it = m_folderByPath.constFind(given); it != m_folderByPath.cend())
        return *it;
    // Known by what it is: ".", "sub/.." and a link to it are one folder.
    struct stat st{};
    if (::stat(QFile::encodeName(given).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const Identity id{st.st_dev, st.st_ino};
        quint32 index = m_folderByIdentity.value(id, None);
        if (index == None) {
            // Perhaps met before it was there, by the same path.
            index = m_missingFolders.value(QDir::cleanPath(QFileInfo(given).absoluteFilePath()), None);
            if (index == None) {
                index = quint32(m_folders.size());
                m_folders.emplace_back().path = given;
            }
            m_folderByIdentity.insert(id, index);
        }
        m_folderByPath.insert(given, index);
        return index;
    }
    // One that is not there (yet) by its path, looked for again next time.
    const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    quint32 index = m_missingFolders.value(path, None);
    if (index == None) {
        index = quint32(m_folders.size());
        m_folders.emplace_back().path = path;
        m_missingFolders.insert(path, index);
    }
    return index;
}

OutputGuard::Name OutputGuard::nameOf(const QString &path)
{
    const auto [folder, name] = splitPath(path);
    return {folderOf(folder), name};
}

QString OutputGuard::pathOf(const Entry &entry) const
{
    const QString &folder = m_folders[entry.folder].path;
    return (folder == u'/' ? QString() : folder) + u'/' + textAt(entry.name);
}

QString OutputGuard::textAt(quint32 offset) const
{
    return QString::fromUtf8(m_text.constData() + offset);
}

QString OutputGuard::labelText(quint32 label) const
{
    return label & PathOfEntry ? pathOf(m_entries[label & ~PathOfEntry]) : textAt(label);
}

quint32 OutputGuard::keep(const QString &text)
{
    const auto offset = quint32(m_text.size());
    m_text += text.toUtf8();
    m_text += '\0';
    return offset;
}

quint32 OutputGuard::hashOf(quint32 folder, const QString &folded)
{
    return quint32(qHashMulti(QHashSeed::globalSeed(), folder, folded));
}

OutputGuard::Found OutputGuard::find(const Name &name) const
{
    Found found;
    if (m_slots.empty())
        return found;
    const QString folded = name.name.toCaseFolded();
    const quint32 hash = hashOf(name.folder, folded);
    const QByteArray exact = name.name.toUtf8();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i] != None; i = (i + 1) & mask) {
        const Entry &entry = m_entries[m_slots[i]];
        if (entry.gone || entry.hash != hash || entry.folder != name.folder)
            continue;
        if (std::strcmp(m_text.constData() + entry.name, exact.constData()) == 0) {
            found.exact = m_slots[i];
            return found;
        }
        if (found.otherCase == None && textAt(entry.name).toCaseFolded() == folded)
            found.otherCase = m_slots[i];
    }
    return found;
}

quint32 OutputGuard::remember(const Name &name, quint32 label, bool input)
{
    // The latest word on a name holds.
    if (const quint32 known = find(name).exact; known != None) {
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
            m_slots[i] = quint32(e);
        }
    }
    const auto index = quint32(m_entries.size());
    m_entries.push_back({hashOf(name.folder, name.name.toCaseFolded()), name.folder, keep(name.name), label, input, false});
    const size_t mask = m_slots.size() - 1;
    size_t i = m_entries.back().hash & mask;
    while (m_slots[i] != None)
        i = (i + 1) & mask;
    m_slots[i] = index;
    return index;
}

OutputGuard::Place OutputGuard::placeOf(const QString &path, bool listing)
{
    Place place;
    place.names.append(nameOf(path));
    if (listing && listedAbsent(place.names.constFirst())) {
        place.nothing = true;
        return place;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0) {
        place.nothing = errno == ENOENT;
        return place;
    }
    if (!S_ISLNK(st.st_mode)) {
        place.identity = Identity{st.st_dev, st.st_ino};
        return place;
    }
    // A link: the file behind it, and the name of what it leads to, which
    // is where an output really goes.
    if (::stat(native.constData(), &st) == 0)
        place.identity = Identity{st.st_dev, st.st_ino};
    const QFileInfo info(path);
    QString target = info.canonicalFilePath();
    if (target.isEmpty())
        target = info.symLinkTarget();
    if (!target.isEmpty()) {
        Name name = nameOf(target);
        const Name &given = place.names.constFirst();
        if (name.folder != given.folder || name.name != given.name)
            place.names.append(std::move(name));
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
        std::vector<size_t> present;
        const bool whole = listFolder(folder.path, MostListed, [&present](const QByteArray &entry, unsigned char) {
            present.push_back(listedHash(entry));
            return true;
        });
        if (!whole)
            return false;
        std::sort(present.begin(), present.end());
        folder.present = std::move(present);
        folder.listed = true;
    }
    return !std::binary_search(folder.present.cbegin(), folder.present.cend(), listedHash(QFile::encodeName(name.name)));
}

bool OutputGuard::exactNames(quint32 index)
{
    Folder &folder = m_folders[index];
    if (!folder.exactNames) {
        // The file systems whose names are the bytes given, unless a
        // folder was made to ignore case (ext4's and f2fs's casefold,
        // XFS's ascii-ci, tmpfs's casefold).
        struct statfs fs{};
        bool exact = false;
        if (::statfs(QFile::encodeName(folder.path).constData(), &fs) == 0) {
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

QString OutputGuard::refusalText(const QString &path, quint32 entry) const
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString label = labelText(m_entries[entry].label);
    if (m_entries[entry].input)
        return QStringLiteral("Not written: %1 would replace the input %2.").arg(shown, label);
    return QStringLiteral("Not written: %1 was already made from %2.").arg(shown, label);
}

void OutputGuard::rememberPlace(const Place &place, quint32 label, bool input)
{
    quint32 first = None;
    for (const Name &name : place.names) {
        const quint32 entry = remember(name, label, input);
        if (first == None)
            first = entry;
    }
    if (place.identity)
        m_byIdentity.insert(*place.identity, first);
}

void OutputGuard::protectInput(const QString &path)
{
    // Looked at once the first output is asked about, all together.
    const quint32 entry = remember(nameOf(path), None, true);
    // Mostly named by the path its folder was first given by, kept once.
    const QString label = QDir::toNativeSeparators(path);
    m_entries[entry].label = pathOf(m_entries[entry]) == label ? PathOfEntry | entry : keep(label);
    m_unsettled.push_back(entry);
}

void OutputGuard::settleInputs()
{
    if (m_unsettled.empty())
        return;
    std::vector<quint32> unsettled = std::move(m_unsettled);
    m_unsettled.clear();
    std::stable_sort(unsettled.begin(), unsettled.end(),
                     [this](quint32 a, quint32 b) { return m_entries[a].folder < m_entries[b].folder; });
    for (auto from = unsettled.begin(); from != unsettled.end();) {
        const quint32 folder = m_entries[*from].folder;
        const auto to = std::find_if(from, unsettled.end(), [&](quint32 e) { return m_entries[e].folder != folder; });
        // By the hash of the name, as a listing's names are looked up.
        std::vector<std::pair<size_t, quint32>> unseen;
        for (auto it = from; it != to; ++it) {
            const char *name = m_text.constData() + m_entries[*it].name;
            unseen.emplace_back(listedHash(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))), *it);
        }
        std::sort(unseen.begin(), unseen.end());
        unseen.erase(std::unique(unseen.begin(), unseen.end()), unseen.end());
        // A regular file by the very name given is no link: what it is
        // on disk can wait until a file an output would replace is found.
        // Everything else (links, names not listed) is looked at now.
        std::size_t left = unseen.size();
        if (left >= InputsForListing) {
            listFolder(m_folders[folder].path, left * EntriesForEachInput + 1024,
                       [&](const QByteArray &name, unsigned char type) {
                           if (type != DT_REG)
                               return true;
                           const size_t hash = listedHash(name);
                           auto it = std::lower_bound(unseen.begin(), unseen.end(), std::pair(hash, quint32(0)));
                           for (; it != unseen.end() && it->first == hash; ++it) {
                               if (it->second != None
                                   && std::strcmp(m_text.constData() + m_entries[it->second].name, name.constData()) == 0) {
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
                m_byIdentity.insert(*place.identity, entry);
            place.identity.reset();
            place.names.removeFirst();
            rememberPlace(place, m_entries[entry].label, true);
        }
        from = to;
    }
}

void OutputGuard::protectOpenInput(int fd, const QString &label)
{
    // A pipe or a terminal is no file an output could land on.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_entries.push_back({0, None, None, keep(label), true, false});
        m_byIdentity.insert(Identity{st.st_dev, st.st_ino}, quint32(m_entries.size() - 1));
    }
}

void OutputGuard::staged(const QString &path, const QString &label)
{
    // Mostly just asked of refusal().
    Place place = m_lastAsked && m_lastAsked->first == path ? std::move(m_lastAsked->second) : placeOf(path, false);
    m_lastAsked.reset();
    // Known by what it is on disk only once it is there.
    place.identity.reset();
    rememberPlace(place, labelOfOutput(label), false);
}

quint32 OutputGuard::labelOfOutput(const QString &label)
{
    // Mostly the name of the input it is made from, kept once for both;
    // looked up among the folders already known, as that input's is.
    const auto [given, name] = splitPath(label);
    const quint32 folder = m_folderByPath.value(given, None);
    const quint32 input = folder == None ? None : find({folder, name}).exact;
    if (input != None && m_entries[input].input && labelText(m_entries[input].label) == label)
        return m_entries[input].label;
    return keep(label);
}

void OutputGuard::written(const QString &path, const QString &label)
{
    // A batch's outputs mostly go to names nothing had: they are known by
    // name, and a file found at another name is compared with them later.
    const Name name = nameOf(path);
    quint32 entry = find(name).exact;
    if (entry == None)
        entry = remember(name, labelOfOutput(label), false);
    m_unidentified.push_back(entry);
}

void OutputGuard::identifyAll()
{
    for (const quint32 entry : m_unidentified) {
        struct stat st{};
        if (::stat(QFile::encodeName(pathOf(m_entries[entry])).constData(), &st) == 0)
            m_byIdentity.insert(Identity{st.st_dev, st.st_ino}, entry);
    }
    m_unidentified.clear();
}

bool OutputGuard::foundNothingAt(const QString &path) const
{
    return m_lastAsked && m_lastAsked->first == path && m_lastAsked->second.nothing;
}

void OutputGuard::dropped(const QString &path)
{
    for (const Name &name : placeOf(path, false).names) {
        if (const quint32 entry = find(name).exact; entry != None && !m_entries[entry].input)
            m_entries[entry].gone = true;
    }
}

std::optional<QString> OutputGuard::refusal(const QString &path)
{
    settleInputs();
    m_lastAsked.emplace(path, placeOf(path, true));
    const Place &place = m_lastAsked->second;
    if (place.identity) {
        identifyAll();
        if (const auto it = m_byIdentity.constFind(*place.identity); it != m_byIdentity.cend())
            return refusalText(path, *it);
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

std::optional<QString> OutputGuard::refusalOfOpen(int fd, const QString &shown)
{
    settleInputs();
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    identifyAll();
    if (const auto it = m_byIdentity.constFind(Identity{st.st_dev, st.st_ino}); it != m_byIdentity.cend())
        return refusalText(shown, *it);
    return std::nullopt;
}

bool OutputGuard::ignoresCase(quint32 index)
{
    if (m_folders[index].ignoresCase)
        return *m_folders[index].ignoresCase;
    // Asked of the folder itself: a file made under a lower-case name and
    // looked up under the upper-case one. Only a folder an output goes to
    // is asked, and only when two names differ in nothing but case or
    // its listing would stand for looking at each name.
    const QString folder = m_folders[index].path;
    QString probe = QStringLiteral(".corvane-case-");
    for (int i = 0; i < 8; ++i)
        probe += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    const QByteArray lower = QFile::encodeName(folder + u'/' + probe);
    const QByteArray upper = QFile::encodeName(folder + u'/' + probe.toUpper());
    bool ignores = false;
    TemporaryName registered;
    if (registered.hold(lower)) {
        const int fd = ::open(lower.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            struct stat st{};
            ignores = ::stat(upper.constData(), &st) == 0;
            ::unlink(lower.constData());
        }
    }
    m_folders[index].ignoresCase = ignores;
    return ignores;
}
