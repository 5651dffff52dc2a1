#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Keeps standard error shut while it lives. The libraries behind Qt's
// image plugins print their own complaints straight to it (libpng's
// "Read Error" comes from libpng itself, past any Qt message handler);
// the converter says what is wrong with the file, once, in its own words.
class QuietStderr
{
public:
    QuietStderr()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && sink >= 0)
            ::dup2(sink, STDERR_FILENO);
        if (sink >= 0)
            ::close(sink);
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    int m_saved = -1;
};
