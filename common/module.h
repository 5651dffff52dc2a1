#pragma once

// The program's own modules, loaded when a run first needs what they do:
// beside the program in the build tree, in the program's library folder
// once installed, and nowhere else.

#include <QFunctionPointer>
#include <QString>

// The entry point of the module fileName ("corvane-imaging.so"); null,
// with why in *why, when it is not there or cannot be loaded. A loaded
// module stays loaded for the rest of the run.
QFunctionPointer ModuleEntry(const QString &fileName, const char *entry, QString *why);
