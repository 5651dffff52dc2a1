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
    // Floored, not rounded: on a scaled screen the pointer can be part way
    // through a picture pixel.
    const QPointF at = event->position();
    const QPoint p(int(std::floor(at.x())) - 1, int(std::floor(at.y())) - 1);
    if (p.x() >= 0 && p.y() >= 0 && p.x() < m_canvas.innerWidth() && p.y() < m_canvas.innerHeight())
        emit pointerMoved(p);
    QWidget::mouseMoveEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
