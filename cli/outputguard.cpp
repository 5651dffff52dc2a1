#include "outputguard.h"

#include "writesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
    const QFileInfo info(path);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absolutePath());
    const QString name = info.fileName();
    return {folder, folder + u'/' + name, folder + u'/' + name.toCaseFolded()};
}

QString OutputGuard::refusalText(const QString &path, const Known &known)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (known.input)
        return QStringLiteral("Not written: %1 would replace the input %2.").arg(shown, known.label);
    return QStringLiteral("Not written: %1 was already made from %2.").arg(shown, known.label);
}

// The name itself, and the file a link there leads to, which is where
// the output really goes.
QStringList OutputGuard::leadsTo(const QString &path)
{
    const QFileInfo info(path);
    QString target = info.canonicalFilePath();
    if (target.isEmpty() && info.isSymLink())
        target = info.symLinkTarget();
    if (target.isEmpty() || nameOf(target).exact == nameOf(path).exact)
        return {path};
    return {path, target};
}

void OutputGuard::remember(const QString &path, const Known &known)
{
    if (const std::optional<Identity> id = identityOf(path))
        m_byIdentity.insert(*id, known);
    rememberName(path, known);
}

void OutputGuard::rememberName(const QString &path, const Known &known)
{
    const Name name = nameOf(path);
    m_byExactName.insert(name.exact, known);
    m_byFoldedName.insert(name.folded, known);
}

void OutputGuard::protectInput(const QString &path)
{
    remember(path, {QDir::toNativeSeparators(path), true});
}

void OutputGuard::staged(const QString &path, const QString &label)
{
    for (const QString &name : leadsTo(path))
        rememberName(name, {label, false});
}

void OutputGuard::written(const QString &path, const QString &label)
{
    remember(path, {label, false});
}

void OutputGuard::dropped(const QString &path)
{
    for (const QString &each : leadsTo(path)) {
        const Name name = nameOf(each);
        m_byExactName.remove(name.exact);
        m_byFoldedName.remove(name.folded);
    }
}

std::optional<QString> OutputGuard::refusal(const QString &path)
{
    if (const std::optional<Identity> id = identityOf(path)) {
        if (const auto it = m_byIdentity.constFind(*id); it != m_byIdentity.cend())
            return refusalText(path, *it);
    }
    // Names count too: on some file systems (exFAT through FUSE) two
    // spellings of one file do not even share an inode number, and an
    // output not yet in place has no inode to know it by.
    for (const QString &each : leadsTo(path)) {
        const Name name = nameOf(each);
        if (const auto it = m_byExactName.constFind(name.exact); it != m_byExactName.cend())
            return refusalText(path, *it);
        if (const auto it = m_byFoldedName.constFind(name.folded); it != m_byFoldedName.cend() && ignoresCase(name.folder))
            return refusalText(path, *it);
    }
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
