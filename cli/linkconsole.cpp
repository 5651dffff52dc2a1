#include "cli/linkconsole.h"

#include "cli/report.h"
#include "cli/request.h"

#include <cstdio>
#include <unistd.h>

TerminalProgress::TerminalProgress() : m_shown(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress()
{
    clear();
}

void TerminalProgress::report(const std::string &text, int done, int total)
{
    if (!m_shown || total <= 0)
        return;
    std::fprintf(stderr, "\r\033[K%s %3d%%", text.c_str(), int(static_cast<long long>(done) * 100 / total));
    std::fflush(stderr);
    m_onScreen = true;
}

void TerminalProgress::clear()
{
    if (!m_onScreen)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_onScreen = false;
}

std::unique_ptr<CalculatorLink> ConnectCalculator(const Request &request, TerminalProgress &progress)
{
    if (!LinkSupported()) {
        PrintError("corvane-convert: " + LinkUnavailable() + "\n");
        return nullptr;
    }
    auto link = std::make_unique<CalculatorLink>(request.cable, &progress);
    const LinkResult connected = link->connect();
    progress.clear();
    if (!connected.ok) {
        PrintError("corvane-convert: " + connected.message + "\n");
        return nullptr;
    }
    return link;
}
