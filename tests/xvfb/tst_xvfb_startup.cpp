#include "uitestsupport.h"
#include "xwindows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

const QString Title = QStringLiteral("TI-92 Corvane 2.0");

// Which canvas pixels of the grab differ from the frame and the picture;
// empty when they all match.
QString canvasMismatch(const QImage &grab, QPoint canvasTopLeft, const QImage &picture)
{
    const QRect outer(canvasTopLeft, picture.size() + QSize(2, 2));
    if (!grab.rect().contains(outer))
        return QStringLiteral("canvas outside the grab");
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            const bool frame = x == outer.left() || x == outer.right() || y == outer.top() || y == outer.bottom();
            const QRgb want = frame ? qRgb(0, 0, 0) : picture.pixel(x - outer.left() - 1, y - outer.top() - 1);
            const QRgb got = grab.pixel(x, y) | 0xff000000;
            if (got != want)
                return QStringLiteral("pixel %1,%2 of the canvas is %3, not %4")
                    .arg(x - outer.left()).arg(y - outer.top())
                    .arg(got, 8, 16).arg(want, 8, 16);
        }
    }
    return {};
}

} // namespace

class TestXvfbStartUp : public QObject
{
    Q_OBJECT

private slots:
    void startsWithThePictureShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QImage picture = FixturePattern(60, 30);
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("start up.92i")),
                           EncodeFixture(picture, QStringLiteral("startup"))));

        // Unquoted, as a shell would pass it: two arguments that make one path.
        const ViewerProcess viewer(QStringLiteral(CORVANE_BINARY), {dir.filePath(QStringLiteral("start")), QStringLiteral("up.92i")});
        QVERIFY2(viewer.started(), qPrintable(viewer.errorString()));
        const std::optional<XWindow> window = viewer.mainWindow();
        QVERIFY(window);

        const QString properties = RunTool(QStringLiteral(XPROP),
                                       {QStringLiteral("-id"), window->id, QStringLiteral("_NET_WM_NAME"),
                                        QStringLiteral("_NET_WM_ICON")});
        QVERIFY2(properties.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(Title)),
                 qPrintable(properties.left(200)));
        QVERIFY2(properties.contains(QStringLiteral("Icon (32 x 32)")),
                 qPrintable(properties.left(200)));

        // No window manager runs here, so the outer size is the window's own.
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen->geometry();
        QCOMPARE(window->geometry.topLeft(),
                 QPoint((area.width() - window->geometry.width()) / 2,
                        (area.height() - window->geometry.height()) / 4));

        // The client area is the bottom 133 pixels, under the menu bar.
        const QPoint client(0, window->geometry.height() - 133);
        const QPoint canvasTopLeft = client + QPoint(9, 12);
        QImage grab;
        QString mismatch;
        const bool painted = QTest::qWaitFor([&] {
            grab = screen->grabWindow(0, window->geometry.x(), window->geometry.y(),
                                      window->geometry.width(), window->geometry.height())
                       .toImage();
            mismatch = canvasMismatch(grab, canvasTopLeft, picture);
            return mismatch.isEmpty();
        }, 10000);
        QVERIFY2(painted, qPrintable(mismatch));
        // The grey background beside the canvas, and the white blank canvas
        // did not stay at its default size.
        QCOMPARE(grab.pixel(client + QPoint(255, 60)) | 0xff000000, qRgb(192, 192, 192));
        QCOMPARE(grab.pixel(canvasTopLeft + QPoint(picture.width() + 3, 5)) | 0xff000000, qRgb(192, 192, 192));
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestXvfbStartUp)
#include "tst_xvfb_startup.moc"
