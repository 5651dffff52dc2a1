#include "ui/importwindow.h"

#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "picture/cepalette.h"
#include "picture/picturetarget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The rules in the order the list offers them, with the converter's
// option for each.
struct RuleEntry
{
    const char *label;
    PictureRule rule;
    DitherMethod method;
    const char *option;   // nullptr for the converter's own choice
};
constexpr RuleEntry Rules[] = {
    {"Automatic", PictureRule::Auto, DitherMethod::FloydSteinberg, nullptr},
    {"Threshold", PictureRule::Threshold, DitherMethod::None, "--threshold"},
    {"Binary search", PictureRule::Dither, DitherMethod::BinarySearch, "--dither=dbs"},
    {"Floyd-Steinberg", PictureRule::Dither, DitherMethod::FloydSteinberg, "--dither=floyd-steinberg"},
    {"Atkinson", PictureRule::Dither, DitherMethod::Atkinson, "--dither=atkinson"},
    {"Ordered (Bayer 8 x 8)", PictureRule::Dither, DitherMethod::Ordered, "--dither=ordered"},
    {"No dithering", PictureRule::Dither, DitherMethod::None, "--dither=none"},
};
constexpr int ThresholdRule = 1;

// Whether the converter takes the rule for the target's colours: a CE
// colour picture is dithered onto its palette or mapped, a CE image keeps
// its colours.
bool ruleApplies(const RuleEntry &rule, TargetColours colours)
{
    switch (colours) {
    case TargetColours::BlackWhite:
        return true;
    case TargetColours::Palette:
        return rule.rule != PictureRule::Threshold;
    case TargetColours::FullColour:
        break;
    }
    return rule.rule == PictureRule::Auto;
}

struct ShapeEntry
{
    const char *label;
    PictureShape shape;
    const char *option;
};
constexpr ShapeEntry Shapes[] = {
    {"Fit", PictureShape::Fit, "--fit"},
    {"Cover (crop)", PictureShape::Cover, "--fit cover"},
    {"Stretch", PictureShape::Stretch, "--fit stretch"},
};

enum class Background { White, Black, Transparent };
constexpr const char *BackgroundLabels[] = {"White", "Black", "Transparent"};

// The preview's room, in pixels of the window, as large as the screen allows.
constexpr QSize PreviewRoom(540, 340);
constexpr QSize LeastPreviewRoom(120, 80);

// A gamma slider position, -100 to 100, as a gamma from 0.1 to 10, in
// the digits the converter is given: the window uses what it shows.
QString gammaTextAt(int position)
{
    return QString::number(std::pow(10.0, position / 100.0), 'g', 3);
}

QString signedText(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

// A word of a command as a POSIX shell reads it.
QString shellWord(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=+,@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

void setItemEnabled(QComboBox *box, int index, bool enabled)
{
    if (auto *model = qobject_cast<QStandardItemModel *>(box->model()))
        model->item(index)->setEnabled(enabled);
}

bool itemEnabled(const QComboBox *box, int index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(box->model());
    return !model || model->item(index)->isEnabled();
}

// The calculator's pixels at zoom device pixels each, transparent ones
// as a light chequer, as image editors show them.
QImage zoomedPreview(const QImage &picture, int zoom)
{
    QImage shown(picture.size() * zoom, QImage::Format_RGB32);
    if (shown.isNull())
        return shown;
    constexpr int Check = 8;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(y / zoom));
        auto *to = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb colour = from[x / zoom];
            to[x] = qAlpha(colour) == 0 ? (((x / Check + y / Check) & 1) ? qRgb(204, 204, 204) : qRgb(255, 255, 255))
                                        : colour | 0xFF000000;
        }
    }
    return shown;
}

} // namespace

QList<ImportTarget> ImportTargets()
{
    const auto written = [](const TiKind &kind) { return kind.writes && kind.role != TiRole::Group; };
    QList<ImportTarget> targets;
    for (const TiKind &kind : TiKinds) {
        if (!written(kind))
            continue;
        // A model of more than one kind names which.
        const bool several = std::count_if(std::begin(TiKinds), std::end(TiKinds), [&](const TiKind &other) {
                                 return written(other) && other.model == kind.model;
                             }) > 1;
        const QString suffix = QtText(std::string(kind.id));
        const QString what = !several ? QString()
                                      : kind.role == TiRole::Image ? QStringLiteral(" image") : QStringLiteral(" picture");
        // An image is shown enlarged, as the background of its graph screen.
        targets.append({QStringLiteral("%1%2 (.%3)").arg(QtText(std::string(TiModelRowOf(kind.model).name)), what, suffix),
                        &kind, suffix, kind.zoom});
    }
    return targets;
}

ImportWindow::ImportWindow(const QImage &source, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_targets(ImportTargets())
{
    setObjectName(QStringLiteral("ImportWindow"));
    setModal(true);
    createControls();
    setSource(source, path);
    fitScreen();
    m_target->setFocus();
    updatePreview();
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::createControls()
{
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

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setTextFormat(Qt::PlainText);
    m_otherFile = new QPushButton(tr("Other &file..."), this);
    m_otherFile->setObjectName(QStringLiteral("otherFile"));
    m_clipboard = new QPushButton(tr("From c&lipboard"), this);
    m_clipboard->setObjectName(QStringLiteral("fromClipboard"));
    connect(m_otherFile, &QPushButton::clicked, this, &ImportWindow::fileWanted);
    connect(m_clipboard, &QPushButton::clicked, this, &ImportWindow::clipboardWanted);
    auto *sources = new QHBoxLayout;
    sources->addWidget(m_otherFile);
    sources->addWidget(m_clipboard);
    sources->addStretch(1);
    form->addRow(tr("Source:"), m_source);
    form->addRow(QString(), sources);

    QStringList targets;
    for (const ImportTarget &target : std::as_const(m_targets))
        targets << target.label;
    combo(m_target, "target", tr("&Calculator:"), targets);
    QStringList shapes;
    for (const ShapeEntry &shape : Shapes)
        shapes << tr(shape.label);
    combo(m_shape, "shape", tr("&Shape:"), shapes);
    QStringList backgrounds;
    for (const char *label : BackgroundLabels)
        backgrounds << tr(label);
    combo(m_background, "background", tr("Bac&kground:"), backgrounds);
    QStringList rules;
    for (const RuleEntry &rule : Rules)
        rules << tr(rule.label);
    combo(m_rule, "rule", tr("&Rule:"), rules);
    // The target decides which rules and backgrounds its kind takes.
    connect(m_target, &QComboBox::currentIndexChanged, this, &ImportWindow::followTarget);
    m_threshold = addSlider(form, "threshold", tr("&Threshold:"), 0, 255, DefaultThreshold, m_thresholdValue);
    m_brightness = addSlider(form, "brightness", tr("&Brightness:"), -100, 100, 0, m_brightnessValue);
    m_contrast = addSlider(form, "contrast", tr("C&ontrast:"), -100, 100, 0, m_contrastValue);
    m_gamma = addSlider(form, "gamma", tr("&Gamma:"), -100, 100, 0, m_gammaValue);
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
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_room = PreviewRoom;
    m_preview->setFixedSize(m_room);

    // The same picture from the converter, to repeat in a batch.
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("command"));
    m_command->setReadOnly(true);
    auto *commandCaption = new QLabel(tr("Co&mmand:"), this);
    commandCaption->setBuddy(m_command);
    m_copy = new QPushButton(tr("Co&py"), this);
    m_copy->setObjectName(QStringLiteral("copyCommand"));
    m_copy->setToolTip(tr("Copies the command to the clipboard"));
    connect(m_copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(command()); });
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(commandCaption);
    commandRow->addWidget(m_command, 1);
    commandRow->addWidget(m_copy);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter is OK wherever the focus is; the window's other buttons take
    // Space.
    for (QPushButton *button : {m_otherFile, m_clipboard, m_copy, buttons->button(QDialogButtonBox::Cancel)})
        button->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto *columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addWidget(m_preview, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(commandRow);
    layout->addWidget(buttons);

    // Down the form, then the command, then OK and Cancel.
    QWidget *order[] = {m_otherFile, m_clipboard, m_target, m_shape, m_background, m_rule, m_threshold,
                        m_brightness, m_contrast, m_gamma, m_invert, m_command, m_copy,
                        buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel)};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    followTarget();
}

QSlider *ImportWindow::addSlider(QFormLayout *form, const char *name, const QString &label, int from, int to,
                                 int value, QLabel *&shown)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(from, to);
    slider->setValue(value);
    slider->setPageStep(10);
    slider->setMinimumWidth(160);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(slider);
    // A slider shows no text of its own: its name is its label's.
    slider->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    shown = new QLabel(this);
    shown->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("-100.")));
    auto *row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(shown);
    form->addRow(caption, row);
    connect(slider, &QSlider::valueChanged, this, &ImportWindow::updatePreview);
    return slider;
}

void ImportWindow::setSource(const QImage &source, const QString &path)
{
    m_maker = std::make_unique<PictureMaker>(RasterOfImage(source));
    m_path = path;
    const QString name = path.isEmpty() ? tr("the clipboard") : QFileInfo(path).fileName();
    setWindowTitle(tr("Import picture - %1").arg(name));
    m_source->setText(path.isEmpty() ? tr("The clipboard, %1 x %2").arg(source.width()).arg(source.height())
                                     : tr("%1, %2 x %3").arg(name).arg(source.width()).arg(source.height()));
    updatePreview();
}

const ImportTarget &ImportWindow::target() const
{
    return m_targets.at(qMax(0, m_target->currentIndex()));
}

void ImportWindow::followTarget()
{
    const TargetColours colours = CalculatorTargetOf(target().kind).colours;
    for (int i = 0; i < int(std::size(Rules)); ++i)
        setItemEnabled(m_rule, i, ruleApplies(Rules[i], colours));
    if (!itemEnabled(m_rule, m_rule->currentIndex()))
        m_rule->setCurrentIndex(0);
    // Transparent where the kind has it, and in place of the other kinds'
    // white by default, as the converter leaves it.
    const bool transparency = colours == TargetColours::Palette;
    setItemEnabled(m_background, int(Background::Transparent), transparency);
    if (transparency && m_background->currentIndex() == int(Background::White))
        m_background->setCurrentIndex(int(Background::Transparent));
    else if (!transparency && m_background->currentIndex() == int(Background::Transparent))
        m_background->setCurrentIndex(int(Background::White));
}

QString ImportWindow::gammaText() const
{
    return gammaTextAt(m_gamma->value());
}

PictureOptions ImportWindow::options() const
{
    const RuleEntry &rule = Rules[qMax(0, m_rule->currentIndex())];
    PictureOptions options;
    options.rule = rule.rule;
    options.method = rule.method;
    if (rule.rule == PictureRule::Threshold)
        options.threshold = m_threshold->value();
    options.scaled = true;
    options.shape = Shapes[qMax(0, m_shape->currentIndex())].shape;
    options.tone.brightness = m_brightness->value();
    options.tone.contrast = m_contrast->value();
    options.tone.gamma = gammaText().toDouble();
    options.tone.invert = m_invert->isChecked();
    const auto background = Background(m_background->currentIndex());
    const bool transparency = HoldsTransparency(CalculatorTargetOf(target().kind));
    if (background == Background::Black)
        options.blackBackground = true;
    else if (background == Background::White && transparency)
        options.blackBackground = false;
    return options;
}

QString ImportWindow::command() const
{
    const RuleEntry &rule = Rules[qMax(0, m_rule->currentIndex())];
    QStringList words{QStringLiteral("corvane-convert"), QStringLiteral("convert")};
    words << QString::fromLatin1(Shapes[qMax(0, m_shape->currentIndex())].option).split(u' ');
    const PictureOptions chosen = options();
    if (chosen.blackBackground)
        words << QStringLiteral("--background") << (*chosen.blackBackground ? QStringLiteral("black") : QStringLiteral("white"));
    if (rule.option)
        words << QLatin1String(rule.option);
    if (rule.rule == PictureRule::Threshold)
        words << QString::number(chosen.threshold);
    if (chosen.tone.brightness != 0)
        words << QStringLiteral("--brightness") << QString::number(chosen.tone.brightness);
    if (chosen.tone.contrast != 0)
        words << QStringLiteral("--contrast") << QString::number(chosen.tone.contrast);
    if (m_gamma->value() != 0)
        words << QStringLiteral("--gamma") << gammaText();
    if (chosen.tone.invert)
        words << QStringLiteral("--invert");
    // The clipboard's picture comes on standard input.
    const QString base = m_path.isEmpty() ? QStringLiteral("picture") : QFileInfo(m_path).completeBaseName();
    words << (m_path.isEmpty() ? QStringLiteral("-") : QFileInfo(m_path).fileName());
    words << base + u'.' + target().suffix;
    for (QString &word : words)
        word = shellWord(word);
    return words.join(u' ');
}

void ImportWindow::fitScreen()
{
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the window's frame and title, which are not known before it is shown.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize free = screen->availableGeometry().size() - QSize(16, title + 16);
    layout()->activate();
    const QSize excess = sizeHint() - free;
    m_room = PreviewRoom.shrunkBy({0, 0, qMax(0, excess.width()), qMax(0, excess.height())})
                 .expandedTo(LeastPreviewRoom);
    m_preview->setFixedSize(m_room);
}

void ImportWindow::updatePreview()
{
    if (!m_maker || !m_command)
        return;
    const ImportTarget &chosenTarget = target();
    const CalculatorTarget calculator = CalculatorTargetOf(chosenTarget.kind);
    const RuleEntry &rule = Rules[qMax(0, m_rule->currentIndex())];
    const PictureOptions chosen = options();
    m_threshold->setEnabled(rule.rule == PictureRule::Threshold);
    m_rule->setEnabled(calculator.colours != TargetColours::FullColour);
    // Only a letterbox has a background.
    m_background->setEnabled(calculator.fixedSize && chosen.shape == PictureShape::Fit);
    m_thresholdValue->setText(QString::number(m_threshold->value()));
    m_brightnessValue->setText(signedText(m_brightness->value()));
    m_contrastValue->setText(signedText(m_contrast->value()));
    m_gammaValue->setText(gammaText());
    m_command->setText(command());
    m_command->setCursorPosition(0);

    const CalculatorPicture made = m_maker->make(calculator, chosen);
    switch (calculator.colours) {
    case TargetColours::BlackWhite:
        m_picture = ImageOfRaster(made.image).convertToFormat(QImage::Format_RGB32);
        break;
    case TargetColours::Palette:
        m_picture = ImageOfRaster(made.image).convertToFormat(QImage::Format_ARGB32);
        break;
    case TargetColours::FullColour:
        // The CE's image holds RGB565, and shows over white.
        m_picture = QImage(QtSize(made.image.size()), QImage::Format_RGB32);
        for (int y = 0; y < m_picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            const auto *from = reinterpret_cast<const Argb *>(made.image.line(y));
            for (int x = 0; x < m_picture.width(); ++x)
                line[x] = RgbOf565(Rgb565Of(DrawnOverWhite(from[x])));
        }
        break;
    }
    QString said = tr("%1 x %2 pixels.").arg(m_picture.width()).arg(m_picture.height());
    if (made.chosen) {
        const QString method = QLatin1String(DitherMethodName(made.method));
        if (calculator.colours == TargetColours::Palette)
            said += u' ' + (made.photograph ? tr("A photograph: dithered onto the palette (%1).").arg(method)
                                            : tr("Flat colours: the nearest of the palette."));
        else
            said += u' ' + (made.photograph ? tr("A photograph: dithered (%1).").arg(method)
                            : made.document ? tr("A document: adaptive threshold.")
                                            : tr("Line art: thresholded at %1.").arg(made.threshold));
    }
    m_said->setText(said);
    if (m_picture.isNull()) {
        m_preview->clear();
        return;
    }

    // Whole screen pixels for each calculator pixel, as large as the room
    // allows, at the calculator's own doubling for the CE's image.
    const qreal ratio = m_preview->devicePixelRatioF();
    const QSize base = m_picture.size() * chosenTarget.shownAt;
    const int fit = int(std::floor(std::min(m_room.width() * ratio / base.width(), m_room.height() * ratio / base.height())));
    m_zoom = std::max(fit, 1) * chosenTarget.shownAt;
    QPixmap shown = QPixmap::fromImage(zoomedPreview(m_picture, m_zoom));
    shown.setDevicePixelRatio(ratio);
    m_preview->setPixmap(shown);
}
