#pragma once

// The program's own modules, loaded when a run first needs what they do.
// A program of the build tree takes them from beside itself; any other
// copy only from the one folder they were installed to, fixed when the
// build was configured. Each module answers first with the interface it
// was built for, and one of another build is refused before any of its
// code is called.

#include "common/moduleversion.h"

#include <cstdint>
#include <string>
#include <string_view>

// Where the module file fileName ("corvane-imaging.so") is; empty, with
// what to say after the module's name in *why ("is not installed (...)"),
// when it is not there.
std::string ModuleFile(std::string_view fileName, std::string *why);

using ModuleFunction = void (*)();

// The entry point of the module fileName; null, with what to say after the
// module's name in *why, when it is not there or cannot be loaded. A
// loaded module stays loaded for the rest of the run.
ModuleFunction ModuleEntry(std::string_view fileName, const char *entry, std::string *why);

// What every module's entry point answers, read before anything else of
// it: plain integers, laid out alike by every build.
struct ModuleHead
{
    std::uint64_t version;   // the ModuleVersion it was built with
    std::uint64_t size;      // of its whole answer
};

template <typename Interface>
struct ModuleAnswer
{
    ModuleHead head;
    const Interface *interface;
};

// The one entry point of every module, the one symbol it shows:
//     extern "C" CORVANE_MODULE_EXPORT const ModuleHead *corvane_module()
#define CORVANE_MODULE_EXPORT __attribute__((visibility("default")))
inline constexpr char ModuleEntryName[] = "corvane_module";
using ModuleEntryPoint = const ModuleHead *(*)();

// The interface version of this build.
inline constexpr std::uint64_t ModuleVersion = CORVANE_MODULE_VERSION;

// A module's answer, as this build gives it.
template <typename Interface>
constexpr ModuleAnswer<Interface> ModuleAnswerOf(const Interface *interface)
{
    return {{ModuleVersion, sizeof(ModuleAnswer<Interface>)}, interface};
}

// Why a module's answer is not one this build can use; empty when it is.
std::string ModuleRefusal(const ModuleHead *head, std::uint64_t size);

// The interface a module offers, loaded and asked once a run, on first
// use: label names it in a failure ("the image module"). Null, with why
// in *why ("the image module (corvane-imaging.so) is not installed ..."),
// when it cannot be loaded or is from another build.
template <typename Interface>
const Interface *ModuleInterface(const char *label, const char *fileName, std::string *why)
{
    static std::string failure;
    static const Interface *const found = [&]() -> const Interface * {
        std::string predicate;
        const auto entry = reinterpret_cast<ModuleEntryPoint>(ModuleEntry(fileName, ModuleEntryName, &predicate));
        const ModuleHead *head = entry ? entry() : nullptr;
        if (entry)
            predicate = ModuleRefusal(head, sizeof(ModuleAnswer<Interface>));
        if (!predicate.empty()) {
            failure = std::string(label) + " (" + fileName + ") " + predicate;
            return nullptr;
        }
        // The head is the answer's first member.
        return reinterpret_cast<const ModuleAnswer<Interface> *>(head)->interface;
    }();
    if (why)
        *why = failure;
    return found;
}
