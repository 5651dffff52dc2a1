#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <optional>
#include <vector>
#include <sys/types.h>

// The files one run of the converter reads and writes, known by what they
// are on disk rather than by the names they were given: a link, "..", a
// hard link or a folder that ignores case (exFAT or FAT on a USB stick)
// can make two names one file. No output of a run may land on one of its
// inputs, or on a file the same run has already written.
//
// A batch of thousands of files costs it no look at each of them: names
// are kept by folder, a folder's files are listed once where its names
// are exact, and what a file is on disk is only asked once some output
// is about to replace a file already there.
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
    static constexpr quint32 None = 0xFFFFFFFF;
    // A label that is the path of entry (label & ~PathOfEntry) itself.
    static constexpr quint32 PathOfEntry = 0x80000000;

    // A name in a folder, and what it stands for. Names and labels are
    // kept in m_text, each once.
    struct Entry
    {
        quint32 hash = 0;   // of the folder and the name in one case
        quint32 folder = None;
        quint32 name = None;    // offset in m_text
        quint32 label = None;   // offset in m_text, or PathOfEntry
        bool input = false;
        bool gone = false;      // dropped
    };
    struct Folder
    {
        QString path;   // as first given, for what is looked up in it
        std::optional<bool> ignoresCase;
        std::optional<bool> exactNames;   // a file system whose names are bytes
        int asked = 0;                    // outputs asked of it
        bool listed = false;
        std::vector<size_t> present;      // hashes of what its listing held, sorted
    };
    struct Name
    {
        quint32 folder = None;
        QString name;
    };

    // Where an output to a path would go: the file there now (behind a
    // link), and the names it would take.
    struct Place
    {
        std::optional<Identity> identity;
        QList<Name> names;
        bool nothing = false;   // no file, link or anything else by that name
    };

    quint32 folderOf(const QString &folder);
    Name nameOf(const QString &path);
    QString pathOf(const Entry &entry) const;
    Place placeOf(const QString &path, bool listing);
    bool listedAbsent(const Name &name);
    QString textAt(quint32 offset) const;
    QString labelText(quint32 label) const;
    quint32 keep(const QString &text);
    static quint32 hashOf(quint32 folder, const QString &folded);
    quint32 labelOfOutput(const QString &label);
    // The entry known by a name, and one by the name in another case.
    struct Found
    {
        quint32 exact = None;
        quint32 otherCase = None;
    };
    Found find(const Name &name) const;
    quint32 remember(const Name &name, quint32 label, bool input);
    void rememberPlace(const Place &place, quint32 label, bool input);
    QString refusalText(const QString &path, quint32 entry) const;
    bool ignoresCase(quint32 folder);
    bool exactNames(quint32 folder);
    void settleInputs();
    void identifyAll();

    std::deque<Entry> m_entries;   // grown without copying what it holds
    std::vector<quint32> m_slots;   // entries by hash, open addressing
    QByteArray m_text;
    std::vector<Folder> m_folders;
    QHash<QString, quint32> m_folderByPath;   // as given
    QHash<QString, quint32> m_missingFolders;   // by absolute path
    QHash<Identity, quint32> m_folderByIdentity;
    QHash<Identity, quint32> m_byIdentity;   // entries
    std::vector<quint32> m_unsettled;        // inputs not yet looked at
    std::vector<quint32> m_unidentified;     // entries whose files are not in m_byIdentity yet
    std::optional<std::pair<QString, Place>> m_lastAsked;
};
