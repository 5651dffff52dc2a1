#pragma once

#include <QColor>
#include <QStringList>

class QFont;
class QIcon;
class QPoint;
class QString;
class QWidget;

// The program's icon, compiled in from resources/.
inline constexpr char ProgramIcon[] = ":/corvane.png";
QIcon ProgramWindowIcon();
// The application's style, made once the application is: Qt's own, with
// nothing in it that loads the image plugins at start.
void UseWindowStyle();

// The windows' own colours: the main window's face and the headings'.
inline const QColor LightGrey(192, 192, 192);
inline const QColor Navy(0, 0, 128);

// The windows were laid out for MS Sans Serif, a narrow bitmap face. Its
// 8.25 pt (11 pixels at 96 dpi) is as wide as the outline sans faces free
// systems carry at 10 pixels, which keeps "Informations :" inside its 63
// pixels and five info lines inside the information box.
inline constexpr int SmallFontPixels = 10;
// 12 pt bold.
inline constexpr int TitleFontPixels = 16;

// The face the windows were laid out with, then faces of the same build
// that free systems carry, before the system's own sans.
QStringList WindowFontFamilies();
// The first of them that is installed, at the given size.
QFont SansFont(int pixelSize, bool bold = false);

void SetBackground(QWidget *widget, const QColor &colour);
void SetTextColour(QWidget *widget, const QColor &colour);

// Centred across the screen and a quarter of the free height down (not
// halfway), by the window's outer size.
void PlaceOnScreen(QWidget *window);

// The pointer readout's text for a calculator pixel: "x = 005  y = 042".
QString PointerText(QPoint pixel);
