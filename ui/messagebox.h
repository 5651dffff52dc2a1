#pragma once

#include <QString>

class QWidget;

// The project's description, as the build states it once: "TI-92 Corvane 2.0".
inline constexpr char ApplicationTitle[] = CORVANE_TITLE;

// The program's modal message: its title, the text, an OK button, no icon.
void ShowMessage(QWidget *parent, const QString &text);
