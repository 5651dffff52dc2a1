#pragma once

#include "canvas/qtbridge.h"
#include "codec/surface.h"
#include "ui/readout.h"

#include <QLabel>

// The writer's progress shown in a label, repainted at once.
class LabelProgress final : public ProgressReadout
{
public:
    explicit LabelProgress(QLabel *label) : m_label(label) {}

    void showProgress(const std::string &text) override
    {
        ShowReadout(m_label, QtText(text));
        m_label->repaint();
    }

private:
    QLabel *m_label;
};
