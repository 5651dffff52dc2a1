// corvane-convert's way to its image module.

#include "cli/imagework.h"
#include "common/module.h"

const ImageWork *Imaging(QString *why)
{
    using Entry = const ImageWork *(*)();
    static QString failure;
    static const ImageWork *const work = [] {
        const auto entry = reinterpret_cast<Entry>(ModuleEntry(QStringLiteral("corvane-imaging.so"), "corvane_image_work", &failure));
        return entry ? entry() : nullptr;
    }();
    if (why)
        *why = failure;
    return work;
}
