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

// Every signal whose default action ends the process (signal(7)), the
// real-time ones added at run time. SIGXFSZ is ignored instead; SIGKILL
// and SIGSTOP cannot be caught.
constexpr int EndingSignals[] = {
    // ended
    SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM,
    SIGSTKFLT, SIGPWR,
    // ended with a core dump
    SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS, SIGXCPU,
};

// What each signal did before GuardWrites, done once the temporaries are
// gone: the default for most, a sanitizer's or a test framework's report
// for a crash.
struct sigaction previousActions[_NSIG];

bool isFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

sigset_t endingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : EndingSignals)
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

extern "C" void RemoveTemporariesAndEnd(int signal, siginfo_t *info, void *)
{
    // Only async-signal-safe calls from here on.
    for (int i = 0; i < SlotCount; ++i) {
        if (slotUsed[i].load(std::memory_order_acquire))
            ::unlink(slotPaths[i]);
    }
    sigaction(signal, &previousActions[signal], nullptr);
    // A fault raised by an instruction comes again when the handler
    // returns, now to what handled it before, with its own context.
    if (isFault(signal) && info && info->si_code > 0)
        return;
    // Otherwise ended by the signal itself, delivered once the handler
    // returns, so that a shell sees 128 + its number and a loop around
    // the program stops as it would have.
    ::raise(signal);
}

} // namespace

void GuardWrites()
{
    // A write past RLIMIT_FSIZE then fails with EFBIG and is reported.
    std::signal(SIGXFSZ, SIG_IGN);

    struct sigaction action{};
    action.sa_sigaction = RemoveTemporariesAndEnd;
    // On the alternate stack where one is set up (a sanitizer does), so
    // that a stack overflow still reaches the report.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No second signal breaks into the removal.
    action.sa_mask = endingSignalSet();
    for (int signal = 1; signal < _NSIG; ++signal) {
        if (!sigismember(&action.sa_mask, signal))
            continue;
        // A signal someone chose to ignore (nohup) stays ignored; a second
        // call changes nothing.
        struct sigaction old{};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN
            || ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction == RemoveTemporariesAndEnd))
            continue;
        previousActions[signal] = old;
        sigaction(signal, &action, nullptr);
    }
}

InterruptsHeld::InterruptsHeld()
{
    sigset_t held = endingSignalSet();
    // A fault cannot wait: blocked, it would end the process at once.
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigdelset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &m_old);
}

InterruptsHeld::~InterruptsHeld()
{
    sigprocmask(SIG_SETMASK, &m_old, nullptr);
}

bool TemporaryName::hold(const std::string &nativePath)
{
    release();
    if (nativePath.size() >= PATH_MAX)
        return false;
    for (int i = 0; i < SlotCount; ++i) {
        // Both programs write from one thread; the handler only needs the
        // path to be whole before the flag says so.
        if (slotUsed[i].load(std::memory_order_relaxed))
            continue;
        std::memcpy(slotPaths[i], nativePath.c_str(), nativePath.size() + 1);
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
