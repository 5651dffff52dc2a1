#pragma once

#include "link/calclink.h"

#include <memory>
#include <string>

// What the link commands share: the calculator on the request's cable,
// with its progress on a terminal's stderr.

struct Request;

// Shows the step and how far it is on one line, when stderr is a terminal.
class TerminalProgress : public LinkProgress
{
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void report(const std::string &text, int done, int total) override;
    bool cancelled() override { return false; }
    void clear();

private:
    bool m_shown;
    bool m_onScreen = false;
};

// The calculator, connected; nothing once the failure has been said.
std::unique_ptr<CalculatorLink> ConnectCalculator(const Request &request, TerminalProgress &progress);
