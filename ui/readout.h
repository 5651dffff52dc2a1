#pragma once

#include <QLabel>
#include <QString>

// A readout's label: it is named by the text it shows for a screen
// reader, and by what it is (its description) while it shows none, so that
// it is never nameless; each change comes as a new name, which is announced.
inline void ShowReadout(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text.isEmpty() ? label->accessibleDescription() : text);
}

inline void MakeReadout(QLabel *label, const QString &what)
{
    label->setAccessibleDescription(what);
    ShowReadout(label, label->text());
}
