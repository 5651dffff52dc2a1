#pragma once

// The folders a run writes into: a file's path in one, and one made with
// its missing parents before anything is read, taken away again when
// nothing went into it.

#include <string>
#include <string_view>
#include <vector>

// name in folder, as messages show it: "DIR/NAME", "./NAME" in the
// current folder (an empty folder is it too); name itself when absolute.
std::string PathInFolder(std::string_view folder, std::string_view name);

class MadeFolder
{
public:
    // Makes path and every folder above it that is missing; false when
    // it cannot, or is no folder.
    bool make(const std::string &path);
    // The folders this run made, deepest first, as far as they are empty.
    void removeIfEmpty() const;

private:
    std::vector<std::string> m_made;
};
