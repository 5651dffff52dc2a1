// The image module: corvane-convert loads it when a picture first needs
// QtGui, and asks its one entry point for the image work.

#include "cli/qtimagework.h"
#include "common/module.h"

extern "C" CORVANE_MODULE_EXPORT const ModuleHead *corvane_module()
{
    static const ModuleAnswer<ImageWork> answer = ModuleAnswerOf<ImageWork>(&QtImageWork());
    return &answer.head;
}
