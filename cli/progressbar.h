#pragma once

#include <cstdio>

// A one-line bar on a terminal, redrawn in place as inputs are done.
// Messages printed while it is shown must call clear() first.
class ProgressBar
{
public:
    ProgressBar(std::FILE *terminal, long long total, bool shown);
    ~ProgressBar();

    void advance();
    void clear();

private:
    void draw();

    std::FILE *m_terminal;
    long long m_total;
    long long m_done = 0;
    int m_drawnPercent = -1;
    bool m_shown;
    bool m_onScreen = false;
};
