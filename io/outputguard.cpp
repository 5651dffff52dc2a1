#include "io/outputguard.h"

#include "io/writesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringBuilder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<OutputGuard::Identity> OutputGuard::identityOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

OutputGuard::Name OutputGuard::nameOf(const QString &path)
{
    // A batch's outputs share a folder, and its inputs a few: each is
    // resolved once, as it stands when the run first meets it.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString given = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    auto folder = m_canonicalFolders.constFind(given);
    if (folder == m_canonicalFolders.cend()) {
        const QString absolute = QFileInfo(given).absoluteFilePath();
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        if (canonical.isEmpty())
            return nameIn(QDir::cleanPath(absolute), name);
        folder = m_canonicalFolders.insert(given, canonical);
    }
    return nameIn(*folder, name);
}

OutputGuard::Name OutputGuard::nameIn(const QString &folder, const QString &name)
{
    Name made{folder, folder % u'/' % name, {}};
    // Most names are in one case already: the two keys then share one string.
    const QString folded = name.toCaseFolded();
    made.folded = folded == name ? made.exact : folder % u'/' % folded;
    return made;
}

QString OutputGuard::refusalText(const QString &path, const Known &known)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (known.input)
        return QStringLiteral("Not written: %1 would replace the input %2.").arg(shown, known.label);
    return QStringLiteral("Not written: %1 was already made from %2.").arg(shown, known.label);
}

OutputGuard::Place OutputGuard::placeOf(const QString &path)
{
    Place place;
    place.names.append(nameOf(path));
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
        if (name.exact != place.names.constFirst().exact)
            place.names.append(std::move(name));
    }
    return place;
}

void OutputGuard::remember(const Place &place, const Known &known)
{
    if (place.identity)
        m_byIdentity.insert(*place.identity, known);
    for (const Name &name : place.names) {
        m_byExactName.insert(name.exact, known);
        m_byFoldedName.insert(name.folded, known);
    }
}

void OutputGuard::protectInput(const QString &path)
{
    remember(placeOf(path), {QDir::toNativeSeparators(path), true});
}

void OutputGuard::protectOpenInput(int fd, const QString &label)
{
    // A pipe or a terminal is no file an output could land on.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        m_byIdentity.insert(Identity{st.st_dev, st.st_ino}, {label, true});
}

void OutputGuard::staged(const QString &path, const QString &label)
{
    // Mostly just asked of refusal().
    Place place = m_lastAsked && m_lastAsked->first == path ? std::move(m_lastAsked->second) : placeOf(path);
    m_lastAsked.reset();
    // Known by what it is on disk only once it is there.
    place.identity.reset();
    remember(place, {label, false});
}

void OutputGuard::written(const QString &path, const QString &label)
{
    // A batch's outputs mostly go to names nothing had: they are known by
    // name, and a file found at another name is compared with them later.
    m_unidentified.append({path, label});
}

void OutputGuard::identifyWritten()
{
    for (const auto &[path, label] : std::as_const(m_unidentified)) {
        if (const std::optional<Identity> id = identityOf(path))
            m_byIdentity.insert(*id, {label, false});
    }
    m_unidentified.clear();
}

bool OutputGuard::foundNothingAt(const QString &path) const
{
    return m_lastAsked && m_lastAsked->first == path && m_lastAsked->second.nothing;
}

void OutputGuard::dropped(const QString &path)
{
    for (const Name &name : placeOf(path).names) {
        m_byExactName.remove(name.exact);
        m_byFoldedName.remove(name.folded);
    }
}

std::optional<QString> OutputGuard::refusal(const QString &path)
{
    m_lastAsked.emplace(path, placeOf(path));
    const Place &place = m_lastAsked->second;
    if (place.identity) {
        identifyWritten();
        if (const auto it = m_byIdentity.constFind(*place.identity); it != m_byIdentity.cend())
            return refusalText(path, *it);
    }
    // Names count too: on some file systems (exFAT through FUSE) two
    // spellings of one file do not even share an inode number, and an
    // output not yet in place has no inode to know it by.
    for (const Name &name : place.names) {
        if (const auto it = m_byExactName.constFind(name.exact); it != m_byExactName.cend())
            return refusalText(path, *it);
        if (const auto it = m_byFoldedName.constFind(name.folded); it != m_byFoldedName.cend() && ignoresCase(name.folder))
            return refusalText(path, *it);
    }
    return std::nullopt;
}

std::optional<QString> OutputGuard::refusalOfOpen(int fd, const QString &shown)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    identifyWritten();
    if (const auto it = m_byIdentity.constFind(Identity{st.st_dev, st.st_ino}); it != m_byIdentity.cend())
        return refusalText(shown, *it);
    return std::nullopt;
}

bool OutputGuard::ignoresCase(const QString &folder)
{
    if (const auto it = m_folderIgnoresCase.constFind(folder); it != m_folderIgnoresCase.cend())
        return *it;
    // Asked of the folder itself: a file made under a lower-case name and
    // looked up under the upper-case one. Only a folder an output goes to
    // is asked, and only when two names differ in nothing but case.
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
    m_folderIgnoresCase.insert(folder, ignores);
    return ignores;
}
