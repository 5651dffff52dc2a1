#pragma once

// The link process's side: one calculator on one cable, spoken to through
// libticables, libticalcs and libtifiles, the only code that calls them.
// What it gets from the calculator goes back to the program as it came
// (a variable's data, a screen's bits), for the program to check and
// make into files; the packet guard refuses what would overrun the
// libraries' buffers first.

#include "link/linkwire.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SessionFailure
{
    wire::Failure code = wire::Failure::None;
    int error = 0;       // the library's error code
    std::string words;   // the library's own words for it
    std::string detail;

    bool failed() const { return code != wire::Failure::None; }
};

// Where a transfer reports while the libraries block, and where it asks
// whether to stop.
class SessionProgress
{
public:
    virtual ~SessionProgress() = default;
    virtual void report(const std::string &text, uint32_t done, uint32_t total) = 0;
    virtual bool cancelled() = 0;
};

struct ListedVariable
{
    std::string folder;
    wire::Bytes name;   // as the calculator holds it: a 68k name, a Z80 token
    uint8_t type = 0;
    uint32_t size = 0;
};

struct ReceivedVariable
{
    uint8_t type = 0;
    wire::Bytes name;
    uint8_t version = 0;
    bool archived = false;
    wire::Bytes data;
};

struct ProbedCable
{
    wire::Cable cable = wire::Cable::Other;
    int model = 0;   // libticalcs' CalcModel; 0 for none
    std::string modelName;
    SessionFailure failure;
};

class TilibsSession
{
public:
    explicit TilibsSession(SessionProgress &progress);
    ~TilibsSession();
    TilibsSession(const TilibsSession &) = delete;
    TilibsSession &operator=(const TilibsSession &) = delete;

    SessionFailure connect(wire::Cable choice);
    int model() const;   // libticalcs' CalcModel of the calculator found
    std::string modelName() const;
    wire::Cable cable() const;

    // A TI file of the calculator's model, each of its variables in turn;
    // sent(i) as the calculator confirms the i-th.
    SessionFailure send(const std::string &suffix, const wire::Bytes &file,
                        const std::function<void(uint32_t)> &sent);
    SessionFailure list(std::vector<ListedVariable> &out);
    SessionFailure receive(const std::string &folder, const wire::Bytes &name, uint8_t type, uint32_t size,
                           ReceivedVariable &out);
    SessionFailure screenshot(uint32_t &width, uint32_t &height, wire::Bytes &bitmap);

    // Every cable plugged in and the calculator on each.
    static std::vector<ProbedCable> probe(SessionProgress &progress, SessionFailure &failure);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
