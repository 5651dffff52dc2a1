#include "io/writesafety.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Enough for every temporary one batch holds at a time.
constexpr int SlotCount = 256;

// Zero from the start, with nothing to run or touch: a page of the paths
// is only written when a name is held in it.
std::atomic<bool> slotUsed[SlotCount];
char slotPaths[SlotCount][PATH_MAX];

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these flags");

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    // Only async-signal-safe calls from here on.
    for (int i = 0; i < SlotCount; ++i) {
        if (slotUsed[i].load(std::memory_order_acquire))
            ::unlink(slotPaths[i]);
    }
    // Ended by the signal itself, so that a shell sees 128 + its number
    // and a loop around the program stops as it would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void GuardWrites()
{
    // A write past RLIMIT_FSIZE then fails with EFBIG and is reported.
    std::signal(SIGXFSZ, SIG_IGN);

    struct sigaction action{};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : InterruptSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : InterruptSignals) {
        // A signal someone chose to ignore (nohup) stays ignored.
        struct sigaction old{};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool TemporaryName::hold(const QByteArray &nativePath)
{
    release();
    if (nativePath.size() >= PATH_MAX)
        return false;
    for (int i = 0; i < SlotCount; ++i) {
        // Both programs write from one thread; the handler only needs the
        // path to be whole before the flag says so.
        if (slotUsed[i].load(std::memory_order_relaxed))
            continue;
        std::memcpy(slotPaths[i], nativePath.constData(), size_t(nativePath.size()) + 1);
        slotUsed[i].store(true, std::memory_order_release);
        m_slot = i;
        return true;
    }
    return false;
}

void TemporaryName::release()
{
    if (m_slot >= 0) {
        slotUsed[m_slot].store(false, std::memory_order_release);
        m_slot = -1;
    }
}
