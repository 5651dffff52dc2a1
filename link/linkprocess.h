#pragma once

// The link process of one session with a calculator, as the program sees
// it: started with posix_spawn, spoken to over a socket pair, waited on
// with poll, and ended. A process that dies, closes its end or sends what
// is no frame is ended, and says how.

#include "link/linkwire.h"

#include <string>
#include <sys/types.h>

class LinkProcess
{
public:
    LinkProcess() = default;
    // Closes the socket, which ends the process; one that does not go
    // within a moment is killed.
    ~LinkProcess();
    LinkProcess(const LinkProcess &) = delete;
    LinkProcess &operator=(const LinkProcess &) = delete;

    // Starts the program at path; false, with why, when it cannot.
    bool start(const std::string &path, std::string &why);
    bool running() const { return m_pid > 0 && m_fd >= 0; }

    // Writes a whole frame; false when the process is gone.
    bool write(const wire::Bytes &frame);

    enum class Wait { Frame, Nothing, Ended, Garbage };
    // The next frame, waiting up to milliseconds for it: Nothing when none
    // came in that time; Ended or Garbage when the process is done for.
    Wait next(int milliseconds, wire::Frame &frame);

    // Kills it, if it still runs, and reaps it.
    void stop();
    // How it ended, once it has: "it was killed by signal 11
    // (Segmentation fault)", "it exited with status 1", "it hung up".
    std::string howItEnded();

private:
    // Reaps the process within milliseconds, killing it after that.
    void reap(int milliseconds);

    pid_t m_pid = -1;
    int m_fd = -1;
    int m_status = -1;   // waitpid's, once reaped
    bool m_killed = false;   // by this program, for not ending
    wire::FrameBuffer m_in;
};
