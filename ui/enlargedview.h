#pragma once

#include <QImage>
#include <QMainWindow>
#include <QWidget>

class PictureCanvas;
class QLabel;
class QScrollArea;

// The canvas at a whole-number zoom, nearest neighbour: each calculator
// pixel a square of zoom x zoom device pixels, so that it stays crisp on a
// scaled screen too; from GridZoom on, a line of one device pixel between
// the pixels. It reports the calculator pixel under the pointer.
class ZoomedCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr int GridZoom = 8;
    // The grid's line, between pixels of any colour.
    static constexpr QRgb GridColour = 0xFF808080;

    ZoomedCanvas(const PictureCanvas &canvas, QWidget *parent);

    int zoom() const { return m_zoom; }
    void setZoom(int zoom);
    bool gridShown() const { return m_grid; }
    void setGridShown(bool shown);
    // Whether the grid is drawn now: asked for, at a zoom that has room.
    bool drawsGrid() const { return m_grid && m_zoom >= GridZoom; }
    // Where a point of this widget falls on the picture, in calculator
    // pixels (fractions within one), and back.
    QPointF pictureAt(QPointF point) const;
    QPointF pointOf(QPointF pixel) const;
    // Sized again for the window's ratio, once it has one of its own.
    void followCanvas();

signals:
    void pointerMoved(QPoint pixel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    qreal ratio() const;
    // The window's device pixel where the picture starts: the first whole
    // one at or after this widget's own corner.
    QPoint deviceOrigin() const;

    const PictureCanvas &m_canvas;
    int m_zoom = 1;
    bool m_grid = true;
};

// A window of its own beside the main window, resizable, showing the
// canvas enlarged and following every change of it, with a readout of
// the pointer in the main window's format. It opens at the largest zoom
// at which the whole picture fits beside the main window, as image
// viewers do it: Ctrl++ and Ctrl+- change the zoom, Ctrl+wheel about the
// pointer, Ctrl+0 fits the picture again, Ctrl+1 is one device pixel a
// calculator pixel; G shows or hides the pixel grid; Escape and Ctrl+W
// close it.
class EnlargedView : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int MaxZoom = 32;

    EnlargedView(const PictureCanvas &canvas, QWidget *parent);

    int zoom() const { return m_picture->zoom(); }
    void setZoom(int zoom);
    // The zoom changed, the calculator point under a point of the picture's
    // viewport kept where it is (as far as the picture reaches).
    void zoomAbout(int zoom, QPointF viewportPoint);
    // The largest zoom at which the picture fits the window as it is now.
    int fittingZoom() const;
    // Opens beside the window, on the side with the most room, at the
    // largest zoom at which the picture and the readout fit there: over
    // it only when no side has room for the picture at 1.
    void placeBeside(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showPointer(QPoint pixel);
    // The room the window needs around its picture: the readout, the frame.
    QSize chrome() const;
    int zoomFitting(QSize room) const;

    const PictureCanvas &m_canvas;
    QScrollArea *m_scroll = nullptr;
    ZoomedCanvas *m_picture = nullptr;
    QLabel *m_readout = nullptr;
    int m_wheel = 0;   // wheel movement not yet a whole step
};
