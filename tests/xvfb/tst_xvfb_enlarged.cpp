// The enlarged view on a real X server, at scale 1 and on scaled screens
// (QT_SCALE_FACTOR in the test's environment): opened with Ctrl+E and zoomed
// with Ctrl+- as the server delivers the keys, its screenshot at zoom 4
// holds each canvas pixel as a crisp square of 4 x 4 device pixels, it
// follows a change of the canvas, and its readout names the canvas pixel
// shown under the pointer at every device pixel of it.
#include "canvas/picturebox.h"
#include "ui/enlargedview.h"
#include "ui/ti.h"
#include "pointermotion.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int Marker = 0x5a;
constexpr QSize PictureSize(60, 30);
constexpr int Zoom = 4;

QRgb pixelColour(int x, int y) { return qRgb(x * 4, y * 8, Marker); }

QImage colourCodedPicture()
{
    QImage picture(PictureSize, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, pixelColour(x, y));
    return picture;
}

} // namespace

class TestXvfbEnlarged : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenshotHoldsTheCanvas();
    void readoutNamesThePixelShown_data();
    void readoutNamesThePixelShown();
    void followsTheCanvas();

private:
    bool moveTo(QPoint device, QWidget *receiver);
    // The keyboard to the window, as a window manager gives it on a click.
    bool focus(QWidget *window);
    void pressCtrl(KeySym key, bool shift = false);
    // Where the view shows the picture's top-left pixel, in device pixels
    // of the screen; (-1, -1) when it is not on the screen.
    QPoint grabAndFindOrigin();
    // Why the screen does not show the canvas at Zoom; empty when it does.
    QString screenMismatch();

    Display *m_display = nullptr;
    std::unique_ptr<Form1> m_window;
    EnlargedView *m_view = nullptr;
    MotionCounter m_motion;
    QImage m_screen;
    qreal m_ratio = 1;
};

void TestXvfbEnlarged::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "no X display");
    int event = 0, error = 0, major = 0, minor = 0;
    QVERIFY2(XTestQueryExtension(m_display, &event, &error, &major, &minor), "the X server has no XTest");

    m_window = std::make_unique<Form1>();
    m_window->startUp(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_ratio = m_window->windowHandle()->devicePixelRatio();
    PictureCanvas &canvas = m_window->canvasBox()->canvas();
    canvas.setBitmap(colourCodedPicture());
    QCOMPARE(QSize(canvas.innerWidth(), canvas.innerHeight()), PictureSize);

    // Ctrl+E from the keyboard, over the main window.
    const QPoint overCanvas = m_window->canvasBox()->mapToGlobal(QPoint(5, 5)) * m_ratio;
    QVERIFY(moveTo(overCanvas, m_window->canvasBox()));
    QVERIFY(focus(m_window.get()));
    pressCtrl(XK_e);
    QVERIFY(QTest::qWaitFor([&] { return (m_view = m_window->findChild<EnlargedView *>()) && m_view->isVisible(); }, 5000));
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The largest zoom that fits the screen, far above 4 for so small a picture.
    QVERIFY2(m_view->zoom() > Zoom, qPrintable(QString::number(m_view->zoom())));
    auto *picture = m_view->findChild<QWidget *>(QStringLiteral("zoomedPicture"));
    QVERIFY(picture);
    picture->installEventFilter(&m_motion);
    // Ctrl+- over the view until it shows 4.
    QVERIFY(focus(m_view));
    while (m_view->zoom() > Zoom) {
        const int before = m_view->zoom();
        QVERIFY(moveTo(picture->mapToGlobal(QPoint(1, 1)) * m_ratio, picture));
        pressCtrl(XK_minus);
        QVERIFY(QTest::qWaitFor([&] { return m_view->zoom() == before - 1; }, 5000));
        QCOMPARE(m_view->windowTitle(), QStringLiteral("Enlarged view (x%1)").arg(m_view->zoom()));
    }
    // Ctrl++ as a keyboard with "+" over "=" types it, and back with Ctrl+-.
    pressCtrl(XK_equal, true);
    QVERIFY(QTest::qWaitFor([&] { return m_view->zoom() == Zoom + 1; }, 5000));
    pressCtrl(XK_minus);
    QVERIFY(QTest::qWaitFor([&] { return m_view->zoom() == Zoom; }, 5000));
    // Once the last zoom is painted.
    QString mismatch;
    QVERIFY2(QTest::qWaitFor([&] { return (mismatch = screenMismatch()).isEmpty(); }, 5000), qPrintable(mismatch));
}

void TestXvfbEnlarged::cleanupTestCase()
{
    m_window.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

bool TestXvfbEnlarged::moveTo(QPoint device, QWidget *receiver)
{
    receiver->installEventFilter(&m_motion);
    // The server reports no motion to where the pointer already is: from
    // there it goes a pixel aside first.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (QPoint(rootX, rootY) == device) {
        const int aside = m_motion.moves;
        XTestFakeMotionEvent(m_display, -1, device.x() + 1, device.y(), CurrentTime);
        XSync(m_display, False);
        if (!QTest::qWaitFor([&] { return m_motion.moves > aside; }, 5000))
            return false;
    }
    const int before = m_motion.moves;
    XTestFakeMotionEvent(m_display, -1, device.x(), device.y(), CurrentTime);
    XSync(m_display, False);
    return QTest::qWaitFor([&] { return m_motion.moves > before; }, 5000);
}

bool TestXvfbEnlarged::focus(QWidget *window)
{
    XSetInputFocus(m_display, Window(window->winId()), RevertToParent, CurrentTime);
    XSync(m_display, False);
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 5000);
}

void TestXvfbEnlarged::pressCtrl(KeySym key, bool shift)
{
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(m_display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftKey, False, CurrentTime);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
}

QPoint TestXvfbEnlarged::grabAndFindOrigin()
{
    m_screen = m_window->screen()->grabWindow(0).toImage();
    const QRgb first = pixelColour(0, 0);
    for (int y = 0; y < m_screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_screen.constScanLine(y));
        for (int x = 0; x < m_screen.width(); ++x) {
            // The main window's canvas shows the pixel as one logical pixel;
            // the view's square is the one of Zoom device pixels across.
            const auto is = [&](int at) { return at >= 0 && at < m_screen.width() && (line[at] | 0xff000000) == first; };
            if (is(x) && !is(x - 1) && is(x + Zoom - 1) && !is(x + Zoom))
                return {x, y};
        }
    }
    return {-1, -1};
}

QString TestXvfbEnlarged::screenMismatch()
{
    const QPoint origin = grabAndFindOrigin();
    if (origin == QPoint(-1, -1))
        return QStringLiteral("no square of %1 device pixels of the top-left pixel on the screen").arg(Zoom);
    const QImage canvas = m_window->canvasBox()->canvas().image().convertToFormat(QImage::Format_RGB32);
    const QRect shown(origin, PictureSize * Zoom);
    if (!m_screen.rect().contains(shown))
        return QStringLiteral("the view is not all on the screen");
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb want = canvas.pixel(x / Zoom, y / Zoom) | 0xff000000;
            const QRgb got = m_screen.pixel(origin + QPoint(x, y)) | 0xff000000;
            if (got != want)
                return QStringLiteral("device pixel %1,%2 of the view is %3, canvas pixel %4,%5 is %6")
                    .arg(x).arg(y).arg(got, 8, 16).arg(x / Zoom).arg(y / Zoom).arg(want, 8, 16);
        }
    }
    // Nothing of the picture beyond its squares.
    for (const QPoint &beyond : {shown.topRight() + QPoint(1, 0), shown.bottomLeft() + QPoint(0, 1)}) {
        const QRgb colour = m_screen.pixel(beyond) | 0xff000000;
        if ((colour & 0xff) == Marker)
            return QStringLiteral("device pixel %1,%2 beyond the picture shows it").arg(beyond.x()).arg(beyond.y());
    }
    return {};
}

void TestXvfbEnlarged::screenshotHoldsTheCanvas()
{
    const QString mismatch = screenMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestXvfbEnlarged::readoutNamesThePixelShown_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("bottom right") << QPoint(59, 29);
    QTest::newRow("middle") << QPoint(30, 15);
    QTest::newRow("next to the middle") << QPoint(31, 16);
}

void TestXvfbEnlarged::readoutNamesThePixelShown()
{
    QFETCH(QPoint, pixel);
    const QPoint origin = grabAndFindOrigin();
    QVERIFY(origin != QPoint(-1, -1));
    auto *picture = m_view->findChild<QWidget *>(QStringLiteral("zoomedPicture"));
    const auto *label = m_view->findChild<QLabel *>(QStringLiteral("readout"));
    QVERIFY(picture && label);
    const QPoint elsewhere(10, 5);
    for (int dy = 0; dy < Zoom; ++dy) {
        for (int dx = 0; dx < Zoom; ++dx) {
            QVERIFY(moveTo(origin + elsewhere * Zoom, picture));
            QCOMPARE(label->text(), readout(elsewhere));
            const QPoint device = origin + pixel * Zoom + QPoint(dx, dy);
            QVERIFY(moveTo(device, picture));
            QVERIFY2(label->text() == readout(pixel),
                     qPrintable(QStringLiteral("device pixel %1,%2 reads \"%3\"")
                                    .arg(device.x()).arg(device.y()).arg(label->text())));
        }
    }
}

void TestXvfbEnlarged::followsTheCanvas()
{
    m_window->canvasBox()->canvas().plotBlack(7, 3);
    QPoint origin;
    QVERIFY(QTest::qWaitFor([&] {
        origin = grabAndFindOrigin();
        return origin != QPoint(-1, -1)
               && (m_screen.pixel(origin + QPoint(7, 3) * Zoom + QPoint(Zoom - 1, Zoom - 1)) | 0xff000000) == qRgb(0, 0, 0);
    }, 5000));
    for (int dy = 0; dy < Zoom; ++dy)
        for (int dx = 0; dx < Zoom; ++dx)
            QCOMPARE(m_screen.pixel(origin + QPoint(7, 3) * Zoom + QPoint(dx, dy)) | 0xff000000, qRgb(0, 0, 0));
}

QTEST_MAIN(TestXvfbEnlarged)
#include "tst_xvfb_enlarged.moc"
