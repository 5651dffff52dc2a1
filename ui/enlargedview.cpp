#include "ui/enlargedview.h"

#include "canvas/picturecanvas.h"
#include "ui/readout.h"
#include "ui/windowlook.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

// A position divided by the ratio and multiplied back can land a hair short.
constexpr qreal Hair = 1e-6;
// The readout's room under the picture.
constexpr int Spacing = 2;
constexpr int BottomMargin = 2;
// One step of a wheel's usual notch.
constexpr int WheelStep = 120;

} // namespace

ZoomedCanvas::ZoomedCanvas(const PictureCanvas &canvas, QWidget *parent)
    : QWidget(parent), m_canvas(canvas)
{
    setObjectName(QStringLiteral("zoomedPicture"));
    setAccessibleName(tr("Enlarged picture"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    connect(&canvas, &PictureCanvas::resized, this, &ZoomedCanvas::followCanvas);
    connect(&canvas, &PictureCanvas::changed, this, qOverload<>(&QWidget::update));
    followCanvas();
}

void ZoomedCanvas::setZoom(int zoom)
{
    m_zoom = qBound(1, zoom, EnlargedView::MaxZoom);
    followCanvas();
}

void ZoomedCanvas::setGridShown(bool shown)
{
    m_grid = shown;
    update();
}

qreal ZoomedCanvas::ratio() const
{
    // The window's own ratio: a widget's is rounded to 1/65536.
    const QWindow *native = window()->windowHandle();
    return native ? native->devicePixelRatio() : devicePixelRatioF();
}

void ZoomedCanvas::followCanvas()
{
    // A device pixel more than the picture, for the origin's rounding up.
    const qreal r = ratio();
    setFixedSize(int(std::ceil((m_canvas.innerWidth() * m_zoom + 1) / r)),
                 int(std::ceil((m_canvas.innerHeight() * m_zoom + 1) / r)));
    update();
}

QPoint ZoomedCanvas::deviceOrigin() const
{
    const qreal r = ratio();
    const QPoint corner = mapTo(window(), QPoint(0, 0));
    return {int(std::ceil(corner.x() * r - Hair)), int(std::ceil(corner.y() * r - Hair))};
}

QPointF ZoomedCanvas::pictureAt(QPointF point) const
{
    const qreal r = ratio();
    const QPointF origin = QPointF(deviceOrigin()) - QPointF(mapTo(window(), QPoint(0, 0))) * r;
    return (point * r - origin) / m_zoom;
}

QPointF ZoomedCanvas::pointOf(QPointF pixel) const
{
    const qreal r = ratio();
    const QPointF origin = QPointF(deviceOrigin()) - QPointF(mapTo(window(), QPoint(0, 0))) * r;
    return (pixel * m_zoom + origin) / r;
}

void ZoomedCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QImage &image = m_canvas.image();
    if (image.isNull())
        return;
    // Only the calculator pixels the exposed area shows are enlarged: the
    // whole picture at a large zoom would take hundreds of megabytes.
    const qreal r = ratio();
    const QPoint corner = mapTo(window(), QPoint(0, 0));
    const QPoint origin = deviceOrigin();
    const QRect exposed = event->rect().translated(corner);
    const QRect device(QPoint(int(std::floor(exposed.left() * r)), int(std::floor(exposed.top() * r))),
                       QPoint(int(std::ceil((exposed.right() + 1) * r)), int(std::ceil((exposed.bottom() + 1) * r))));
    const QRect pixels = QRect(QPoint((device.left() - origin.x()) / m_zoom, (device.top() - origin.y()) / m_zoom),
                               QPoint((device.right() - origin.x()) / m_zoom, (device.bottom() - origin.y()) / m_zoom))
                             .intersected(image.rect());
    if (pixels.isEmpty())
        return;
    // Transparent pixels show white: dropping the alpha leaves their colour.
    QImage part = image.copy(pixels);
    if (part.hasAlphaChannel())
        part = part.convertToFormat(QImage::Format_RGB32);
    QImage shown = part.scaled(pixels.size() * m_zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (drawsGrid() && shown.format() == QImage::Format_RGB32) {
        // The first device row and column of every pixel's square.
        for (int y = 0; y < shown.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
            if (y % m_zoom == 0) {
                std::fill(line, line + shown.width(), GridColour);
                continue;
            }
            for (int x = 0; x < shown.width(); x += m_zoom)
                line[x] = GridColour;
        }
    }
    shown.setDevicePixelRatio(r);
    const QPointF at = QPointF(origin + pixels.topLeft() * m_zoom) / r - QPointF(corner);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(at, shown);
}

void ZoomedCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // The window's position keeps the device pixel the pointer is on; the
    // widget's own is rounded to whole logical pixels.
    const qreal r = ratio();
    const QPointF at = event->scenePosition();
    const QPoint origin = deviceOrigin();
    const int dx = int(std::floor(at.x() * r + Hair)) - origin.x();
    const int dy = int(std::floor(at.y() * r + Hair)) - origin.y();
    if (dx >= 0 && dy >= 0) {
        const QPoint pixel(dx / m_zoom, dy / m_zoom);
        if (pixel.x() < m_canvas.innerWidth() && pixel.y() < m_canvas.innerHeight())
            emit pointerMoved(pixel);
    }
    QWidget::mouseMoveEvent(event);
}

EnlargedView::EnlargedView(const PictureCanvas &canvas, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_canvas(canvas)
{
    setObjectName(QStringLiteral("EnlargedView"));

    m_picture = new ZoomedCanvas(canvas, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidget(m_picture);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->viewport()->installEventFilter(this);
    m_picture->installEventFilter(this);

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setFont(SansFont(SmallFontPixels));
    MakeReadout(m_readout, tr("Pointer position"));
    // Its room is kept while it is empty: the first text would otherwise
    // take two rows from the picture.
    m_readout->setText(PointerText({888, 888}));
    m_readout->setFixedHeight(m_readout->sizeHint().height());
    m_readout->setMinimumWidth(m_readout->sizeHint().width());
    ShowReadout(m_readout, QString());
    connect(m_picture, &ZoomedCanvas::pointerMoved, this, &EnlargedView::showPointer);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, BottomMargin);
    layout->setSpacing(Spacing);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_readout);
    setCentralWidget(client);

    const auto shortcut = [this](const QList<QKeySequence> &keys, auto slot) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    // Ctrl+= too: on most keyboards "+" is a shifted "=".
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
             [this] { setZoom(zoom() + 1); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { setZoom(zoom() - 1); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { setZoom(fittingZoom()); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { setZoom(1); });
    shortcut({QKeySequence(Qt::Key_G)}, [this] { m_picture->setGridShown(!m_picture->gridShown()); });
    shortcut({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { close(); });
    setZoom(1);
}

void EnlargedView::setZoom(int zoom)
{
    m_picture->setZoom(zoom);
    setWindowTitle(tr("Enlarged view (x%1)").arg(m_picture->zoom()));
}

void EnlargedView::zoomAbout(int zoom, QPointF viewportPoint)
{
    const QPointF pixel = m_picture->pictureAt(viewportPoint - QPointF(m_picture->pos()));
    setZoom(zoom);
    // Scrolled so that the pixel is under the point again; a picture
    // smaller than the view stays in its middle.
    const QPointF offset = m_picture->pointOf(pixel) - viewportPoint;
    m_scroll->horizontalScrollBar()->setValue(qRound(offset.x()));
    m_scroll->verticalScrollBar()->setValue(qRound(offset.y()));
}

bool EnlargedView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && (watched == m_picture || watched == m_scroll->viewport())) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            m_wheel += wheel->angleDelta().y();
            const int steps = m_wheel / WheelStep;
            m_wheel -= steps * WheelStep;
            if (steps != 0) {
                const QPointF point = static_cast<QWidget *>(watched)->mapTo(m_scroll->viewport(), wheel->position());
                zoomAbout(zoom() + steps, point);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool EnlargedView::event(QEvent *event)
{
    // The window's ratio is its screen's only once it has one.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
        m_picture->followCanvas();
    return QMainWindow::event(event);
}

QSize EnlargedView::chrome() const
{
    return {0, Spacing + m_readout->height() + BottomMargin};
}

int EnlargedView::zoomFitting(QSize room) const
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const qreal r = windowHandle() ? windowHandle()->devicePixelRatio() : screen->devicePixelRatio();
    const int width = qMax(1, m_canvas.innerWidth());
    const int height = qMax(1, m_canvas.innerHeight());
    // The device pixel past the picture, as the zoomed canvas has it.
    const int fits = int(std::floor(qMin((room.width() * r - 1) / width, (room.height() * r - 1) / height)));
    return qBound(0, fits, MaxZoom);
}

int EnlargedView::fittingZoom() const
{
    return qMax(1, zoomFitting(m_scroll->size()));
}

void EnlargedView::placeBeside(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen->availableGeometry();
    const QRect main = window->frameGeometry();
    // The frame this window will get, as the other has it.
    const QSize decoration = main.size() - window->size();
    const QSize around = chrome() + decoration;
    struct Side
    {
        QRect room;
        int zoom;
    };
    const QRect sides[] = {
        QRect(QPoint(main.right() + 1, free.top()), free.bottomRight()),
        QRect(QPoint(free.left(), main.bottom() + 1), free.bottomRight()),
        QRect(free.topLeft(), QPoint(main.left() - 1, free.bottom())),
        QRect(free.topLeft(), QPoint(free.right(), main.top() - 1)),
    };
    Side best{free, 0};
    for (const QRect &room : sides) {
        const int zoom = room.isValid() ? zoomFitting(room.size() - around) : 0;
        if (zoom > best.zoom)
            best = {room, zoom};
    }
    const bool beside = best.zoom > 0;
    setZoom(beside ? best.zoom : qMax(1, zoomFitting(free.size() - around)));
    resize(m_picture->size() + chrome());
    // Level with the main window beside it, its left edge with it below
    // or above, and all on the screen.
    const QSize outer = size() + decoration;
    const QRect room = beside ? best.room : free;
    QPoint at(room.left(), room.top());
    if (room.right() < main.left())
        at.setX(room.right() + 1 - outer.width());
    if (room.bottom() < main.top())
        at.setY(room.bottom() + 1 - outer.height());
    if (room.height() == free.height())
        at.setY(main.top());
    if (room.width() == free.width())
        at.setX(main.left());
    at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - outer.width())));
    at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - outer.height())));
    move(at);
}

void EnlargedView::showPointer(QPoint pixel)
{
    ShowReadout(m_readout, PointerText(pixel));
}
