// The pointer readout on a scaled screen (QT_SCALE_FACTOR in the test's
// environment), driven by real pointer motion: XTest moves the X server's
// pointer, and the window gets what the server delivers. Which device pixels
// show which picture pixel is read off the screen itself, and the readout
// must name the picture pixel shown under the pointer.
#include "canvas/picturebox.h"
#include "ui/ti.h"
#include "pointermotion.h"
#include "uitestsupport.h"

#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Every picture pixel in a colour of its own; none is the frame's black, and
// the pixels looked for are none of the window's greys either.
constexpr int Marker = 0x5a;
QRgb pixelColour(int x, int y) { return qRgb(x, y, Marker); }

QImage colourCodedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, pixelColour(x, y));
    }
    return picture;
}

} // namespace

class TestXvfbPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDevicePixelNamesItsPicturePixel_data();
    void everyDevicePixelNamesItsPicturePixel();
    void theFrameNamesNothing();

private:
    // Moves the real pointer to a device pixel of the screen and waits for
    // the motion to reach the canvas.
    bool moveTo(QPoint device);
    // The device pixels of the screen that show the picture pixel.
    QList<QPoint> devicePixelsOf(QPoint pixel) const;

    Display *m_display = nullptr;
    std::unique_ptr<Form1> m_window;
    MotionCounter m_motion;
    QImage m_screen;   // device pixels
    QLabel *m_label1 = nullptr;
};

void TestXvfbPointer::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "no X display");
    int event = 0, error = 0, major = 0, minor = 0;
    QVERIFY2(XTestQueryExtension(m_display, &event, &error, &major, &minor), "the X server has no XTest");
    const qreal ratio = qgetenv("QT_SCALE_FACTOR").toDouble();
    QVERIFY(ratio > 1);

    m_window = std::make_unique<Form1>();
    m_window->startUp(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->windowHandle()->devicePixelRatio(), ratio);
    PictureBox *box = m_window->canvasBox();
    box->canvas().setBitmap(colourCodedPicture(239, 103));
    box->installEventFilter(&m_motion);
    m_label1 = child<QLabel>(*m_window, "Label1");

    // Once the picture is painted.
    QScreen *screen = m_window->screen();
    QVERIFY(QTest::qWaitFor([&] {
        m_screen = screen->grabWindow(0).toImage();
        return !devicePixelsOf(QPoint(238, 102)).isEmpty();
    }, 5000));
    // A grab of the whole screen, pixel for pixel.
    const int x11Screen = DefaultScreen(m_display);
    QCOMPARE(m_screen.size(), QSize(DisplayWidth(m_display, x11Screen), DisplayHeight(m_display, x11Screen)));
}

void TestXvfbPointer::cleanupTestCase()
{
    m_window.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

bool TestXvfbPointer::moveTo(QPoint device)
{
    const int before = m_motion.moves;
    XTestFakeMotionEvent(m_display, -1, device.x(), device.y(), CurrentTime);
    XSync(m_display, False);
    return QTest::qWaitFor([&] { return m_motion.moves > before; }, 5000);
}

QList<QPoint> TestXvfbPointer::devicePixelsOf(QPoint pixel) const
{
    QList<QPoint> found;
    const QRgb colour = pixelColour(pixel.x(), pixel.y());
    for (int y = 0; y < m_screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_screen.constScanLine(y));
        for (int x = 0; x < m_screen.width(); ++x) {
            if ((line[x] | 0xff000000) == colour)
                found << QPoint(x, y);
        }
    }
    return found;
}

void TestXvfbPointer::everyDevicePixelNamesItsPicturePixel_data()
{
    QTest::addColumn<QPoint>("pixel");

    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("top right") << QPoint(238, 0);
    QTest::newRow("bottom left") << QPoint(0, 102);
    QTest::newRow("bottom right") << QPoint(238, 102);
    QTest::newRow("middle") << QPoint(119, 51);
    QTest::newRow("next to the middle") << QPoint(120, 52);
}

void TestXvfbPointer::everyDevicePixelNamesItsPicturePixel()
{
    QFETCH(QPoint, pixel);

    const QList<QPoint> devicePixels = devicePixelsOf(pixel);
    // A crisp block: at 1.5 a picture pixel is one or two device pixels wide.
    const qreal ratio = m_window->windowHandle()->devicePixelRatio();
    QRect block;
    for (const QPoint &p : devicePixels)
        block |= QRect(p, QSize(1, 1));
    QCOMPARE(qsizetype(block.width() * block.height()), devicePixels.size());
    for (int side : {block.width(), block.height()})
        QVERIFY2(side >= std::floor(ratio) && side <= std::ceil(ratio), qPrintable(QString::number(side)));

    // From somewhere else each time, so that every readout is a new one.
    const QPoint elsewhere(60, 30);
    const QPoint elsewhereOnScreen = devicePixelsOf(elsewhere).value(0, QPoint(-1, -1));
    for (const QPoint &device : devicePixels) {
        QVERIFY(moveTo(elsewhereOnScreen));
        QCOMPARE(m_label1->text(), readout(elsewhere));
        QVERIFY(moveTo(device));
        QVERIFY2(m_label1->text() == readout(pixel),
                 qPrintable(QStringLiteral("device pixel %1,%2 reads \"%3\"")
                                .arg(device.x()).arg(device.y()).arg(m_label1->text())));
    }
}

void TestXvfbPointer::theFrameNamesNothing()
{
    const QRgb black = qRgb(0, 0, 0);
    const QPoint topLeft = devicePixelsOf(QPoint(0, 0)).value(0);
    const QList<QPoint> bottomRight = devicePixelsOf(QPoint(238, 102));
    QVERIFY(!bottomRight.isEmpty());
    const QList<QPoint> frame{topLeft - QPoint(1, 0), topLeft - QPoint(0, 1),
                              bottomRight.last() + QPoint(1, 0), bottomRight.last() + QPoint(0, 1)};
    const QPoint elsewhere(60, 30);
    for (const QPoint &device : frame) {
        QCOMPARE(m_screen.pixel(device) | 0xff000000, black);
        QVERIFY(moveTo(devicePixelsOf(elsewhere).value(0)));
        QVERIFY(moveTo(device));
        QVERIFY2(m_label1->text() == readout(elsewhere),
                 qPrintable(QStringLiteral("frame device pixel %1,%2 reads \"%3\"")
                                .arg(device.x()).arg(device.y()).arg(m_label1->text())));
    }
}

QTEST_MAIN(TestXvfbPointer)
#include "tst_xvfb_pointer.moc"
