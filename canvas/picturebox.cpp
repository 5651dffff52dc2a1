#include "picturebox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_canvas, &PictureCanvas::resized, this, &PictureBox::followCanvasSize);
    connect(&m_canvas, &PictureCanvas::changed, this, qOverload<>(&QWidget::update));
    followCanvasSize();
}

void PictureBox::followCanvasSize()
{
    setFixedSize(m_canvas.outerWidth(), m_canvas.outerHeight());
    update();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Whole logical pixels, no smoothing: a scaled screen shows crisp blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRegion(event->region());
    // Filled rather than stroked, so the frame stays one logical pixel
    // wide and closed at every scale; the raster covers the rest.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPoint(1, 1), m_canvas.image());
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    // The frame is not part of the picture: only inner pixels report.
    const QPoint p = widgetPixelAt(event->scenePosition()) - QPoint(1, 1);
    if (p.x() >= 0 && p.y() >= 0 && p.x() < m_canvas.innerWidth() && p.y() < m_canvas.innerHeight())
        emit pointerMoved(p);
    QWidget::mouseMoveEvent(event);
}

QPoint PictureBox::widgetPixelAt(QPointF inWindow) const
{
    // On a scaled screen a widget's own event position is rounded to whole
    // logical pixels, which can be the neighbouring picture pixel; the
    // window's position keeps the device pixel the pointer is on.
    constexpr qreal Hair = 1e-6;
    const qreal ratio = devicePixelRatioF();
    const QPoint origin = mapTo(window(), QPoint());
    const auto along = [ratio](qreal at, int origin) {
        // Divided by the ratio and multiplied back, a whole device pixel
        // can land a hair short of itself.
        const qreal device = std::floor(at * ratio + Hair);
        // Painted there is the pixel under the device pixel's centre, or
        // the upper-left one when that centre lies on the border of two.
        return int(std::ceil((device + 0.5) / ratio - origin - Hair)) - 1;
    };
    return {along(inWindow.x(), origin.x()), along(inWindow.y(), origin.y())};
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
