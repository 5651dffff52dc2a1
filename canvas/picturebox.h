#pragma once

#include "canvas/picturecanvas.h"

#include <QWidget>

// Shows a PictureCanvas one screen pixel per picture pixel inside a
// one-pixel frame, and reports the pointer position in picture pixels.
// Its size is always the canvas's outer size.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    PictureCanvas &canvas() { return m_canvas; }
    const PictureCanvas &canvas() const { return m_canvas; }

signals:
    // Inner coordinates: (0,0) is the top-left pixel inside the frame.
    void pointerMoved(QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void followCanvasSize();

    PictureCanvas m_canvas;
};
