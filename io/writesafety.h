#pragma once

// What keeps a user's files whole while the programs write: a write over
// the file-size limit fails like any other instead of killing the process,
// and an interrupted process removes the temporary files it was writing
// before it ends the way the signal would have ended it.

#include <csignal>
#include <string>

// Called once at the start of a program, before anything is written:
// ignores SIGXFSZ, and has every signal whose default is to end the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1 ... and the
// crashes) remove the temporary files that are still registered below,
// then end it as it would have ended. Only SIGKILL cannot.
void GuardWrites();

// While one lives, the signals that would end the process wait (all but
// the faults an instruction raises): a file overwritten in place is
// never left half old, half new.
class InterruptsHeld
{
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    sigset_t m_old;
};

// A temporary file's name, registered for as long as the file may exist
// under it. Registration takes no allocation in the signal handler's way:
// a fixed number of slots, each holding a path of up to PATH_MAX bytes.
class TemporaryName
{
public:
    TemporaryName() = default;
    ~TemporaryName() { release(); }
    TemporaryName(const TemporaryName &) = delete;
    TemporaryName &operator=(const TemporaryName &) = delete;

    // False when every slot is taken or the path is too long; the caller
    // then must not create the file.
    bool hold(const std::string &nativePath);
    // The file no longer exists under the name (renamed or removed).
    void release();

private:
    int m_slot = -1;
};
