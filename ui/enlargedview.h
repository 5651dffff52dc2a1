#pragma once

#include <QImage>
#include <QWidget>

class PictureCanvas;
class QLabel;
class QScrollArea;

// The canvas at a whole-number zoom, nearest neighbour: each calculator
// pixel a square of zoom x zoom device pixels, so that it stays crisp on a
// scaled screen too. It reports the calculator pixel under the pointer.
class ZoomedCanvas : public QWidget
{
    Q_OBJECT

public:
    ZoomedCanvas(const PictureCanvas &canvas, QWidget *parent);

    int zoom() const { return m_zoom; }
    void setZoom(int zoom);

signals:
    void pointerMoved(QPoint pixel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void followCanvas();
    qreal ratio() const;
    // The window's device pixel where the picture starts: the first whole
    // one at or after this widget's own corner.
    QPoint deviceOrigin() const;

    const PictureCanvas &m_canvas;
    int m_zoom = 1;
};

// A window of its own beside the main window, resizable, showing the
// canvas enlarged and following every change of it, with a readout of
// the pointer in the main window's format. It opens at the largest zoom
// at which the whole picture fits on the screen; Ctrl++ and Ctrl+-
// change it.
class EnlargedView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxZoom = 32;

    EnlargedView(const PictureCanvas &canvas, QWidget *parent);

    int zoom() const { return m_picture->zoom(); }
    void setZoom(int zoom);
    // The largest zoom at which the picture and the readout fit on the
    // window's screen, and the window sized to show them.
    void fitToScreen();

private:
    void showPointer(QPoint pixel);

    const PictureCanvas &m_canvas;
    QScrollArea *m_scroll = nullptr;
    ZoomedCanvas *m_picture = nullptr;
    QLabel *m_readout = nullptr;
};
