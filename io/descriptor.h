#pragma once

#include <unistd.h>

// An open file descriptor, closed when it goes.
class ClosedOnExit
{
public:
    explicit ClosedOnExit(int fd) : m_fd(fd) {}
    ~ClosedOnExit()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClosedOnExit(const ClosedOnExit &) = delete;
    ClosedOnExit &operator=(const ClosedOnExit &) = delete;

private:
    int m_fd;
};
