// The link module's one entry point.

#include "common/module.h"
#include "link/tilibslink.h"

extern "C" Q_DECL_EXPORT const ModuleHead *corvane_module()
{
    static const ModuleAnswer<LinkLibrary> answer = ModuleAnswerOf<LinkLibrary>(&TilibsLinkLibrary());
    return &answer.head;
}
