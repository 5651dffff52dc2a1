#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <sys/types.h>

// The files one run of the converter reads and writes, known by what they
// are on disk rather than by the names they were given: a link, "..", a
// hard link or a folder that ignores case (exFAT or FAT on a USB stick)
// can make two names one file. No output of a run may land on one of its
// inputs, or on a file the same run has already written.
class OutputGuard
{
public:
    // An input of this run, named before anything is written.
    void protectInput(const QString &path);

    // An input read from what is already open as fd (standard input),
    // known by the file it is, when it is one.
    void protectOpenInput(int fd, const QString &label);

    // Why nothing may be written at path, or nothing when it is free.
    std::optional<QString> refusal(const QString &path);

    // Why nothing may be written to what is open as fd (standard output,
    // shown as such), or nothing: a file there is an output like any other.
    std::optional<QString> refusalOfOpen(int fd, const QString &shown);

    // An output made from what label names is on its way to path: known
    // by its name (and that of the file a link there leads to) until it
    // is in place, when written() or dropped() is said of it.
    void staged(const QString &path, const QString &label);

    // The output staged for path is there now, and known by what it is
    // (looked up only once a file already there needs telling apart).
    void written(const QString &path, const QString &label);
    // Whether the last refusal() asked of path found no file there at all:
    // what the output's writer would otherwise look for again.
    bool foundNothingAt(const QString &path) const;

    // The output staged for path never got there.
    void dropped(const QString &path);

private:
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
        friend size_t qHash(const Identity &id, size_t seed = 0) { return qHashMulti(seed, id.device, id.inode); }
    };
    struct Known
    {
        QString label;
        bool input = false;
    };
    struct Name
    {
        QString folder;   // canonical
        QString exact;    // folder/name
        QString folded;   // folder/name in one case
    };

    // Where an output to a path would go: the file there now (behind a
    // link), and the names it would take.
    struct Place
    {
        std::optional<Identity> identity;
        QList<Name> names;
        bool nothing = false;   // no file, link or anything else by that name
    };

    static std::optional<Identity> identityOf(const QString &path);
    Name nameOf(const QString &path);
    static Name nameIn(const QString &folder, const QString &name);
    Place placeOf(const QString &path);
    static QString refusalText(const QString &path, const Known &known);
    void remember(const Place &place, const Known &known);
    bool ignoresCase(const QString &folder);
    void identifyWritten();

    QHash<Identity, Known> m_byIdentity;
    QList<std::pair<QString, QString>> m_unidentified;   // outputs written (path, label), not yet in m_byIdentity
    QHash<QString, Known> m_byExactName;
    QHash<QString, Known> m_byFoldedName;
    QHash<QString, bool> m_folderIgnoresCase;
    QHash<QString, QString> m_canonicalFolders;   // by the folder as a path names it
    std::optional<std::pair<QString, Place>> m_lastAsked;
};
