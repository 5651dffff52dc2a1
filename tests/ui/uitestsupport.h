#pragma once

// Fixture pictures and modal-window helpers shared by the window tests
// (tests/ui and tests/xvfb).

#include "canvas/picturecanvas.h"
#include "corebridge.h"
#include "testfiles.h"
#include "codec/surface.h"
#include "codec/ti92writer.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A black-and-white pattern that is neither symmetric nor periodic along
// either axis, so a swapped, mirrored or shifted decode shows: a line along
// the top and left edges, a slanted family of lines, and a checked block at
// the bottom right.
inline QImage FixturePattern(int cols, int rows)
{
    QImage image(cols, rows, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const bool black = x == 0 || y == 0 || (x + 2 * y) % 7 == 0
                            || (x > cols / 2 && y > rows / 2 && ((x ^ y) & 1));
            if (black)
                image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return image;
}

// The bytes of a TI-92 picture file holding the pattern, as the codec's
// writer produces them.
inline QByteArray EncodeFixture(const QImage &pattern, const QString &varName)
{
    PictureCanvas canvas;
    canvas.setOuterSize(pattern.width() + 2, pattern.height() + 2);
    canvas.clear();
    for (int y = 0; y < pattern.height(); ++y) {
        for (int x = 0; x < pattern.width(); ++x) {
            if (pattern.pixel(x, y) == qRgb(0, 0, 0))
                canvas.plotBlack(x, y);
        }
    }
    NoProgress progress;
    return QtBytes(EncodeTi92Picture(canvas, progress, CoreText(varName), "main", "window test").value);
}


// What assistive technology reads out for the control.
inline QString accessibleText(const QWidget *control, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(control));
    return face ? face->text(which) : QString();
}
inline QString accessibleName(const QWidget *control) { return accessibleText(control, QAccessible::Name); }

// A named child that the test cannot go on without.
template<typename T>
T *child(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Runs `answer` on the next modal window from inside that window's own
// event loop, once it is shown; gives up after a few seconds so a window
// that never comes leaves nothing behind for the next test.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer)
        : m_state(std::make_shared<State>())
    {
        // A plain pointer: the timer lives in the state, so a shared one
        // captured by its own slot would keep the state alive for ever.
        State *state = m_state.get();
        state->timer.setInterval(10);
        QObject::connect(&state->timer, &QTimer::timeout, [state, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (++state->ticks > 500) {
                state->timer.stop();
                return;
            }
            if (!modal || !modal->isVisible())
                return;
            state->timer.stop();
            state->answered = true;
            answer(modal);
        });
        state->timer.start();
    }
    ~ModalAnswer() { m_state->timer.stop(); }

    bool answered() const { return m_state->answered; }

private:
    struct State
    {
        QTimer timer;
        int ticks = 0;
        bool answered = false;
    };
    std::shared_ptr<State> m_state;
};
