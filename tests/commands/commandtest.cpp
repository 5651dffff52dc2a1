/*
 * Plays the user's part for tests of a main window, then checks what came of it. A ModalScript
 * polls with a timer for the active modal window, records what it shows, and then runs the next
 * action from its list, such as ones made by ChooseFile, CancelDialog or PressOk. It has to exist
 * before the command starts, because the command may block in a dialog's own event loop while the
 * script answers. The Verify functions then check the recorded windows, and the picture helpers
 * supply test images and compare or decode results.
 */
#include "commandtest.h"
#include "corebridge.h"
#include "testfiles.h"

#include "canvas/picturebox.h"
#include "common/bytes.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

QString CommandsFixture(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/commands/") + name;
}


bool Hourglass()
{
    // Qt gives a null pointer when no override cursor is set, which counts as no hourglass.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TestWindow::TestWindow()
{
    form.startUp(QString());
}

QPlainTextEdit *TestWindow::text1() const
{
    return form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
}

QString TestWindow::text1Text() const
{
    return text1()->toPlainText();
}

QLabel *TestWindow::loadl() const
{
    return form.findChild<QLabel *>(QStringLiteral("loadl"));
}

QAction *TestWindow::action(const char *name) const
{
    return form.findChild<QAction *>(QString::fromLatin1(name));
}

ModalScript::ModalScript(QList<Action> actions)
    : m_actions(std::move(actions))
{
    // The timer keeps firing inside a modal dialog's nested event loop, so poll() gets its turn
    // while the command under test is still waiting for that dialog.
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
    m_timer.start(10);
}

QList<ModalSeen> ModalScript::messages() const
{
    QList<ModalSeen> result;
    for (const ModalSeen &seen : m_seen) {
        if (seen.kind == ModalSeen::Message)
            result << seen;
    }
    return result;
}

QByteArray ModalScript::describe() const
{
    QStringList lines;
    for (const ModalSeen &seen : m_seen)
        lines << QStringLiteral("[%1] %2").arg(seen.title, seen.text);
    // The joined texts go in last: a "%1" or "%2" inside a window's text would otherwise be
    // replaced by a later arg().
    return QStringLiteral("%1 action(s) left, %2 unexpected window(s); seen: %3")
        .arg(m_actions.size()).arg(m_unexpected).arg(lines.join(QStringLiteral("; "))).toUtf8();
}

void ModalScript::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // m_last stops a window that stays open over several ticks from using up a second action.
    // Being a QPointer, it turns null when that window is destroyed, so a later window at the same
    // address still counts as new.
    if (!modal || modal == m_last || !modal->isVisible() || m_busy.contains(modal))
        return;
    m_last = modal;

    // Everything is noted before the action is run, since the action may close the window or
    // change it.
    ModalSeen seen;
    seen.title = modal->windowTitle();
    seen.hourglass = Hourglass();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.kind = ModalSeen::Message;
        seen.text = box->text();
        seen.noIcon = box->icon() == QMessageBox::NoIcon;
        // standardButtons() leaves out custom buttons, so the count of all buttons is checked too.
        seen.onlyOk = box->standardButtons() == QMessageBox::Ok && box->buttons().size() == 1;
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        seen.kind = ModalSeen::FileDialog;
        seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
        seen.qtDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen.nameFilters = dialog->nameFilters();
        seen.defaultSuffix = dialog->defaultSuffix();
    }
    m_seen << seen;

    // An empty function stands for "no action left" and leads to the fallback below, which
    // dismisses the window so that the command can go on.
    Action action = m_actions.isEmpty() ? Action() : m_actions.takeFirst();
    if (!action) {
        ++m_unexpected;
        action = [](QWidget *window) {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
            else
                window->close();
        };
    }
    // Run apart from this timer: an action may open the next window, and a
    // timer does not fire again until its own handler has returned.
    QTimer::singleShot(0, this, [this, action, window = QPointer<QWidget>(modal)] {
        // The window may have been destroyed between the tick that queued this call and now.
        if (!window)
            return;
        // The plain pointer is kept because the QPointer turns null if the action destroys the
        // window, and the entry in m_busy must still be found and removed. The pointer is only
        // compared after that, not followed.
        QWidget *const running = window.data();
        m_busy << running;
        action(window);
        m_busy.removeOne(running);
    });
}

void RunQuietly(const std::function<void()> &command)
{
    ModalScript script({});
    command();
    // A failed QVERIFY2 returns from this helper only; the test function that called it carries
    // on, with the failure recorded.
    QVERIFY2(script.complete(), script.describe().constData());
}

ModalScript::Action ChooseFile(const QString &path)
{
    // The path is captured by value, as the action runs long after ChooseFile has returned.
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, qPrintable(modal->metaObject()->className()));
        // This is the object name inside Qt's own file dialog; a native dialog has no such child
        // widget.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(QDir::toNativeSeparators(path));
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

ModalScript::Action CancelDialog()
{
    return [](QWidget *modal) {
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        buttons->button(QDialogButtonBox::Cancel)->click();
    };
}

ModalScript::Action PressOk()
{
    return [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, qPrintable(modal->metaObject()->className()));
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    };
}

void VerifyFailureMessage(const ModalSeen &seen, const QString &path, const QString &reason)
{
    QCOMPARE(seen.kind, ModalSeen::Message);
    QCOMPARE(seen.title, AppTitle);
    QVERIFY(seen.noIcon);
    QVERIFY(seen.onlyOk);
    QVERIFY2(seen.text.contains(QDir::toNativeSeparators(path)), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(reason, Qt::CaseInsensitive), qPrintable(seen.text));
}

void VerifyPlainMessage(const ModalSeen &seen, const QString &text)
{
    QCOMPARE(seen.kind, ModalSeen::Message);
    QCOMPARE(seen.title, AppTitle);
    QVERIFY(seen.noIcon);
    QVERIFY(seen.onlyOk);
    QCOMPARE(seen.text, text);
}

void VerifyShadesMessage(const ModalSeen &seen, const QImage &picture)
{
    QCOMPARE(seen.kind, ModalSeen::Message);
    QCOMPARE(seen.title, AppTitle);
    QVERIFY(seen.noIcon);
    QVERIFY(seen.onlyOk);
    // The wait cursor must be gone by the time the message is up.
    QVERIFY(!seen.hourglass);
    const QString count = QStringLiteral("%1 of the picture's %2 pixels were neither black nor white")
                              .arg(ShadedPixels(picture)).arg(picture.width() * picture.height());
    QVERIFY2(seen.text.startsWith(count), qPrintable(seen.text));
    for (const char *pointer : {"corvane-convert convert --dither", "--threshold"})
        QVERIFY2(seen.text.contains(QLatin1String(pointer)), qPrintable(seen.text));
}

QImage TestPattern(int width, int height)
{
    QImage image = WhiteImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first match wins. (0, 0) fits the first two tests and is black; (11, 0) gives 77
            // % 5 = 2, then 11 % 11 = 0, so it is nearly black; (9, 3) gives 72 % 5 = 2, 12 % 11 =
            // 1 and 27 % 13 = 1, so it is grey.
            if ((x * 7 + y * 3) % 5 == 0)
                image.setPixel(x, y, qRgb(0, 0, 0));
            else if ((x + y) % 11 == 0)
                image.setPixel(x, y, qRgb(1, 0, 0));     // nearly black is not black
            else if ((x * y) % 13 == 1)
                image.setPixel(x, y, qRgb(128, 128, 128));
        }
    }
    return image;
}

QImage BlackOnly(const QImage &image)
{
    QImage result(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The mask drops the alpha byte: opaque black 0xFF000000 becomes 0 and stays black, while
        // qRgb(1, 0, 0) leaves 0x010000 and turns white.
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return result;
}

QImage Rgb32(const QImage &image)
{
    // QImage's comparison also looks at the format, so pictures are brought to one format before
    // they are compared.
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels until it is filled.
    image.fill(Qt::white);
    return image;
}

bool IsBlank(const QImage &image)
{
    // An image without pixels counts as blank, as the loops never run.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
        }
    }
    return true;
}

qsizetype ShadedPixels(const QImage &image)
{
    qsizetype shaded = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y) & 0xFFFFFF;
            // The condition adds 1 or 0, so each shaded pixel counts once.
            shaded += colour != 0 && colour != 0xFFFFFF;
        }
    }
    return shaded;
}

// Rejects a file at the first header field that does not fit, and writes the reason to why only
// then; on success why is left untouched.
QImage DecodeBmp24(const QByteArray &file, QString *why)
{
    const auto fail = [why](const QString &reason) {
        *why = reason;
        return QImage();
    };
    const auto u16 = [&file](int at) { return Le16At(CoreBytes(file), at); };
    const auto u32 = [&file](int at) { return Le32At(CoreBytes(file), at); };
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so the fixed offsets read
    // below all lie inside the file.
    if (file.size() < 54 || !file.startsWith("BM"))
        return fail(QStringLiteral("no BM file header"));
    if (u32(2) != quint32(file.size()))
        return fail(QStringLiteral("file size field %1, file %2").arg(u32(2)).arg(file.size()));
    if (u32(14) < 40)
        return fail(QStringLiteral("info header of %1 bytes").arg(u32(14)));
    // Width and height are signed: a negative height marks rows stored from the top down.
    const qint32 width = qint32(u32(18));
    const qint32 height = qint32(u32(22));
    if (u16(26) != 1 || u16(28) != 24 || u32(30) != 0)
        return fail(QStringLiteral("planes %1, %2 bits, compression %3").arg(u16(26)).arg(u16(28)).arg(u32(30)));
    if (width <= 0 || height == 0)
        return fail(QStringLiteral("%1 x %2").arg(width).arg(height));
    // Rows are padded to a multiple of four bytes: 37 pixels take 111 bytes and are stored in 112.
    // The 64-bit type keeps the product from overflowing.
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    const qint64 pixels = u32(10);
    const int rows = qAbs(height);
    // This check lets the loop below read through a raw pointer without testing each pixel.
    if (pixels + stride * rows > file.size())
        return fail(QStringLiteral("pixel data cut short"));

    QImage image(width, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row;   // bottom-up unless the height is negative
        const auto *p = reinterpret_cast<const uchar *>(file.constData() + pixels + stride * row);
        // Each pixel is stored as blue, green, red.
        for (int x = 0; x < width; ++x, p += 3)
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
    return image;
}

// The drop is sent only if the window accepted the drag entering it. Queued calls are delivered
// before this returns, so a ModalScript for windows the load may open must already exist.
bool DropOn(QWidget *window, const QMimeData *data)
{
    const QPoint inside(20, 20);
    QDragEnterEvent enter(inside, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(inside, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    // The load itself runs once the drop has been answered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return drop.isAccepted();
}
