// The enlarged view on a real X server, at scale 1 and on scaled screens
// (QT_SCALE_FACTOR in the test's environment): opened with Ctrl+E beside
// the main window and zoomed with Ctrl+- as the server delivers the keys,
// the first pointer move over it brings no scroll bars, its screenshot at
// zoom 4 holds each canvas pixel as a crisp square of 4 x 4 device pixels,
// it follows a change of the canvas, and its readout names the canvas
// pixel shown under the pointer at every device pixel of it. Ctrl+wheel
// zooms about the pointer, Ctrl+0 and Ctrl+1 give the zoom that fits and
// 1:1, G toggles the grid shown from zoom 8, Escape and Ctrl+W close it.
#include "canvas/picturebox.h"
#include "ui/enlargedview.h"
#include "ui/ti.h"
#include "pointermotion.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <QtMath>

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
    void zoomKeys();
    void gridFromZoom8();
    void ctrlWheelZoomsAboutThePointer();
    void escapeAndCtrlWClose_data();
    void escapeAndCtrlWClose();

private:
    bool moveTo(QPoint device, QWidget *receiver);
    // The zoom changed and the window settled at its ratio, as a loaded
    // machine may deliver them one after the other.
    bool settledAt(int zoom);
    // Ctrl and one notch of the wheel, up or down, where the pointer is.
    void ctrlWheel(bool up);
    // The pixel the readout names once the pointer comes to the device point.
    QString readoutAt(QPoint device);
    // The keyboard to the window, as a window manager gives it on a click.
    bool focus(QWidget *window);
    void pressCtrl(KeySym key, bool shift = false);
    void press(KeySym key);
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
    QVERIFY(settledAt(m_view->zoom()));
    // Beside the main window, not over it, and all on the screen.
    QVERIFY2(!m_view->frameGeometry().intersects(m_window->frameGeometry()),
             qPrintable(QStringLiteral("view %1,%2 %3 x %4").arg(m_view->x()).arg(m_view->y())
                            .arg(m_view->width()).arg(m_view->height())));
    QVERIFY(m_view->screen()->availableGeometry().contains(m_view->frameGeometry()));
    // The largest zoom that fits there, above 4 for so small a picture.
    QVERIFY2(m_view->zoom() > Zoom, qPrintable(QString::number(m_view->zoom())));
    auto *picture = m_view->findChild<QWidget *>(QStringLiteral("zoomedPicture"));
    QVERIFY(picture);
    picture->installEventFilter(&m_motion);
    auto *scroll = m_view->findChild<QScrollArea *>(QStringLiteral("scroll"));
    QVERIFY(scroll);
    const auto scrollBars = [scroll] {
        return scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible();
    };
    QVERIFY(!scrollBars());
    const QSize viewport = scroll->viewport()->size();
    // The first move names a pixel in the readout, whose room was kept:
    // the picture keeps all of its own.
    QVERIFY(focus(m_view));
    QVERIFY(moveTo(picture->mapToGlobal(QPoint(1, 1)) * m_ratio, picture));
    QVERIFY(QTest::qWaitFor([&] { return !m_view->findChild<QLabel *>(QStringLiteral("readout"))->text().isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    QVERIFY2(!scrollBars(), "scroll bars came with the readout's text");
    QCOMPARE(scroll->viewport()->size(), viewport);
    // Ctrl+- over the view until it shows 4.
    while (m_view->zoom() > Zoom) {
        const int before = m_view->zoom();
        QVERIFY(moveTo(picture->mapToGlobal(QPoint(1, 1)) * m_ratio, picture));
        pressCtrl(XK_minus);
        QVERIFY(settledAt(before - 1));
        QCOMPARE(m_view->windowTitle(), QStringLiteral("Enlarged view (x%1)").arg(m_view->zoom()));
    }
    // Ctrl++ as a keyboard with "+" over "=" types it, and back with Ctrl+-.
    pressCtrl(XK_equal, true);
    QVERIFY(settledAt(Zoom + 1));
    pressCtrl(XK_minus);
    QVERIFY(settledAt(Zoom));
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

bool TestXvfbEnlarged::settledAt(int zoom)
{
    return QTest::qWaitFor([&] {
        const QWindow *native = m_view->windowHandle();
        return m_view->zoom() == zoom && native && native->isExposed() && native->devicePixelRatio() == m_ratio;
    }, 5000);
}

void TestXvfbEnlarged::press(KeySym key)
{
    const KeyCode code = XKeysymToKeycode(m_display, key);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

void TestXvfbEnlarged::ctrlWheel(bool up)
{
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    // Buttons 4 and 5 are the wheel's notches up and down.
    const unsigned button = up ? 4 : 5;
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
}

QString TestXvfbEnlarged::readoutAt(QPoint device)
{
    auto *picture = m_view->findChild<QWidget *>(QStringLiteral("zoomedPicture"));
    const auto *label = m_view->findChild<QLabel *>(QStringLiteral("readout"));
    return moveTo(device, picture) ? label->text() : QStringLiteral("(no motion)");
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

void TestXvfbEnlarged::zoomKeys()
{
    QVERIFY(focus(m_view));
    pressCtrl(XK_1);
    QVERIFY(settledAt(1));
    // The zoom that fits: the picture whole without scroll bars, and one
    // more would not be.
    pressCtrl(XK_0);
    QVERIFY(QTest::qWaitFor([&] { return m_view->zoom() > 1; }, 5000));
    QVERIFY(settledAt(m_view->zoom()));
    const int fits = m_view->zoom();
    auto *scroll = m_view->findChild<QScrollArea *>(QStringLiteral("scroll"));
    QCoreApplication::processEvents();
    QVERIFY(!scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible());
    pressCtrl(XK_equal, true);
    QVERIFY(settledAt(fits + 1));
    QVERIFY(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible(); }, 5000));
    m_view->setZoom(Zoom);
    QVERIFY(settledAt(Zoom));
}

void TestXvfbEnlarged::gridFromZoom8()
{
    const int zoom = ZoomedCanvas::GridZoom;
    const QImage canvas = m_window->canvasBox()->canvas().image().convertToFormat(QImage::Format_RGB32);
    // The square of pixel 1,1 on the screen: its first device row and
    // column the grid's where it is drawn, the rest the pixel's colour.
    const auto squares = [&](bool grid) {
        m_screen = m_window->screen()->grabWindow(0).toImage();
        auto *picture = m_view->findChild<QWidget *>(QStringLiteral("zoomedPicture"));
        const QPoint near = picture->mapToGlobal(QPoint(0, 0)) * m_ratio;
        for (int y = near.y(); y < near.y() + 3 * zoom; ++y)
            for (int x = near.x(); x < near.x() + 3 * zoom; ++x) {
                bool whole = true;
                for (int dy = 0; dy < zoom && whole; ++dy)
                    for (int dx = 0; dx < zoom && whole; ++dx) {
                        const bool line = grid && (dx == 0 || dy == 0);
                        const QRgb want = line ? ZoomedCanvas::GridColour : canvas.pixel(1, 1) | 0xff000000;
                        whole = (m_screen.pixel(x + dx, y + dy) | 0xff000000) == want;
                    }
                // And the pixel's neighbours beside and below, likewise.
                if (whole && (m_screen.pixel(x + zoom + 1, y + 1) | 0xff000000) == (canvas.pixel(2, 1) | 0xff000000)
                    && (m_screen.pixel(x + 1, y + zoom + 1) | 0xff000000) == (canvas.pixel(1, 2) | 0xff000000)
                    && (!grid || (m_screen.pixel(x + zoom, y + 1) | 0xff000000) == ZoomedCanvas::GridColour))
                    return true;
            }
        return false;
    };
    QVERIFY(focus(m_view));
    m_view->setZoom(zoom - 1);
    QVERIFY(settledAt(zoom - 1));
    pressCtrl(XK_equal, true);
    QVERIFY(settledAt(zoom));
    QVERIFY2(QTest::qWaitFor([&] { return squares(true); }, 5000), "no grid at zoom 8");
    press(XK_g);
    QVERIFY2(QTest::qWaitFor([&] { return squares(false); }, 5000), "G left the grid");
    // On again, it is drawn only from 8.
    press(XK_g);
    QVERIFY2(QTest::qWaitFor([&] { return squares(true); }, 5000), "a second G brought no grid");
    pressCtrl(XK_minus);
    QVERIFY(settledAt(zoom - 1));
    QVERIFY(m_view->findChild<ZoomedCanvas *>()->gridShown());
    m_view->setZoom(Zoom);
    QVERIFY(settledAt(Zoom));
    QString mismatch;
    QVERIFY2(QTest::qWaitFor([&] { return (mismatch = screenMismatch()).isEmpty(); }, 5000), qPrintable(mismatch));
}

void TestXvfbEnlarged::ctrlWheelZoomsAboutThePointer()
{
    // A view smaller than the picture, so that it scrolls.
    auto *scroll = m_view->findChild<QScrollArea *>(QStringLiteral("scroll"));
    const QSize before = m_view->size();
    m_view->resize(qCeil(PictureSize.width() * Zoom / m_ratio / 2), m_view->height() - scroll->height()
                                                                        + qCeil(PictureSize.height() * Zoom / m_ratio / 2));
    QVERIFY(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->maximum() > 0; }, 5000));
    QVERIFY(focus(m_view));
    // The pointer over the middle of a pixel in the middle of the view.
    auto *picture = m_view->findChild<ZoomedCanvas *>();
    const QPoint middle = scroll->viewport()->mapToGlobal(scroll->viewport()->rect().center()) * m_ratio;
    const QString named = readoutAt(middle);
    const QStringList parts = named.split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(parts.size() == 6, qPrintable(named));
    const QPointF pixel(parts.at(2).toInt() + 0.5, parts.at(5).toInt() + 0.5);
    const QPoint centre = (picture->mapToGlobal(picture->pointOf(pixel)) * m_ratio).toPoint();
    const QString shown = readoutAt(centre);
    QCOMPARE(shown, named);
    for (const int step : {1, 1, 1, -1}) {
        const int zoom = m_view->zoom();
        ctrlWheel(step > 0);
        QVERIFY(settledAt(zoom + step));
        QCOMPARE(readoutAt(centre), shown);
    }
    // Without Ctrl the wheel scrolls, as everywhere.
    const int scrolled = scroll->verticalScrollBar()->value();
    const int zoom = m_view->zoom();
    XTestFakeButtonEvent(m_display, scrolled > 0 ? 4 : 5, True, CurrentTime);
    XTestFakeButtonEvent(m_display, scrolled > 0 ? 4 : 5, False, CurrentTime);
    XSync(m_display, False);
    QVERIFY(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->value() != scrolled; }, 5000));
    QCOMPARE(m_view->zoom(), zoom);
    m_view->resize(before);
    m_view->setZoom(Zoom);
    QVERIFY(settledAt(Zoom));
    QVERIFY(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->maximum() == 0; }, 5000));
}

void TestXvfbEnlarged::escapeAndCtrlWClose_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << false << int(XK_Escape);
    QTest::newRow("Ctrl+W") << true << int(XK_w);
}

void TestXvfbEnlarged::escapeAndCtrlWClose()
{
    QFETCH(bool, control);
    QFETCH(int, key);
    if (!m_view->isVisible()) {
        QVERIFY(focus(m_window.get()));
        pressCtrl(XK_e);
        QVERIFY(QTest::qWaitFor([&] { return m_view->isVisible(); }, 5000));
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    QVERIFY(focus(m_view));
    if (control)
        pressCtrl(KeySym(key));
    else
        press(KeySym(key));
    QVERIFY(QTest::qWaitFor([&] { return !m_view->isVisible(); }, 5000));
    // Opened again, beside the main window once more.
    QVERIFY(focus(m_window.get()));
    pressCtrl(XK_e);
    QVERIFY(QTest::qWaitFor([&] { return m_view->isVisible(); }, 5000));
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QVERIFY(!m_view->frameGeometry().intersects(m_window->frameGeometry()));
}

QTEST_MAIN(TestXvfbEnlarged)
#include "tst_xvfb_enlarged.moc"
