// An image module as another build would make it: its answer carries
// another interface version (OTHER_VERSION) or another size (OTHER_SIZE),
// or it has no entry point of this build's name at all (NO_ENTRY, as the
// modules before versions were). Whatever it offers must never be called.

#include "common/module.h"

#include <cstdlib>

namespace {

// What a converter that took the answer would call: the end of the run.
void neverCalled()
{
    std::abort();
}

struct Offer
{
    void (*call)();
};

const Offer offer{neverCalled};

// A later build's answer, with more in it.
struct LargerAnswer
{
    ModuleHead head;
    const Offer *interface;
    const Offer *more;
};

} // namespace

#if defined(OTHER_VERSION)
extern "C" CORVANE_MODULE_EXPORT const ModuleHead *corvane_module()
{
    static const ModuleAnswer<Offer> answer{{ModuleVersion ^ 1, sizeof(ModuleAnswer<Offer>)}, &offer};
    return &answer.head;
}
#elif defined(OTHER_SIZE)
extern "C" CORVANE_MODULE_EXPORT const ModuleHead *corvane_module()
{
    static const LargerAnswer answer{{ModuleVersion, sizeof(LargerAnswer)}, &offer, &offer};
    return &answer.head;
}
#elif defined(NO_ENTRY)
extern "C" CORVANE_MODULE_EXPORT const Offer *corvane_image_work()
{
    return &offer;
}
#endif
