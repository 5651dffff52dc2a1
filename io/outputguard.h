#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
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
//
// Paths and labels are UTF-8, as the system takes them; a refusal is a
// sentence for the user.
class OutputGuard
{
public:
    // An input of this run, named before anything is written.
    void protectInput(const std::string &path);

    // An input read from what is already open as fd (standard input),
    // known by the file it is, when it is one.
    void protectOpenInput(int fd, const std::string &label);

    // Why nothing may be written at path, or nothing when it is free.
    std::optional<std::string> refusal(const std::string &path);

    // Why nothing may be written to what is open as fd (standard output,
    // shown as such), or nothing: a file there is an output like any other.
    std::optional<std::string> refusalOfOpen(int fd, const std::string &shown);

    // An output made from what label names is on its way to path: known
    // by its name (and that of the file a link there leads to) until it
    // is in place, when written() or dropped() is said of it.
    void staged(const std::string &path, const std::string &label);

    // The output staged for path is there now, and known by what it is
    // (looked up only once a file already there needs telling apart).
    void written(const std::string &path, const std::string &label);
    // Whether the last refusal() asked of path found no file there at all:
    // what the output's writer would otherwise look for again.
    bool foundNothingAt(const std::string &path) const;

    // The output staged for path never got there.
    void dropped(const std::string &path);

private:
    using Index = std::uint32_t;
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    struct IdentityHash
    {
        std::size_t operator()(const Identity &id) const;
    };
    // Paths are another user's to choose: hashed under a key of the run's.
    struct PathHash
    {
        std::size_t operator()(const std::string &path) const;
    };
    static constexpr Index None = 0xFFFFFFFF;
    // A label that is the path of entry (label & ~PathOfEntry) itself.
    static constexpr Index PathOfEntry = 0x80000000;

    // A name in a folder, and what it stands for. Names and labels are
    // kept in m_text, each once.
    struct Entry
    {
        std::uint32_t hash = 0;   // of the folder and the name in one case
        Index folder = None;
        Index name = None;    // offset in m_text
        Index label = None;   // offset in m_text, or PathOfEntry
        bool input = false;
        bool gone = false;      // dropped
    };
    struct Folder
    {
        std::string path;   // as first given, for what is looked up in it
        std::optional<bool> ignoresCase;
        std::optional<bool> exactNames;   // a file system whose names are bytes
        int asked = 0;                    // outputs asked of it
        bool listed = false;
        std::vector<std::uint64_t> present;   // hashes of what its listing held, sorted
    };
    struct Name
    {
        Index folder = None;
        std::string name;
    };

    // Where an output to a path would go: the file there now (behind a
    // link), and the names it would take.
    struct Place
    {
        std::optional<Identity> identity;
        std::vector<Name> names;
        bool nothing = false;   // no file, link or anything else by that name
    };

    Index folderOf(const std::string &folder);
    Name nameOf(const std::string &path);
    std::string pathOf(const Entry &entry) const;
    Place placeOf(const std::string &path, bool listing);
    bool listedAbsent(const Name &name);
    const char *textAt(Index offset) const;
    std::string labelText(Index label) const;
    Index keep(const std::string &text);
    static std::uint32_t hashOf(Index folder, const std::string &folded);
    Index labelOfOutput(const std::string &label);
    // The entry known by a name, and one by the name in another case.
    struct Found
    {
        Index exact = None;
        Index otherCase = None;
    };
    Found find(const Name &name) const;
    Index remember(const Name &name, Index label, bool input);
    void rememberPlace(const Place &place, Index label, bool input);
    std::string refusalText(const std::string &path, Index entry) const;
    bool ignoresCase(Index folder);
    bool exactNames(Index folder);
    void settleInputs();
    void identifyAll();

    std::deque<Entry> m_entries;   // grown without copying what it holds
    std::vector<Index> m_slots;   // entries by hash, open addressing
    std::string m_text;
    std::vector<Folder> m_folders;
    std::unordered_map<std::string, Index, PathHash> m_folderByPath;   // as given
    std::unordered_map<std::string, Index, PathHash> m_missingFolders;   // by absolute path
    std::unordered_map<Identity, Index, IdentityHash> m_folderByIdentity;
    std::unordered_map<Identity, Index, IdentityHash> m_byIdentity;   // entries
    std::vector<Index> m_unsettled;        // inputs not yet looked at
    std::vector<Index> m_unidentified;     // entries whose files are not in m_byIdentity yet
    std::optional<std::pair<std::string, Place>> m_lastAsked;
};
