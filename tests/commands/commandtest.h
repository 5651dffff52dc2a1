#pragma once

// What the command tests share: a started main window, a player for the
// modal windows a command opens, and picture helpers.

#include "canvas/picturebox.h"
#include "testfiles.h"
#include "ui/ti.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QMimeData;
class QLabel;
class QPlainTextEdit;

inline const QString AppTitle = QStringLiteral("TI-92 Corvane 2.0");

QString CommandsFixture(const QString &name);

// True while the program-wide pointer is the hourglass.
bool Hourglass();

// A main window after an empty command line, and its controls.
class TestWindow
{
public:
    TestWindow();

    Form1 form;
    PictureCanvas &canvas() { return form.canvasBox()->canvas(); }
    QPlainTextEdit *text1() const;
    QString text1Text() const;
    QLabel *loadl() const;
    QAction *action(const char *name) const;
};

// What a test saw of one modal window while it was open.
struct ModalSeen
{
    enum Kind { FileDialog, Message, Other };
    Kind kind = Other;
    QString title;
    bool hourglass = false;

    // A message box.
    QString text;
    bool noIcon = false;
    bool onlyOk = false;

    // A file dialog.
    bool save = false;
    bool qtDialog = false;
    bool confirmsOverwrite = false;
    QStringList nameFilters;
    QString defaultSuffix;
};

// Answers the modal windows a command opens, one action per window in the
// order they appear, and notes what each showed. A window that comes when
// no action is left is rejected and counts as unexpected.
class ModalScript : public QObject
{
public:
    using Action = std::function<void(QWidget *modal)>;

    explicit ModalScript(QList<Action> actions);

    const QList<ModalSeen> &seen() const { return m_seen; }
    QList<ModalSeen> messages() const;
    // Every action ran and nothing unexpected came.
    bool complete() const { return m_actions.isEmpty() && m_unexpected == 0; }
    // The titles and texts of every window seen, for a failing test to show.
    QByteArray describe() const;

private:
    void poll();

    QList<Action> m_actions;
    QList<ModalSeen> m_seen;
    int m_unexpected = 0;
    QPointer<QWidget> m_last;
    // The windows whose action is still running: one that comes to the
    // front again while its own action works (after a message it opened)
    // is not a new window yet.
    QList<QWidget *> m_busy;
    QTimer m_timer;
};

// Runs a command that must open no window; one that comes anyway is
// closed and fails the test instead of blocking it.
void RunQuietly(const std::function<void()> &command);

// Sends what a file manager sends; true when the window took the drop.
bool DropOn(QWidget *window, const QMimeData *data);

// Types the path into the file dialog's name field and presses Enter.
ModalScript::Action ChooseFile(const QString &path);
ModalScript::Action CancelDialog();
ModalScript::Action PressOk();

// The message a failure gives: the program's title, no icon, only OK, the
// file's name and the reason.
void VerifyFailureMessage(const ModalSeen &seen, const QString &path, const QString &reason);
// One of the two fixed messages, exactly.
void VerifyPlainMessage(const ModalSeen &seen, const QString &text);
// What a TI-92 save of the picture tells about its pixels that were
// neither black nor white, and where it points for them.
void VerifyShadesMessage(const ModalSeen &seen, const QImage &picture);

// White, with black pixels in a pattern and a few grey and coloured ones
// that are not black.
QImage TestPattern(int width, int height);
// The same picture as a TI-92 file holds it: pure black stays, the rest is white.
QImage BlackOnly(const QImage &image);
QImage Rgb32(const QImage &image);
QImage WhiteImage(int width, int height);
// Every pixel white.
bool IsBlank(const QImage &image);
// How many pixels are neither pure black nor pure white.
qsizetype ShadedPixels(const QImage &image);

// A 24-bit uncompressed Windows bitmap decoded by hand, as another
// program reads it; a null image when it is not one.
QImage DecodeBmp24(const QByteArray &file, QString *why);
