#include "ui/windowlook.h"

#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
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

namespace {

// A PNG read as one: a reader left to find out what a file is asks every
// image plugin (GIF, ICO, JPEG ...) whether it reads it, which loads them.
QPixmap pngPixmap(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The window's style, but for the menu bar's extension arrow, which Qt
// makes from its own PNG files as the menu bar is made: read here as PNG,
// so that the image plugins load only once a picture file needs them.
class WindowStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        QString stem;
        QList<int> sizes;
        if (icon == SP_ToolBarHorizontalExtensionButton) {
            stem = rtl ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
            sizes = {8, 16, 32};
        } else if (icon == SP_ToolBarVerticalExtensionButton) {
            stem = QStringLiteral("toolbar-ext-v-");
            sizes = {5, 10, 20};
        }
        QIcon made;
        for (const int size : std::as_const(sizes)) {
            const QPixmap pixmap = pngPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png")
                                                 .arg(stem, QString::number(size)));
            if (pixmap.isNull())
                return QProxyStyle::standardIcon(icon, option, widget);
            made.addPixmap(pixmap);
        }
        return sizes.isEmpty() ? QProxyStyle::standardIcon(icon, option, widget) : made;
    }
};

} // namespace

void UseWindowStyle()
{
    QApplication::setStyle(new WindowStyle(QStyleFactory::create(QApplication::style()->name())));
}

QIcon ProgramWindowIcon()
{
    return QIcon(pngPixmap(QString::fromLatin1(ProgramIcon)));
}
