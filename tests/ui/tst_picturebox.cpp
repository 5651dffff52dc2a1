/*
 * Checks how PictureBox turns picture pixels into screen pixels, and pointer positions back into
 * picture pixels. Both directions rest on a frame one logical pixel wide around the picture, which
 * shifts coordinates by one. The painting test grabs the box and compares every device pixel,
 * while the pointer test sends a mouse event straight to the widget and counts its signals.
 */
#include "canvas/picturebox.h"
#include "uitestsupport.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Runs on a screen scaled by 2 (QT_SCALE_FACTOR in the test's environment),
// where one picture pixel covers 2 by 2 device pixels.
class TestPictureBox : public QObject
{
    Q_OBJECT

private slots:
    // The factors of 2 below depend on this ratio. If it fails, Qt Test skips the other tests.
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void paintsCrispBlocksInAClosedFrame()
    {
        PictureBox box;
        const QImage picture = FixturePattern(23, 11);
        box.canvas().setBitmap(picture);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        const QImage shown = box.grab().toImage();
        // 23 x 11 picture pixels plus a frame on each side make 25 x 13 logical pixels.
        QCOMPARE(shown.size(), QSize(25 * 2, 13 * 2));
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Device columns 0 and 1 give -1, the left frame; 2 and 3 give picture column 0;
                // 48 and 49 give 23, one past the last column and so the right frame.
                const int px = x / 2 - 1;
                const int py = y / 2 - 1;
                const bool frame = px < 0 || py < 0 || px >= picture.width() || py >= picture.height();
                const QRgb want = frame ? qRgb(0, 0, 0) : picture.pixel(px, py);
                // The alpha bits are forced on, so only the colour is compared.
                if ((shown.pixel(x, y) | 0xff000000) != want)
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    void pointerPositions_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QPoint>("reported");

        // Whole logical pixels, as the widget gets them; what falls between
        // them on a scaled screen is tested through real X events (tests/xvfb).
        QTest::newRow("first inner pixel") << QPointF(1.0, 1.0) << QPoint(0, 0);
        QTest::newRow("5, 42") << QPointF(6.0, 43.0) << QPoint(5, 42);
        QTest::newRow("last inner pixel") << QPointF(239.0, 103.0) << QPoint(238, 102);
        // (-1, -1) stands for no signal at all, not for a reported position.
        QTest::newRow("on the frame") << QPointF(0.0, 20.0) << QPoint(-1, -1);
        QTest::newRow("on the far frame") << QPointF(240.0, 20.0) << QPoint(-1, -1);
    }
    void pointerPositions()
    {
        QFETCH(QPointF, position);
        QFETCH(QPoint, reported);

        PictureBox box;
        box.show();
        QSignalSpy moved(&box, &PictureBox::pointerMoved);
        QMouseEvent event(QEvent::MouseMove, position, box.mapToGlobal(position), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the signal count can be read at once.
        QApplication::sendEvent(&box, &event);

        if (reported == QPoint(-1, -1)) {
            QCOMPARE(moved.count(), 0);
        } else {
            QCOMPARE(moved.count(), 1);
            QCOMPARE(moved.at(0).at(0).toPoint(), reported);
        }
    }
};

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
