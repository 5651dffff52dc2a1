#include "ui/importwindow.h"

#include "canvas/cepalette.h"
#include "canvas/qtbridge.h"
#include "codec/ti8xfile.h"
#include "codec/tifile.h"
#include "ui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

struct ImportTarget
{
    const char *label;
    QSize size;
    TargetColours colours;
    int shownAt;   // screen pixels the calculator itself gives each pixel
};

QList<ImportTarget> importTargets()
{
    return {
        {"TI-92 / TI-92 Plus / Voyage 200", QtSize(TiModelFactsOf(TiModel::Ti92).graphScreen), TargetColours::BlackWhite, 1},
        {"TI-89", QtSize(TiModelFactsOf(TiModel::Ti89).graphScreen), TargetColours::BlackWhite, 1},
        {"TI-83 Plus / TI-84 Plus", QtSize(TiPictureKindFactsOf(TiPictureKind::Monochrome).size), TargetColours::BlackWhite, 1},
        {"TI-84 Plus CE picture", QtSize(TiPictureKindFactsOf(TiPictureKind::Colour).size), TargetColours::Palette, 1},
        {"TI-84 Plus CE image", QtSize(TiPictureKindFactsOf(TiPictureKind::Image).size), TargetColours::FullColour, 2},
    };
}

// The rules in the order the list offers them.
struct RuleEntry
{
    const char *label;
    PictureRule rule;
    DitherMethod method;
};
constexpr RuleEntry Rules[] = {
    {"Automatic", PictureRule::Auto, DitherMethod::FloydSteinberg},
    {"Threshold", PictureRule::Threshold, DitherMethod::None},
    {"Floyd-Steinberg", PictureRule::Dither, DitherMethod::FloydSteinberg},
    {"Atkinson", PictureRule::Dither, DitherMethod::Atkinson},
    {"Ordered (Bayer 8 x 8)", PictureRule::Dither, DitherMethod::Ordered},
    {"No dithering", PictureRule::Dither, DitherMethod::None},
};

// The preview's room, in pixels of the window.
constexpr QSize PreviewRoom(540, 340);

// A gamma slider position, -100 to 100, as a gamma from 0.1 to 10.
double gammaAt(int position)
{
    return std::pow(10.0, position / 100.0);
}

} // namespace

ImportWindow::ImportWindow(const QImage &source, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_maker(source)
{
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowTitle(tr("Import picture - %1").arg(QFileInfo(fileName).fileName()));
    setModal(true);

    auto *form = new QFormLayout;
    const auto combo = [&](QComboBox *&box, const char *name, const QString &label, const QStringList &items) {
        box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        auto *caption = new QLabel(label, this);
        caption->setBuddy(box);
        form->addRow(caption, box);
        connect(box, &QComboBox::currentIndexChanged, this, &ImportWindow::updatePreview);
    };
    QStringList targets;
    for (const ImportTarget &target : importTargets())
        targets << QLatin1String(target.label);
    combo(m_target, "target", tr("&Calculator:"), targets);
    combo(m_shape, "shape", tr("&Shape:"), {tr("Fit"), tr("Cover (crop)"), tr("Stretch")});
    QStringList rules;
    for (const RuleEntry &rule : Rules)
        rules << tr(rule.label);
    combo(m_rule, "rule", tr("&Rule:"), rules);
    addSlider(form, m_threshold, tr("&Threshold:"), 0, 255, 128);
    m_threshold->setObjectName(QStringLiteral("threshold"));
    addSlider(form, m_brightness, tr("&Brightness:"), -100, 100, 0);
    m_brightness->setObjectName(QStringLiteral("brightness"));
    addSlider(form, m_contrast, tr("C&ontrast:"), -100, 100, 0);
    m_contrast->setObjectName(QStringLiteral("contrast"));
    addSlider(form, m_gamma, tr("&Gamma:"), -100, 100, 0);
    m_gamma->setObjectName(QStringLiteral("gamma"));
    m_invert = new QCheckBox(tr("&Invert"), this);
    m_invert->setObjectName(QStringLiteral("invert"));
    connect(m_invert, &QCheckBox::toggled, this, &ImportWindow::updatePreview);
    form->addRow(QString(), m_invert);

    m_said = new QLabel(this);
    m_said->setObjectName(QStringLiteral("said"));
    m_said->setWordWrap(true);
    form->addRow(m_said);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAccessibleName(tr("Preview"));
    m_preview->setFixedSize(PreviewRoom);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addWidget(m_preview, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    m_target->setFocus();
    updatePreview();
}

void ImportWindow::addSlider(QFormLayout *form, QSlider *&slider, const QString &label, int from, int to, int value)
{
    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(from, to);
    slider->setValue(value);
    slider->setPageStep(10);
    slider->setMinimumWidth(160);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(slider);
    // A slider shows no text of its own: its name is its label's.
    slider->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    form->addRow(caption, slider);
    connect(slider, &QSlider::valueChanged, this, &ImportWindow::updatePreview);
}

bool ImportWindow::colours() const
{
    return importTargets().at(m_target->currentIndex()).colours != TargetColours::BlackWhite;
}

void ImportWindow::updatePreview()
{
    if (!m_rule || !m_invert || !m_preview)
        return;
    const ImportTarget target = importTargets().at(m_target->currentIndex());
    const RuleEntry &rule = Rules[m_rule->currentIndex()];
    PictureOptions options;
    options.rule = rule.rule;
    options.method = rule.method;
    options.threshold = m_threshold->value();
    options.scaled = true;
    options.shape = m_shape->currentIndex() == 1 ? PictureShape::Cover
                    : m_shape->currentIndex() == 2 ? PictureShape::Stretch
                                                   : PictureShape::Fit;
    options.tone.brightness = m_brightness->value();
    options.tone.contrast = m_contrast->value();
    options.tone.gamma = gammaAt(m_gamma->value());
    options.tone.invert = m_invert->isChecked();
    m_threshold->setEnabled(rule.rule == PictureRule::Threshold);

    const CalculatorPicture made = m_maker.make({target.size, true, target.colours}, options);
    m_picture = made.image;
    if (target.colours == TargetColours::FullColour) {
        // The CE's image holds RGB565, and shows over white.
        m_picture = m_picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < m_picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            for (int x = 0; x < m_picture.width(); ++x)
                line[x] = RgbOf565(Rgb565Of(DrawnOverWhite(made.image.pixel(x, y))));
        }
    } else {
        m_picture = m_picture.convertToFormat(QImage::Format_RGB32);
    }
    if (made.chosen) {
        const QString method = QLatin1String(DitherMethodName(made.method));
        if (target.colours == TargetColours::Palette)
            m_said->setText(made.photograph ? tr("A photograph: dithered onto the palette (%1).").arg(method)
                                            : tr("Flat colours: the nearest of the palette."));
        else
            m_said->setText(made.photograph ? tr("A photograph: dithered (%1).").arg(method)
                                            : tr("Line art: thresholded at %1.").arg(made.threshold));
    } else {
        m_said->clear();
    }

    // Whole screen pixels for each calculator pixel, as large as the room
    // allows, at the calculator's own doubling for the CE's image.
    const qreal ratio = m_preview->devicePixelRatioF();
    const QSize base = m_picture.size() * target.shownAt;
    const int fit = int(std::floor(std::min(PreviewRoom.width() * ratio / base.width(),
                                            PreviewRoom.height() * ratio / base.height())));
    const int zoom = std::max(fit, 1) * target.shownAt;
    m_zoom = zoom;
    QPixmap shown = QPixmap::fromImage(m_picture.scaled(m_picture.size() * zoom, Qt::IgnoreAspectRatio,
                                                        Qt::FastTransformation));
    shown.setDevicePixelRatio(ratio);
    m_preview->setPixmap(shown);
}
