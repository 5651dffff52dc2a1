// The real viewer's import window under Xvfb, by the keyboard through the
// server, at scale 1 and on a doubled screen 1600 pixels wide
// (CORVANE_VIEWER_SCALE and the screen in the test's environment): Ctrl+I
// or Alt+F, I and a path typed into Qt's Open dialog open it, all of it on
// the screen;
// Enter is OK and puts on the canvas the very picture the converter makes
// of the file at the window's first settings; Escape is Cancel and leaves
// the canvas as it was.
#include "testpictures.h"
#include "xwindows.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Why the main window's canvas does not show the picture in its frame,
// each picture pixel a square of the scale's device pixels.
QString CanvasMismatch(const XWindow &window, const QImage &picture)
{
    const int r = qRound(ViewerScale());
    const QImage grab = GrabWindow(window);
    // The client area is the window's last 133 rows; the canvas's frame at 9, 12.
    const QPoint client(0, grab.height() - 133 * r);
    for (int y = -1; y <= picture.height(); ++y) {
        for (int x = -1; x <= picture.width(); ++x) {
            const bool frame = x < 0 || y < 0 || x == picture.width() || y == picture.height();
            const QRgb want = frame ? qRgb(0, 0, 0) : picture.pixel(x, y) | 0xff000000;
            for (int dy = 0; dy < r; ++dy)
                for (int dx = 0; dx < r; ++dx) {
                    const QPoint device = client + QPoint((10 + x) * r + dx, (13 + y) * r + dy);
                    const QRgb got = grab.pixel(device) | 0xff000000;
                    if (got != want)
                        return QStringLiteral("canvas pixel %1,%2 is %3 at device %4,%5, not %6")
                            .arg(x).arg(y).arg(got, 8, 16).arg(device.x()).arg(device.y()).arg(want, 8, 16);
                }
        }
    }
    return {};
}

} // namespace

class TestXvfbImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void enterPutsTheConvertersPicture();
    void escapeLeavesTheCanvas();

private:
    // The keys, then the path typed into the Open dialog: the import window.
    std::optional<XWindow> openImport(const QStringList &keys);

    QTemporaryDir m_dir;
    QString m_photo;
    QImage m_expected;
    std::unique_ptr<ViewerProcess> m_viewer;
    std::optional<XWindow> m_main;
};

void TestXvfbImportWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(TestPhotograph(640, 480, 11).save(m_photo));
    // What the converter makes of it for a TI-92 with the window's first
    // settings: fitted, by its own rule.
    const QString picture = m_dir.filePath(QStringLiteral("expected.92i"));
    const QString expected = m_dir.filePath(QStringLiteral("expected.png"));
    QCOMPARE(QProcess::execute(QStringLiteral(CONVERTER_PATH),
                               {QStringLiteral("convert"), QStringLiteral("-q"), QStringLiteral("--fit"), m_photo, picture}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral(CONVERTER_PATH), {QStringLiteral("convert"), QStringLiteral("-q"), picture, expected}),
             0);
    m_expected = QImage(expected).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(m_expected.size(), QSize(137, 103));

    m_viewer = std::make_unique<ViewerProcess>(QStringLiteral(CORVANE_BINARY), QStringList());
    QVERIFY2(m_viewer->started(), qPrintable(m_viewer->errorString()));
    m_main = m_viewer->mainWindow();
    QVERIFY2(m_main.has_value(), "no main window");
}

std::optional<XWindow> TestXvfbImportWindow::openImport(const QStringList &keys)
{
    std::optional<XWindow> dialog;
    const QRegularExpression open(QStringLiteral("^Open\\b"));
    // Keys the server gave a window still taking the focus are pressed
    // again, as a person would once nothing came.
    for (int tries = 0; tries < 3 && !dialog; ++tries) {
        PressKeys(*m_main, keys);
        if (QTest::qWaitFor([&] { return (dialog = WindowTitled(open)).has_value(); }, 5000))
            break;
    }
    if (!dialog)
        return std::nullopt;
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog->id});
    // The name typed over whatever the field holds.
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), m_photo});
    std::optional<XWindow> import;
    const QRegularExpression title(QStringLiteral("^Import picture - photo\\.png\\b"));
    // The name's completion list may take the first Return, as a person
    // sees: Return again while the dialog stays.
    for (int tries = 0; tries < 3; ++tries) {
        if (tries > 0 && !Viewable(dialog->id))
            break;
        Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (QTest::qWaitFor([&] { return (import = WindowTitled(title)).has_value(); }, 5000))
            return import;
    }
    if (!QTest::qWaitFor([&] { return (import = WindowTitled(title)).has_value(); }, 10000))
        return std::nullopt;
    return import;
}

void TestXvfbImportWindow::enterPutsTheConvertersPicture()
{
    const std::optional<XWindow> import = openImport({QStringLiteral("ctrl+i")});
    QVERIFY2(import.has_value(), "no import window");
    // All of it on the screen, OK and Cancel with it.
    const QRect screen(QPoint(0, 0), RootSize());
    QVERIFY2(screen.contains(import->geometry),
             qPrintable(QStringLiteral("the window at %1,%2 %3 x %4 on a screen of %5 x %6")
                            .arg(import->geometry.x()).arg(import->geometry.y())
                            .arg(import->geometry.width()).arg(import->geometry.height())
                            .arg(screen.width()).arg(screen.height())));
    PressKeys(*import, {QStringLiteral("Return")});
    QVERIFY2(QTest::qWaitFor([&] { return !Viewable(import->id); }, 10000), "Enter left the window open");
    QString mismatch;
    QVERIFY2(QTest::qWaitFor([&] { return (mismatch = CanvasMismatch(*m_main, m_expected)).isEmpty(); }, 10000),
             qPrintable(mismatch));
}

void TestXvfbImportWindow::escapeLeavesTheCanvas()
{
    // By the menu's letters this time.
    const std::optional<XWindow> import = openImport({QStringLiteral("alt+f"), QStringLiteral("i")});
    QVERIFY2(import.has_value(), "no import window");
    PressKeys(*import, {QStringLiteral("Escape")});
    QVERIFY2(QTest::qWaitFor([&] { return !Viewable(import->id); }, 10000), "Escape left the window open");
    const QString mismatch = CanvasMismatch(*m_main, m_expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(m_viewer->state(), QProcess::Running);
}

QTEST_MAIN(TestXvfbImportWindow)
#include "tst_xvfb_importwindow.moc"
