#pragma once

// Where a path leads, its symbolic links followed one at a time as the
// kernel follows them, and held to the kernel's rule for links in shared
// folders (fs.protected_symlinks) whether or not the system turns it on:
// in a sticky folder anyone may write to, such as /tmp, a link is followed
// only when it is the process's own or the folder owner's. What another
// user planted there would otherwise lead a write into a file of whoever
// runs the program. The writers resolve links themselves (a temporary
// goes beside the file a link leads to), so the kernel's rule alone would
// never be asked.
//
// A check of names, not of open files: a link planted between the walk
// and the write is met by the kernel's own rule where the system has it.

#include <string>
#include <string_view>
#include <unordered_map>

#include <sys/types.h>

struct WalkedPath
{
    // The same place without a link in it, as far as it leads: relative
    // where path was, "." for the current folder. What does not exist
    // (yet) is kept as given.
    std::string path;
    // A link that may not be followed, by the name the walk met it under;
    // path is then empty.
    std::string refusedLink;
    // ELOOP past 40 links, else 0.
    int error = 0;
};

WalkedPath WalkPath(std::string_view path);

// The walks of the folders a batch writes into, each walked once.
class FolderWalks
{
public:
    const WalkedPath &of(const std::string &folder);

private:
    std::unordered_map<std::string, WalkedPath> m_walked;
};
