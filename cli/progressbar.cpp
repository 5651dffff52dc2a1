#include "cli/progressbar.h"

#include <string>

namespace {

constexpr int BarWidth = 30;

} // namespace

ProgressBar::ProgressBar(std::FILE *terminal, long long total, bool shown)
    : m_terminal(terminal)
    , m_total(total)
    , m_shown(shown && total > 0)
{
    draw();
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::advance()
{
    ++m_done;
    draw();
}

void ProgressBar::clear()
{
    if (!m_onScreen)
        return;
    std::fputs("\r\033[K", m_terminal);
    std::fflush(m_terminal);
    m_onScreen = false;
    m_drawnPercent = -1;
}

void ProgressBar::draw()
{
    if (!m_shown)
        return;
    const int percent = int(m_done * 100 / m_total);
    // A terminal is slow next to converting a small picture.
    if (percent == m_drawnPercent && m_done != m_total)
        return;
    const int filled = int(m_done * BarWidth / m_total);
    const std::string bar = std::string(filled, '#') + std::string(BarWidth - filled, '.');
    std::fprintf(m_terminal, "\r[%s] %3d%% %lld/%lld", bar.c_str(), percent, m_done, m_total);
    std::fflush(m_terminal);
    m_onScreen = true;
    m_drawnPercent = percent;
}
