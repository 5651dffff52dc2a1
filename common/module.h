#pragma once

// The program's own modules, loaded when a run first needs what they do.
// A program of the build tree takes them from beside itself; any other
// copy only from the one folder they were installed to, fixed when the
// build was configured. Each module answers first with the interface it
// was built for, and one of another build is refused before any of its
// code is called.

#include "common/moduleversion.h"

#include <QFunctionPointer>
#include <QString>

#include <cstdint>

// Where the module file fileName ("corvane-imaging.so") is; empty, with
// what to say after the module's name in *why ("is not installed (...)"),
// when it is not there.
QString ModuleFile(const QString &fileName, QString *why);

// The entry point of the module fileName; null, with what to say after the
// module's name in *why, when it is not there or cannot be loaded. A
// loaded module stays loaded for the rest of the run.
QFunctionPointer ModuleEntry(const QString &fileName, const char *entry, QString *why);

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

// The one entry point of every module:
//     extern "C" Q_DECL_EXPORT const ModuleHead *corvane_module()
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
QString ModuleRefusal(const ModuleHead *head, std::uint64_t size);

// The interface a module offers, loaded and asked once a run, on first
// use: label names it in a failure ("the image module"). Null, with why
// in *why ("the image module (corvane-imaging.so) is not installed ..."),
// when it cannot be loaded or is from another build.
template <typename Interface>
const Interface *ModuleInterface(const char *label, const char *fileName, QString *why)
{
    static QString failure;
    static const Interface *const found = [&]() -> const Interface * {
        const QString file = QString::fromLatin1(fileName);
        QString predicate;
        const auto entry = reinterpret_cast<ModuleEntryPoint>(ModuleEntry(file, ModuleEntryName, &predicate));
        const ModuleHead *head = entry ? entry() : nullptr;
        if (entry)
            predicate = ModuleRefusal(head, sizeof(ModuleAnswer<Interface>));
        if (!predicate.isEmpty()) {
            failure = QStringLiteral("%1 (%2) %3").arg(QLatin1String(label), file, predicate);
            return nullptr;
        }
        // The head is the answer's first member.
        return reinterpret_cast<const ModuleAnswer<Interface> *>(head)->interface;
    }();
    if (why)
        *why = failure;
    return found;
}
