#include "canvas/picturebox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <vector>

namespace {

// Where the picture's pixels fall on the window's device pixels along one
// axis: a device pixel shows the picture pixel under its centre, the earlier
// one when that centre lies on the border of two. Painting and the pointer
// readout both ask it, so that the readout names the pixel that is shown.
struct DeviceGrid
{
    qreal ratio;
    int start;   // the picture's first pixel, in the window's logical pixels

    // The device position of picture pixel k's leading edge.
    qreal edge(int k) const { return (start + k) * ratio; }
    // The first device pixel that shows picture pixel k.
    int firstDevicePixel(int k) const { return int(std::floor(edge(k) - 0.5)) + 1; }
    // The picture pixel that device pixel d shows (outside 0..count-1 on the frame).
    int pictureAt(int d) const
    {
        const qreal centre = d + 0.5;
        int k = int(std::ceil(centre / ratio - start)) - 1;
        // Settled by the same comparison painting makes.
        while (edge(k + 1) < centre)
            ++k;
        while (edge(k) >= centre)
            --k;
        return k;
    }
    // For each device pixel from firstDevicePixel(0) on, the picture pixel shown.
    std::vector<int> pictureIndices(int count) const
    {
        std::vector<int> indices;
        for (int k = 0; k < count; ++k)
            indices.resize(firstDevicePixel(k + 1) - firstDevicePixel(0), k);
        return indices;
    }
};

// The grids of a widget's picture, which starts one pixel inside it, across and down.
std::pair<DeviceGrid, DeviceGrid> DeviceGrids(const QWidget &box)
{
    // The window's own ratio: the widget's is rounded to 1/65536, which at
    // 1.1 already lands on the wrong device pixel.
    const QWindow *native = box.window()->windowHandle();
    const qreal ratio = native ? native->devicePixelRatio() : box.devicePixelRatioF();
    const QPoint start = box.mapTo(box.window(), QPoint(1, 1));
    return {{ratio, start.x()}, {ratio, start.y()}};
}

} // namespace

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
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRegion(event->region());
    // Filled rather than stroked, so the frame stays one logical pixel
    // wide and closed at every scale; the raster covers the rest.
    painter.fillRect(rect(), Qt::black);
    // Transparent pixels show white: dropping the alpha leaves their colour.
    const QImage &raster = m_canvas.image();
    const QImage image = raster.hasAlphaChannel() ? raster.convertToFormat(QImage::Format_RGB32) : raster;
    const auto [across, down] = DeviceGrids(*this);
    if (across.ratio == 1.0 || image.isNull()) {
        painter.drawImage(QPoint(1, 1), image);
        return;
    }
    // A scaled screen: crisp blocks, each device pixel the picture pixel the
    // grid puts there, drawn one to one on the device.
    const std::vector<int> columns = across.pictureIndices(image.width());
    const std::vector<int> rows = down.pictureIndices(image.height());
    QImage shown(int(columns.size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(rows[y]));
        auto *to = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            to[x] = from[columns[x]];
    }
    shown.setDevicePixelRatio(across.ratio);
    const QPointF inWindow(across.firstDevicePixel(0) / across.ratio, down.firstDevicePixel(0) / down.ratio);
    painter.drawImage(inWindow - QPointF(mapTo(window(), QPoint())), shown);
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    // On a scaled screen a widget's own event position is rounded to whole
    // logical pixels, which can be the neighbouring picture pixel; the
    // window's position keeps the device pixel the pointer is on. Divided
    // by the ratio and multiplied back, that pixel can land a hair short.
    constexpr qreal Hair = 1e-6;
    const auto [across, down] = DeviceGrids(*this);
    const QPointF at = event->scenePosition();
    const QPoint p(across.pictureAt(int(std::floor(at.x() * across.ratio + Hair))),
                   down.pictureAt(int(std::floor(at.y() * down.ratio + Hair))));
    // The frame is not part of the picture: only inner pixels report.
    if (p.x() >= 0 && p.y() >= 0 && p.x() < m_canvas.innerWidth() && p.y() < m_canvas.innerHeight())
        emit pointerMoved(p);
    QWidget::mouseMoveEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
