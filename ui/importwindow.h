#pragma once

#include "canvas/calculatorpicture.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// Any image made into a calculator's picture, with a preview of exactly
// what the calculator will show, as each control moves: the target, the
// shape, the rule and the tone. It starts the same every time.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    ImportWindow(const QImage &source, const QString &fileName, QWidget *parent = nullptr);

    // The calculator's pixels as the preview shows them, at the target's size.
    const QImage &picture() const { return m_picture; }
    // Larger than a TI-92 screen: the CE's colour picture.
    bool colours() const;
    // How many screen pixels the preview gives each calculator pixel.
    int zoom() const { return m_zoom; }

private:
    void updatePreview();
    void addSlider(class QFormLayout *form, QSlider *&slider, const QString &label, int from, int to, int value);

    PictureMaker m_maker;
    QComboBox *m_target = nullptr;
    QComboBox *m_shape = nullptr;
    QComboBox *m_rule = nullptr;
    QSlider *m_threshold = nullptr;
    QSlider *m_brightness = nullptr;
    QSlider *m_contrast = nullptr;
    QSlider *m_gamma = nullptr;
    QCheckBox *m_invert = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_said = nullptr;
    QImage m_picture;
    int m_zoom = 1;
};
