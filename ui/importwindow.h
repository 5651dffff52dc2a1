#pragma once

#include "picture/calculatorpicture.h"
#include "codec/tikinds.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// One kind of picture the window makes, from the family's table.
struct ImportTarget
{
    QString label;   // "TI-92 (.92i)"
    const TiKind *kind;
    QString suffix;       // of the file the converter and Save write
    int shownAt;          // screen pixels the calculator itself gives each pixel
};
// Every kind of picture that is written, in the family's order.
QList<ImportTarget> ImportTargets();

// Any image made into a calculator's picture, with a preview of exactly
// what the calculator will show, as each control moves: the target, the
// shape, the background, the rule and the tone. The same picture comes
// from the converter's command line the window shows. It starts the same
// every time; its preview shrinks to what the screen leaves.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    // path is the source's file; empty for the clipboard.
    ImportWindow(const QImage &source, const QString &path, QWidget *parent = nullptr);
    ~ImportWindow() override;

    // Another source, with the same settings.
    void setSource(const QImage &source, const QString &path);

    // The calculator's pixels at the target's size, as the preview shows
    // them: Format_RGB32, Format_ARGB32 for a CE colour picture, whose
    // transparent pixels are white with no alpha.
    const QImage &picture() const { return m_picture; }
    const ImportTarget &target() const;
    // How many screen pixels the preview gives each calculator pixel.
    int zoom() const { return m_zoom; }
    // The converter's command that makes the same picture.
    QString command() const;

signals:
    // The user asks for another source.
    void fileWanted();
    void clipboardWanted();

private:
    void createControls();
    QSlider *addSlider(QFormLayout *form, const char *name, const QString &label, int from, int to, int value,
                       QLabel *&shown);
    // The targets' rules and backgrounds, for the target chosen.
    void followTarget();
    void updatePreview();
    // The preview as large as the screen leaves room for.
    void fitScreen();
    PictureOptions options() const;
    QString gammaText() const;

    std::unique_ptr<PictureMaker> m_maker;
    QString m_path;
    QList<ImportTarget> m_targets;
    QLabel *m_source = nullptr;
    QPushButton *m_otherFile = nullptr;
    QPushButton *m_clipboard = nullptr;
    QComboBox *m_target = nullptr;
    QComboBox *m_shape = nullptr;
    QComboBox *m_background = nullptr;
    QComboBox *m_rule = nullptr;
    QSlider *m_threshold = nullptr;
    QSlider *m_brightness = nullptr;
    QSlider *m_contrast = nullptr;
    QSlider *m_gamma = nullptr;
    QLabel *m_thresholdValue = nullptr;
    QLabel *m_brightnessValue = nullptr;
    QLabel *m_contrastValue = nullptr;
    QLabel *m_gammaValue = nullptr;
    QCheckBox *m_invert = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_said = nullptr;
    QLineEdit *m_command = nullptr;
    QPushButton *m_copy = nullptr;
    QSize m_room;
    QImage m_picture;
    int m_zoom = 1;
};
