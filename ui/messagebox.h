#pragma once

#include <QString>

class QWidget;

inline constexpr char ApplicationTitle[] = "TI-92 Corvane 2.0";

// The program's modal message: its title, the text, an OK button, no icon.
void ShowMessage(QWidget *parent, const QString &text);
