/*
 * Starts a child program with one end of a socket pair as its descriptor 3, exchanges frames with
 * it over the other end, and sees that it is reaped. start comes first and sets the pid and the
 * socket, which write and next then use. Closing the socket is how the child is asked to end; the
 * destructor, stop and howItEnded all lead to reap, which waits for a while and then kills. A pid
 * or descriptor of -1 means there is none.
 */
#include "link/linkprocess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The socket end the child gets, kept above the descriptors it is put on.
constexpr int ChildSocketFloor = 10;
// How long a process that was asked to end by its socket closing may take.
constexpr int EndingMilliseconds = 2000;

} // namespace

LinkProcess::~LinkProcess()
{
    // The socket closes before reap, since that is what asks the child to end. Left open, it could
    // make the wait run its full 2000 ms and finish with a kill.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0)
        reap(EndingMilliseconds);
}

bool LinkProcess::start(const std::string &path, std::string &why)
{
    int pair[2];
    // Close-on-exec keeps both ends out of other processes this program starts. A stray copy of
    // this end would keep the child from seeing the socket close.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // Above 3, so that putting it on 3 makes a new descriptor, without
    // close-on-exec.
    const int child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, ChildSocketFloor);
    ::close(pair[1]);
    if (child < 0) {
        why = std::strerror(errno);
        ::close(pair[0]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error is not redirected, so the child's messages go where this program's do.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // This has to come before everything from 4 up is closed, because that takes the copy at 10 or
    // above with it.
    posix_spawn_file_actions_adddup2(&actions, child, wire::SocketFd);
    // Nothing else of this program's: no file, no window system's socket.
    posix_spawn_file_actions_addclosefrom_np(&actions, wire::SocketFd + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of these two cannot be changed, so they are left out of the set to reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Signals as a new process has them, whatever this one blocks or handles.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(child);
    // posix_spawn returns its error instead of setting errno.
    if (error != 0) {
        why = std::strerror(error);
        ::close(pair[0]);
        return false;
    }
    m_pid = pid;
    m_fd = pair[0];
    m_status = -1;
    m_killed = false;
    return true;
}

// Sends until the whole frame is out. After false, part of it may already have gone, so the stream
// cannot be taken up again with another frame.
bool LinkProcess::write(const wire::Bytes &frame)
{
    size_t at = 0;
    while (m_fd >= 0 && at < frame.size()) {
        const ssize_t n = ::send(m_fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return m_fd >= 0;
}

LinkProcess::Wait LinkProcess::next(int milliseconds, wire::Frame &frame)
{
    if (m_fd < 0)
        return Wait::Ended;
    // The deadline is fixed once, so signals and partial frames do not extend it: with 50 ms asked
    // for and a signal after 30, the next poll waits about 20.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // A frame that is already buffered is returned without a poll, even when milliseconds is
        // 0.
        if (std::optional<wire::Frame> whole = m_in.next()) {
            frame = std::move(*whole);
            return Wait::Frame;
        }
        if (m_in.bad())
            return Wait::Garbage;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Wait::Nothing;
        uint8_t buf[16384];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A stream that ends between frames is Ended; one that ends with bytes left over broke off
        // inside a frame and is Garbage.
        if (n <= 0)
            return m_in.partial() ? Wait::Garbage : Wait::Ended;
        m_in.append({buf, size_t(n)});
    }
}

void LinkProcess::stop()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // Makes howItEnded say "it hung up" instead of naming the signal sent here.
        m_killed = true;
        reap(EndingMilliseconds);
    }
}

// Asks every 5 ms without blocking, so a child that ends early is not waited for any longer.
void LinkProcess::reap(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        // An error other than an interruption means there is no child to wait for; the status
        // stays unknown, as -1.
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_status = done == m_pid ? status : -1;
            m_pid = -1;
            return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(m_pid, SIGKILL);
            m_killed = true;
            // After SIGKILL the wait may block, and it leaves no zombie behind.
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
            m_status = status;
            m_pid = -1;
            return;
        }
        ::poll(nullptr, 0, 5);
    }
}

// Closes the socket and reaps first, so it can block for about two seconds, and the object is no
// longer running afterwards. The result is empty when no status is known.
std::string LinkProcess::howItEnded()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    reap(EndingMilliseconds);
    if (m_killed)
        return "it hung up";
    if (m_status < 0)
        return {};
    if (WIFSIGNALED(m_status)) {
        const int signal = WTERMSIG(m_status);
        const char *name = ::strsignal(signal);
        return "it was killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
    }
    if (WIFEXITED(m_status))
        return "it exited with status " + std::to_string(WEXITSTATUS(m_status));
    return {};
}
