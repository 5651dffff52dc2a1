/*
 * Tests the About window, Form2, both alone and as Form1 opens it. The tests of its place,
 * controls, picture and tab order build a Form2 directly and read its properties and pixels. The
 * tests of keys and repeated opening go through Form1's showAbout(), which holds the caller until
 * the window closes, so their checks run in a ModalAnswer callback inside that window's event
 * loop. The callbacks leave what they saw in local variables, which are checked after showAbout()
 * returns.
 */
#include "ui/form2.h"
#include "canvas/picturebox.h"
#include "ui/ti.h"
#include "uitestsupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// What one opening of the About window from the main window saw.
struct Opening
{
    // Stays false if no modal window ever came, which tells a missing window from one that failed
    // a check.
    bool answered = false;
    bool modal = false;
    QString focus;
    QPoint place;
    // A QPointer turns null when its widget is destroyed, so it can be tested after the window
    // closes without touching freed memory.
    QPointer<QWidget> window;
};

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. A modal window left open would block input to the
    // windows of the next one.
    void cleanup() { QCOMPARE(QApplication::activeModalWidget(), nullptr); }

    void window()
    {
        Form2 about;
        QCOMPARE(about.objectName(), QStringLiteral("Form2"));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(about.isModal());
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.clientArea()->size(), QSize(388, 138));
        // Equal centres mean the border around the client area is the same on opposite sides.
        QCOMPARE(about.clientArea()->geometry().center(), about.rect().center());

        const QRect screen = about.screen()->geometry();
        // Centred across, but with a quarter of the spare height above: a window 200 high on a
        // screen 1000 high starts 200 down, not 400.
        QCOMPARE(about.pos(), QPoint(screen.x() + (screen.width() - about.width()) / 2,
                                     screen.y() + (screen.height() - about.height()) / 4));

        // The window colour the photograph's white blends into.
        const QImage client = about.clientArea()->grab().toImage();
        // Both points lie clear of the controls listed in controls_data(): (2, 2) is above and
        // left of the photograph at (4, 4), and (200, 120) is between its right edge at 181 and
        // the button at 254.
        QCOMPARE(client.pixel(2, 2), qRgb(255, 255, 255));
        QCOMPARE(client.pixel(200, 120), qRgb(255, 255, 255));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        QTest::newRow("Command1") << "Command1" << QRect(254, 104, 79, 23) << "&OK";
        QTest::newRow("Picture1") << "Picture1" << QRect(4, 4, 178, 128) << "";
        // An empty text here is not compared. For this label controls() only asks that it shows
        // something.
        QTest::newRow("Label3") << "Label3" << QRect(206, 64, 171, 15) << "";
        QTest::newRow("Label1") << "Label1" << QRect(188, 8, 197, 23) << "Corvane for TI-92";
        QTest::newRow("Label2") << "Label2" << QRect(214, 42, 153, 15) << "Version 2.1";
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);

        Form2 about;
        // A child reports itself visible only once its window is shown.
        about.show();
        const QWidget *control = about.findChild<QWidget *>(name);
        QVERIFY(control);
        // Geometry is relative to the parent, so the expected rectangles hold only if the parent
        // is the client area.
        QCOMPARE(control->parentWidget(), about.clientArea());
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        QVERIFY(!accessibleName(control).isEmpty());

        // The photograph is a QLabel too, but it holds a pixmap, so the text checks leave it out.
        if (const auto *label = qobject_cast<const QLabel *>(control); label && name != u"Picture1") {
            if (!text.isEmpty())
                QCOMPARE(label->text(), text);
            QVERIFY(!label->text().isEmpty());
            QVERIFY(label->alignment() & Qt::AlignHCenter);
            // A text wider than its label would be cut off, which depends on the font actually in
            // use.
            QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
        }
        if (const auto *button = qobject_cast<const QPushButton *>(control)) {
            QCOMPARE(button->text(), text);
            // A default button could take Return while another control has the focus, against the
            // "Return after Tab" row of keys_data().
            QVERIFY(!button->isDefault());
        }
    }

    void looks()
    {
        Form2 about;
        const auto *title = child<QLabel>(about, "Label1");
        QVERIFY(title->font().bold());
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 128));

        const auto *photo = child<QLabel>(about, "Picture1");
        const QPixmap pixmap = photo->pixmap();
        QCOMPARE(pixmap.size(), QSize(178, 128));
        // White at the corners, where it meets the window; a dark case.
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(177, 127), qRgb(255, 255, 255));
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 80;
        }
        // More than a quarter of the 178 x 128 picture, so over 5696 pixels, must be darker than
        // grey 80. A blank or washed-out picture would pass the corner checks but not this one.
        QVERIFY2(dark > image.width() * image.height() / 4, qPrintable(QString::number(dark)));
    }

    void tabOrder()
    {
        Form2 about;
        about.show();
        // There is no focus widget to ask for until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        const auto *ok = child<QWidget>(about, "Command1");
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(about, "Picture1"));
        // The second Tab comes back to the button, so the button and the photograph are the only
        // two stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
    }

    // Each key goes to whatever holds the focus, as a real key press would.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("tabFirst");

        // Qt tells the keypad's Enter from the main Return key, so each has its own row.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::NoModifier) << true << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << false;
        QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << true << false;
        // With the focus on the photograph OK is not pressed.
        QTest::newRow("Return after Tab") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        QFETCH(bool, tabFirst);

        Form1 window;
        window.startUp(QString());
        bool stillOpen = true;
        // Has to exist before showAbout(), which does not return until the window closes. Its
        // timer fires in the window's own event loop.
        ModalAnswer answer([&](QWidget *about) {
            QVERIFY(QTest::qWaitForWindowActive(about));
            // One Tab moves the focus from the button to the photograph, as tabOrder() shows.
            if (tabFirst)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // An access key clicks with a short animation.
            stillOpen = !QTest::qWaitFor([about] { return !about->isVisible(); }, 300);
            // Closes a window the key left open, or showAbout() would never return. The result is
            // already stored, so this click does not change it.
            if (stillOpen)
                child<QPushButton>(*about, "Command1")->click();
        });
        window.showAbout();

        // Without this, a window that never came would pass the rows that expect it to stay open,
        // as stillOpen starts out true.
        QVERIFY(answer.answered());
        QCOMPARE(stillOpen, !closes);
    }

    void openingTwice()
    {
        Form1 window;
        window.startUp(QString());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Fetched while no About window exists, since that window has a Label1 of its own.
        auto *label1 = child<QLabel>(window, "Label1");

        Opening openings[2];
        for (Opening &opening : openings) {
            ModalAnswer answer([&](QWidget *about) {
                QVERIFY(QTest::qWaitForWindowActive(about));
                opening.modal = about->isModal() && about->windowModality() == Qt::ApplicationModal;
                opening.focus = QApplication::focusWidget()->objectName();
                opening.place = about->pos();
                opening.window = about;
                // The main window takes no input meanwhile.
                QTest::mouseMove(window.canvasBox(), QPoint(6, 43));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            window.showAbout();
            // Copied out now, because the ModalAnswer ends with this pass of the loop.
            opening.answered = answer.answered();
        }

        for (const Opening &opening : openings) {
            QVERIFY(opening.answered);
            QVERIFY(opening.modal);
            QCOMPARE(opening.focus, QStringLiteral("Command1"));
            QVERIFY2(opening.window.isNull(), "a closed About window is discarded");
        }
        // The second window must open where the first did, not shifted by the earlier opening.
        QCOMPARE(openings[1].place, openings[0].place);
        // Still empty, so the pointer move over the canvas left no text in the main window.
        QCOMPARE(label1->text(), QString());
    }
};

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
