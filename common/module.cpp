#include "common/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder the build tree's programs and modules land in, and the one
// an install puts the modules in: both fixed when the build is configured.
const fs::path BuildFolder = CORVANE_BUILD_FOLDER;
const fs::path InstalledFolder = CORVANE_INSTALLED_MODULES;

// The running program's own folder, every link resolved: the kernel's
// name for it, which no copy, link or argv[0] can change.
fs::path programFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

bool isBuildTreeProgram()
{
    std::error_code error;
    const fs::path build = fs::canonical(BuildFolder, error);
    return !error && programFolder() == build;
}

} // namespace

std::string ModuleFile(std::string_view fileName, std::string *why)
{
    const fs::path folder = isBuildTreeProgram() ? BuildFolder : InstalledFolder;
    const fs::path path = folder / fileName;
    struct stat status{};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return path.string();
    if (why)
        *why = "is not installed (there is no " + path.string() + ")";
    return {};
}

ModuleFunction ModuleEntry(std::string_view fileName, const char *entry, std::string *why)
{
    std::string failure;
    const std::string path = ModuleFile(fileName, &failure);
    if (path.empty()) {
        if (why)
            *why = failure;
        return nullptr;
    }
    // Loaded for the rest of the run, every symbol bound now, so that a
    // module missing one of its libraries fails here and not in a call.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (why) {
            const char *error = ::dlerror();
            *why = "cannot be loaded (" + std::string(error ? error : "") + ")";
        }
        return nullptr;
    }
    // A file of that name without the entry point is another build's.
    if (void *found = ::dlsym(module, entry))
        return reinterpret_cast<ModuleFunction>(found);
    if (why)
        *why = "is from another version of Corvane (it has no " + std::string(entry) + ")";
    return nullptr;
}

std::string ModuleRefusal(const ModuleHead *head, std::uint64_t size)
{
    if (head && head->version == ModuleVersion && head->size == size)
        return {};
    return "is from another version of Corvane";
}
