#include "ui/windowlook.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPoint>
#include <QScreen>
#include <QWidget>

QStringList WindowFontFamilies()
{
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")};
}

namespace {

// Every family of a list that is not installed costs the font matcher a
// search of its own, for each new font: the first one installed is found
// once and asked for alone. With none installed under its own name the
// whole list goes, for the matcher's aliases to resolve.
const QStringList &familiesToAskFor()
{
    static const QStringList families = [] {
        const QStringList preferred = WindowFontFamilies();
        const QStringList installed = QFontDatabase::families();
        for (const QString &family : preferred) {
            if (installed.contains(family, Qt::CaseInsensitive))
                return QStringList{family};
        }
        return preferred;
    }();
    return families;
}

} // namespace

QFont SansFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(familiesToAskFor());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void PlaceOnScreen(QWidget *window)
{
    // With its native window made the frame counts, as far as the platform
    // knows it before the window is shown.
    window->winId();
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 4);
}

QString PointerText(QPoint pixel)
{
    return QStringLiteral("x = %1  y = %2")
        .arg(pixel.x(), 3, 10, QLatin1Char('0'))
        .arg(pixel.y(), 3, 10, QLatin1Char('0'));
}
