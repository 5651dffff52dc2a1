#pragma once

// The program's own modules, loaded when a run first needs what they do:
// beside the program in the build tree, in the program's library folder
// once installed, and nowhere else.

#include <QFunctionPointer>
#include <QString>

// Where the module file fileName ("corvane-link") is, by the rule that
// finds every module; empty, with why in *why, when it is not there.
QString ModuleFile(const QString &fileName, QString *why);

// The entry point of the module fileName ("corvane-imaging.so"); null,
// with why in *why, when it is not there or cannot be loaded. A loaded
// module stays loaded for the rest of the run.
QFunctionPointer ModuleEntry(const QString &fileName, const char *entry, QString *why);

// What the module's entry point, a function taking nothing, returns:
// loaded and asked once a run, on first use. Null, with why in *why,
// when the module cannot be loaded.
template <typename Interface>
const Interface *ModuleInterface(const char *fileName, const char *entry, QString *why)
{
    static QString failure;
    static const Interface *const found = [&] {
        using Entry = const Interface *(*)();
        const auto call = reinterpret_cast<Entry>(ModuleEntry(QString::fromLatin1(fileName), entry, &failure));
        return call ? call() : nullptr;
    }();
    if (why)
        *why = failure;
    return found;
}
