// The real viewer in a real X server, its Calculator menu driven by keys
// through the server: the simulated calculator's screen lands on the canvas.

#include "linktestsupport.h"
#include "testfiles.h"
#include "xwindows.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

void pressKeys(const XWindow &window, const QStringList &keys)
{
    QProcess::execute(QStringLiteral(XDOTOOL), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id});
    QProcess::execute(QStringLiteral(XDOTOOL), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
}

// The canvas's inside as the screen shows it, under its one-pixel frame.
QImage grabCanvas(const XWindow &window, QSize inner)
{
    const QPoint client(0, window.geometry.height() - 133);
    const QPoint at = window.geometry.topLeft() + client + QPoint(10, 13);
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), inner.width(), inner.height())
        .toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestXvfbCalculator : public QObject
{
    Q_OBJECT

private slots:
    void screenshotFromTheMenu()
    {
        QTemporaryDir dir;
        const QString screen = dir.filePath(QStringLiteral("lcd.bin"));
        QVERIFY(WriteBytes(screen, ScreenBytes(240, 128)));
        SimulatedCalculator calc(QStringLiteral("ti89"), {}, screen);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVANE_CABLE"), QStringLiteral("virtual"));
        const ViewerProcess viewer(QStringLiteral(CORVANE_BINARY), {}, environment);
        QVERIFY2(viewer.started(), qPrintable(viewer.errorString()));
        const std::optional<XWindow> window = viewer.mainWindow();
        QVERIFY(window);

        // File, up round to its last item (Exit), up past the separator to
        // Calculator, into it, down to its third item, Screenshot.
        pressKeys(*window, {QStringLiteral("alt+f"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right"),
                            QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        const QImage want = ScreenImage(QSize(160, 100));
        QImage got;
        const bool shown = QTest::qWaitFor([&] { return (got = grabCanvas(*window, want.size())) == want; }, 20000);
        QVERIFY2(shown, "the canvas does not show the calculator's screen");
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestXvfbCalculator)
#include "tst_xvfb_calculator.moc"
