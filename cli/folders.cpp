/*
 * Joins names to folders, and lists the folders that are missing before making them, so that
 * removeIfEmpty can take them back.
 */
#include "cli/folders.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string PathInFolder(std::string_view folder, std::string_view name)
{
    if (name.starts_with('/'))
        return std::string(name);
    std::string path = folder.empty() ? std::string(".") : std::string(folder);
    // One closing "/" is the folder's own.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!name.empty() && path.back() != '/')
        path += '/';
    return path + std::string(name);
}

bool MadeFolder::make(const std::string &path)
{
    if (path.empty())
        return false;
    std::error_code error;
    fs::path at = fs::absolute(path, error).lexically_normal();
    // A closing "/" would list one folder twice, and the second rmdir would fail and end the
    // removal: "/a/b/" becomes "/a/b".
    if (at.has_relative_path() && !at.has_filename())
        at = at.parent_path();
    struct stat status{};
    while (!error && ::stat(at.c_str(), &status) != 0) {
        m_made.push_back(at.string());
        if (at == at.parent_path())
            break;
        at = at.parent_path();
    }
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

void MadeFolder::removeIfEmpty() const
{
    for (const std::string &made : m_made) {
        // rmdir refuses a folder that holds something, and those above it still hold this one, so
        // stop here.
        if (::rmdir(made.c_str()) != 0)
            return;
    }
}
