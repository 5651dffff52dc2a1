#include "ui/enlargedview.h"

#include "canvas/picturecanvas.h"
#include "ui/windowlook.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

// A position divided by the ratio and multiplied back can land a hair short.
constexpr qreal Hair = 1e-6;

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
    QImage shown = image.copy(pixels).scaled(pixels.size() * m_zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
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
    : QWidget(parent, Qt::Window), m_canvas(canvas)
{
    setObjectName(QStringLiteral("EnlargedView"));

    m_picture = new ZoomedCanvas(canvas, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidget(m_picture);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setAccessibleDescription(tr("Pointer position"));
    m_readout->setFont(SansFont(SmallFontPixels));
    m_readout->setMinimumWidth(m_readout->fontMetrics().horizontalAdvance(PointerText({888, 888})));
    connect(m_picture, &ZoomedCanvas::pointerMoved, this, &EnlargedView::showPointer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_readout);

    const auto zoomAction = [this](const QList<QKeySequence> &keys, int step) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [this, step] { setZoom(zoom() + step); });
        addAction(action);
    };
    // Ctrl+= too: on most keyboards "+" is a shifted "=".
    zoomAction({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, 1);
    zoomAction({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, -1);
    setZoom(1);
}

void EnlargedView::setZoom(int zoom)
{
    m_picture->setZoom(zoom);
    setWindowTitle(tr("Enlarged view (x%1)").arg(m_picture->zoom()));
}

void EnlargedView::fitToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const qreal r = screen->devicePixelRatio();
    // Room for the window's frame and title, which are not known before it is shown.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16;
    const QSize free = screen->availableGeometry().size() - QSize(frame, frame + m_readout->sizeHint().height());
    const int width = qMax(1, m_canvas.innerWidth());
    const int height = qMax(1, m_canvas.innerHeight());
    const int fits = int(std::floor(qMin(free.width() * r / width, free.height() * r / height)));
    setZoom(qBound(1, fits, MaxZoom));
    resize(m_picture->size() + QSize(0, m_readout->sizeHint().height() + 4));
}

void EnlargedView::showPointer(QPoint pixel)
{
    m_readout->setText(PointerText(pixel));
}
