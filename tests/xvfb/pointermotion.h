#pragma once

// What the in-process X tests share: the readout's text for a picture
// pixel, as the main window writes it, and a count of the pointer motion a
// widget receives, to wait for what the server delivers.

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>

inline QString readout(QPoint pixel)
{
    return QStringLiteral("x = %1  y = %2").arg(pixel.x(), 3, 10, QLatin1Char('0')).arg(pixel.y(), 3, 10, QLatin1Char('0'));
}

class MotionCounter : public QObject
{
public:
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        return false;
    }
};
