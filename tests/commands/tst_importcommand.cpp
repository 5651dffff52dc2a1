// File > Import picture... on a real main window, through Qt's own dialogs:
// what the import window puts on the canvas, saved by Save picture as...,
// is byte for byte the file the converter writes from the command line
// the window shows, for every target and rule; a rule the window does not
// offer a kind is one the converter refuses for it. Its values and
// command are what it uses, the clipboard is a source beside the file,
// and the keyboard reaches every control, Enter being OK and Escape Cancel.
#include "commandtest.h"
#include "testpictures.h"
#include "canvas/rasterimage.h"
#include "picture/picturetarget.h"
#include "ui/importwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// What the test sets in the window; -1 leaves the window's own choice.
struct Settings
{
    // Chosen through the end of the target entry's text: "92i" finds the entry that ends in
    // "(.92i)".
    QString suffix = QStringLiteral("92i");
    // Compared with the whole label in the rule list, so it must be spelt as the window spells it.
    QString rule = QStringLiteral("Automatic");
    // Only the start of the shape's label, which may go on after it.
    QString shape = QStringLiteral("Fit");
    // Empty leaves the window's own choice.
    QString background;
    int threshold = -1;
    int brightness = 0;
    int contrast = 0;
    // The slider's position, not the gamma itself: 20 here is shown by the window, and given to
    // the converter, as 1.58.
    int gamma = 0;
    bool invert = false;
};

// The converter's options for each rule the window lists, as its manual
// gives them.
QStringList converterRule(const QString &rule)
{
    // The 100 is also what the Threshold rows of the data set on the slider.
    if (rule == u"Threshold")
        return {QStringLiteral("--threshold"), QStringLiteral("100")};
    if (rule == u"Binary search")
        return {QStringLiteral("--dither")};
    if (rule == u"Floyd-Steinberg")
        return {QStringLiteral("--dither=floyd-steinberg")};
    if (rule == u"Atkinson")
        return {QStringLiteral("--dither=atkinson")};
    // Only the start is compared, because the label goes on with the matrix: "Ordered (Bayer 8 x
    // 8)".
    if (rule.startsWith(u"Ordered"))
        return {QStringLiteral("--dither=ordered")};
    if (rule == u"No dithering")
        return {QStringLiteral("--dither=none")};
    // Automatic ends here: with no option given, the converter chooses for itself.
    return {};
}

// Colours across, lightness down, and a transparent corner: every colour
// and tone the rules meet.
QImage colourfulPicture(int width, int height)
{
    // A format with alpha, without which the corner could not be transparent.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the integer steps fine and every part in the range
            // fromHsv takes. At 360 x 250 the hue runs from 0 to 358, the saturation from 100 to
            // 254 and the value from 255 down to 56.
            const QColor colour = QColor::fromHsv(x * 359 / width, 100 + 155 * y / height, 255 - 200 * y / height);
            // The corner is a sixth of the width by a fifth of the height, 60 x 50 pixels in a 360
            // x 250 picture; rgb() makes all the rest opaque.
            image.setPixel(x, y, x < width / 6 && y < height / 5 ? qRgba(0, 0, 0, 0) : colour.rgb());
        }
    return image;
}

// A drawing: black lines and text-like blocks on white, two tones only.
QImage drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the loop below sets only the dark ones.
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 37 < 3 || y % 29 < 2 || ((x / 6 + y / 9) % 5 == 0 && y > height / 2))
                image.setPixel(x, y, qRgb(20, 20, 20));
    return image;
}

// The first entry whose text matches, or -1. A caller that hands -1 to setCurrentIndex would empty
// the box, so choices that may be absent go through offered() first.
int indexOf(const QComboBox *box, const std::function<bool(const QString &)> &matches)
{
    for (int i = 0; i < box->count(); ++i)
        if (matches(box->itemText(i)))
            return i;
    return -1;
}

// True for an entry that is in the list and enabled. The index is tested first, so the -1 of a
// failed search gives false and never reaches the model, whose item() would return null for it.
bool offered(const QComboBox *box, int index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(box->model());
    return index >= 0 && model && model->item(index)->isEnabled();
}

struct Run
{
    // Stays apart from any normal exit: runConverter also gives -1 when the process crashed, so a
    // crash never passes for the 0 of success.
    int exitCode = -1;
    QByteArray error;
};

// Runs the converter to its end in the given directory, with input on its standard input, and
// returns its exit code and what it wrote to standard error.
Run runConverter(const QStringList &arguments, const QString &directory, const QByteArray &input = {})
{
    QProcess process;
    // Bare names such as photo.png and photo.92i in the arguments are found and written here; it
    // has to be set before the start.
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(CONVERTER_PATH), arguments);
    process.write(input);
    // Ends the input. A converter told to read "-" would otherwise wait for more until the time
    // below runs out.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

// Empty as well when the file cannot be opened, so a caller must check for an empty result before
// comparing: two absent files would be equal.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where two files first differ, for a failing comparison.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    // Only the shared length is compared byte by byte; a difference in length is told when all of
    // that agrees. "abc" and "abd" give "byte 2: 99 against 100", "abc" and "ab" give "3 bytes
    // against 2".
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a.at(i) != b.at(i))
            return QStringLiteral("byte %1: %2 against %3").arg(i).arg(quint8(a.at(i))).arg(quint8(b.at(i)));
    // An empty text means the two are the same.
    return a.size() == b.size() ? QString() : QStringLiteral("%1 bytes against %2").arg(a.size()).arg(b.size());
}

// The words of a command the window shows; its file names here need no quotes.
QStringList words(const QString &command)
{
    return command.split(u' ', Qt::SkipEmptyParts);
}

// Null when the window has no button box named "buttons", or the box lacks that button.
QPushButton *button(QWidget *window, QDialogButtonBox::StandardButton which)
{
    auto *box = window->findChild<QDialogButtonBox *>(QStringLiteral("buttons"));
    return box ? box->button(which) : nullptr;
}

} // namespace

// Lets a Settings be a column of the test data, which keeps its values by meta type. It has to
// stand outside the namespace and after the whole struct.
Q_DECLARE_METATYPE(Settings)

class ImportCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Called by Qt Test after each test function and each data row. The clipboard outlives a
    // window, so what one test copied would otherwise be there for the next.
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    void savedFileIsTheConverters_data();
    void savedFileIsTheConverters();
    void valuesAreShownAndCopied();
    void changesRenderFromKeptPixels();
    void clipboardBesideTheFile();
    void keyboardReachesEveryControl();
    void enterIsOkEscapeIsCancel_data();
    void enterIsOkEscapeIsCancel();

private:
    // Holds the source pictures for the whole run and is deleted, with its files, along with the
    // test object.
    QTemporaryDir m_dir;
    // Paths of the three sources, set in initTestCase; the data rows name them by their base names
    // photo, colours and drawing.
    QString m_photo;
    QString m_colours;
    QString m_drawing;
};

namespace {

// Opens the import window on the file from File > Import picture...,
// runs inside in it, then closes it: OK when accept is set and inside left
// it open, else Cancel. Further windows it opens meet the later actions.
void Import(TestWindow &window, const QString &file, const std::function<void(ImportWindow *)> &inside,
            bool accept = true, const QList<ModalScript::Action> &later = {})
{
    // The actions meet the modal windows in the order they open: first the file dialog, then the
    // import window, then those in later. A window of another type in second place skips inside
    // but is still closed.
    ModalScript script(QList<ModalScript::Action>{ChooseFile(file), [=](QWidget *modal) {
        auto *import = qobject_cast<ImportWindow *>(modal);
        if (import)
            inside(import);
        // Closed whatever the checks found, so that nothing waits on it.
        if (!modal->isVisible())
            return;
        // accept() is the way of OK; close() leaves the picture unused.
        if (import && accept)
            import->accept();
        else
            modal->close();
    }} + later);
    // The dialogs open and close within this call, so what inside wrote to the caller's variables
    // is ready when Import returns.
    window.action("import")->trigger();
    // A failure here returns from Import alone. A caller that goes on to use the results has to
    // ask QTest::currentTestFailed() itself.
    QVERIFY2(script.complete(), script.describe().constData());
}

// Sets the controls in an order that matters: the target comes first, because the kind decides
// which backgrounds and rules are offered, and those are checked against the lists as they then
// stand.
void Apply(ImportWindow *window, const Settings &settings)
{
    auto *target = window->findChild<QComboBox *>(QStringLiteral("target"));
    // With the bracket and the dot in the comparison the whole suffix has to match, not just its
    // last letters.
    target->setCurrentIndex(indexOf(target, [&](const QString &text) {
        return text.endsWith(QStringLiteral("(.%1)").arg(settings.suffix));
    }));
    auto *shape = window->findChild<QComboBox *>(QStringLiteral("shape"));
    shape->setCurrentIndex(indexOf(shape, [&](const QString &text) { return text.startsWith(settings.shape); }));
    if (!settings.background.isEmpty()) {
        auto *background = window->findChild<QComboBox *>(QStringLiteral("background"));
        const int chosen = indexOf(background, [&](const QString &text) { return text == settings.background; });
        // A background the kind lacks is passed over and the window keeps its own; the caller
        // learns of it through Offered().
        if (offered(background, chosen))
            background->setCurrentIndex(chosen);
    }
    auto *rule = window->findChild<QComboBox *>(QStringLiteral("rule"));
    const int chosen = indexOf(rule, [&](const QString &text) { return text == settings.rule; });
    // Only what the list offers is chosen, as a person can.
    if (offered(rule, chosen))
        rule->setCurrentIndex(chosen);
    // After the rule, so that the value lands on the slider the Threshold rule uses.
    if (settings.threshold >= 0)
        window->findChild<QSlider *>(QStringLiteral("threshold"))->setValue(settings.threshold);
    // The tone controls are set even when the value is 0, so each row states the full tone.
    window->findChild<QSlider *>(QStringLiteral("brightness"))->setValue(settings.brightness);
    window->findChild<QSlider *>(QStringLiteral("contrast"))->setValue(settings.contrast);
    window->findChild<QSlider *>(QStringLiteral("gamma"))->setValue(settings.gamma);
    window->findChild<QCheckBox *>(QStringLiteral("invert"))->setChecked(settings.invert);
}

// Asks by the exact label whether a list has the entry and lets it be chosen; an entry that is
// missing and one that is disabled both give false. It means something only after Apply has set
// the target.
bool Offered(ImportWindow *window, const char *list, const QString &label)
{
    auto *box = window->findChild<QComboBox *>(QLatin1String(list));
    return offered(box, indexOf(box, [&](const QString &text) { return text == label; }));
}

} // namespace

void ImportCommandTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath(QStringLiteral("photo.png"));
    m_colours = m_dir.filePath(QStringLiteral("colours.png"));
    m_drawing = m_dir.filePath(QStringLiteral("drawing.png"));
    // The .png ending picks the format. PNG loses nothing and keeps alpha, so the window and the
    // converter read exactly the pixels made here, the transparent corner included.
    QVERIFY(TestPhotograph(400, 300, 7).save(m_photo));
    QVERIFY(colourfulPicture(360, 250).save(m_colours));
    QVERIFY(drawing(500, 210).save(m_drawing));
}

void ImportCommandTest::savedFileIsTheConverters_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<Settings>("settings");
    // These must be the window's labels in full. One spelt otherwise would not be found, would
    // count as not offered, and its row would then expect the converter to refuse the rule.
    const QStringList rules{QStringLiteral("Automatic"), QStringLiteral("Threshold"), QStringLiteral("Binary search"),
                            QStringLiteral("Floyd-Steinberg"),
                            QStringLiteral("Atkinson"), QStringLiteral("Ordered (Bayer 8 x 8)"), QStringLiteral("No dithering")};
    // Every target with every rule, a photograph fitted.
    for (const ImportTarget &target : ImportTargets()) {
        for (const QString &rule : rules) {
            Settings settings;
            settings.suffix = target.suffix;
            settings.rule = rule;
            // Other rules keep -1 and so leave the slider alone.
            if (rule == u"Threshold")
                settings.threshold = 100;
            QTest::addRow("%s, %s", qPrintable(target.suffix), qPrintable(rule)) << QStringLiteral("photo") << settings;
        }
    }
    // For names that stand as they are; addRow, used in the loops, takes a printf format instead.
    const auto row = [](const char *name, const char *source, Settings settings) {
        QTest::newRow(name) << QString::fromLatin1(source) << settings;
    };
    // The shapes, where the picture keeps its own size and where it fills
    // a fixed one.
    for (const char *suffix : {"92i", "89i", "83i", "8ci", "8ca"}) {
        // Fit is left out here because it is the default in Settings and so the shape of all other
        // rows.
        for (const char *shape : {"Cover", "Stretch"}) {
            Settings settings;
            settings.suffix = QLatin1String(suffix);
            settings.shape = QLatin1String(shape);
            QTest::addRow("%s, %s", suffix, shape) << QStringLiteral("colours") << settings;
        }
    }
    // The letterbox of each fixed kind, in each colour it has.
    for (const char *suffix : {"83i", "8xi", "8ci", "8ca"}) {
        // Every pair gets a row, also where the kind has no transparency: there the test checks
        // that Transparent is not offered and compares the files with the window's own background.
        for (const char *background : {"White", "Black", "Transparent"}) {
            Settings settings;
            settings.suffix = QLatin1String(suffix);
            settings.background = QLatin1String(background);
            QTest::addRow("%s, %s background", suffix, background) << QStringLiteral("drawing") << settings;
        }
    }
    // The tone, by every control at once and each alone.
    for (const char *suffix : {"92i", "8xi", "8ci", "8ca"}) {
        Settings settings;
        settings.suffix = QLatin1String(suffix);
        settings.brightness = 20;
        settings.contrast = -15;
        settings.gamma = 20;
        settings.invert = true;
        QTest::addRow("%s, every tone", suffix) << QStringLiteral("colours") << settings;
    }
    Settings lighter;
    // A negative position, the other half of the slider from the 20 used above.
    lighter.gamma = -37;
    row("92i, gamma alone", "photo", lighter);
    Settings inverted;
    inverted.suffix = QStringLiteral("89i");
    inverted.invert = true;
    inverted.rule = QStringLiteral("Atkinson");
    row("89i, inverted Atkinson", "photo", inverted);
    // Flat tones: the automatic rule thresholds them.
    row("92i, a drawing", "drawing", Settings());
    Settings drawnThreshold;
    drawnThreshold.suffix = QStringLiteral("v2i");
    drawnThreshold.rule = QStringLiteral("Threshold");
    drawnThreshold.threshold = 40;
    row("v2i, a drawing at a threshold", "drawing", drawnThreshold);
    // Transparent pixels in the source itself.
    row("92i, transparent source", "colours", Settings());
}

// Each row takes one of two ways. If the window offers the rule, the saved file is compared with
// the converter's; if not, the converter must fail with the same rule and leave no file.
void ImportCommandTest::savedFileIsTheConverters()
{
    QFETCH(QString, source);
    QFETCH(Settings, settings);
    const QString sourcePath = m_dir.filePath(source + QStringLiteral(".png"));
    TestWindow window;
    bool ruleOffered = false;
    bool backgroundOffered = true;
    QString command;
    QImage picture;
    Import(window, sourcePath, [&](ImportWindow *import) {
        Apply(import, settings);
        // Asked while the window is open and after Apply, since the lists depend on the target
        // chosen there.
        ruleOffered = Offered(import, "rule", settings.rule);
        if (!settings.background.isEmpty())
            backgroundOffered = Offered(import, "background", settings.background);
        // Command and picture are read before the window closes, and both belong to the same
        // settings.
        command = import->command();
        picture = import->picture();
        // The window still has another rule chosen, so its picture says nothing about this row.
        // Import finds it closed and does not accept it.
        if (!ruleOffered)
            import->reject();
    });
    // Import's own checks return only from Import, and without this the rest would run on empty
    // results.
    if (QTest::currentTestFailed())
        return;
    // Transparent only where the kind holds it.
    QCOMPARE(backgroundOffered, settings.background != u"Transparent" || settings.suffix == u"8ci");
    // The command names its source without a directory, so a copy under the same name has to lie
    // where the converter runs.
    QTemporaryDir converted;
    QVERIFY(converted.isValid());
    QVERIFY(QFile::copy(sourcePath, converted.filePath(QFileInfo(sourcePath).fileName())));
    // The name the window is expected to propose as well: "photo" and "92i" give photo.92i.
    const QString output = source + u'.' + settings.suffix;

    if (!ruleOffered) {
        // What the window does not offer, the converter refuses.
        const Run refused = runConverter(QStringList{QStringLiteral("convert"), QStringLiteral("--fit")}
                                             + converterRule(settings.rule) + QStringList{sourcePath, output},
                                         converted.path());
        QVERIFY2(refused.exitCode != 0, refused.error.constData());
        // A refusal must also leave nothing behind under the output's name.
        QVERIFY(!QFile::exists(converted.filePath(output)));
        return;
    }

    // On the canvas exactly what the preview showed, transparency and all.
    QCOMPARE(window.canvas().image().convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
    // A directory of its own, because both programs write a file of the same name.
    QTemporaryDir saved;
    QVERIFY(saved.isValid());
    RunQuietly([&] { window.form.savePictureFile(saved.filePath(output)); });
    const QByteArray viewer = readAll(saved.filePath(output));
    // Without this, a save that failed and a converter that wrote nothing would compare as equal.
    QVERIFY(!viewer.isEmpty());

    QStringList arguments = words(command);
    // words() splits at spaces alone, so a quoted name would fall apart or keep its quotes.
    QVERIFY2(!command.contains(u'\''), qPrintable(command));
    // The program's name is taken off, as runConverter starts the built converter by its path and
    // wants only the arguments.
    QCOMPARE(arguments.takeFirst(), QStringLiteral("corvane-convert"));
    QCOMPARE(arguments.constLast(), output);
    const Run run = runConverter(arguments, converted.path());
    QVERIFY2(run.exitCode == 0, qPrintable(command + u'\n' + QString::fromUtf8(run.error)));
    const QByteArray converter = readAll(converted.filePath(output));
    QVERIFY2(viewer == converter, qPrintable(command + QStringLiteral(": ") + firstDifference(viewer, converter)));
}

// One set of values followed through all the places it shows: the labels beside the sliders, the
// command line, and the clipboard after the copy button.
void ImportCommandTest::valuesAreShownAndCopied()
{
    TestWindow window;
    QStringList shown;
    QString command;
    QString copied;
    Import(window, m_photo, [&](ImportWindow *import) {
        Settings settings;
        settings.suffix = QStringLiteral("8xi");
        settings.rule = QStringLiteral("Threshold");
        settings.threshold = 77;
        settings.brightness = 20;
        settings.contrast = -15;
        settings.gamma = 20;
        settings.background = QStringLiteral("Black");
        Apply(import, settings);
        // In the same order as the texts expected below.
        for (const char *name : {"thresholdValue", "brightnessValue", "contrastValue", "gammaValue"})
            shown << import->findChild<QLabel *>(QLatin1String(name))->text();
        command = import->command();
        import->findChild<QPushButton *>(QStringLiteral("copyCommand"))->click();
        // Read at once, while the window is still open; cleanup() empties the clipboard after the
        // test.
        copied = QGuiApplication::clipboard()->text();
        QCOMPARE(import->findChild<QLineEdit *>(QStringLiteral("command"))->text(), command);
    });
    // Brightness and contrast carry their sign, and position 20 of the gamma slider reads 1.58.
    QCOMPARE(shown, (QStringList{QStringLiteral("77"), QStringLiteral("+20"), QStringLiteral("-15"), QStringLiteral("1.58")}));
    // Fit becomes --fit and Black becomes the lower-case black; gamma is given as the value shown,
    // not as the slider's position. Invert is off and adds no option, and the output takes the
    // source's base name with the target's suffix.
    QCOMPARE(command, QStringLiteral("corvane-convert convert --fit --background black --threshold 77 --brightness 20 "
                                     "--contrast -15 --gamma 1.58 photo.png photo.8xi"));
    QCOMPARE(copied, command);
}

void ImportCommandTest::changesRenderFromKeptPixels()
{
    // A photograph's every pixel is gone over once for each placement and
    // once for the threshold's lightness, not for each change of the tone
    // or the rule; what comes out is what a fresh start makes.
    const QImage photo = TestPhotograph(1200, 900, 3);
    const Raster source = RasterOfImage(photo);
    // Lives through all the changes below, so its count of scans covers every picture made.
    const PictureMaker kept(source);
    QList<PictureOptions> changes;
    // Three option sets for each step, nine in all: the default rule, a threshold and a dither
    // with the same tone. Step 2, for example, has brightness 20, contrast -14, gamma 1.5,
    // threshold 130 and the ordered dither.
    for (int step = 0; step < 3; ++step) {
        PictureOptions options;
        options.scaled = true;
        options.tone.brightness = 10 * step;
        options.tone.contrast = -7 * step;
        options.tone.gamma = 1.0 + 0.25 * step;
        // Only the middle step inverts, so the tone is turned over and back again on the same kept
        // pixels.
        options.tone.invert = step == 1;
        changes << options;
        options.rule = PictureRule::Threshold;
        options.threshold = 90 + 20 * step;
        changes << options;
        options.rule = PictureRule::Dither;
        options.method = step == 2 ? DitherMethod::Ordered : DitherMethod::Atkinson;
        changes << options;
    }
    const QList<CalculatorTarget> targets{CalculatorTargetOf(TiKindOfSuffix("92i")),
                                          CalculatorTargetOf(TiKindOfSuffix("8xi")),
                                          CalculatorTargetOf(TiKindOfSuffix("8ci")),
                                          CalculatorTargetOf(TiKindOfSuffix("8ca"))};
    for (const CalculatorTarget &target : targets) {
        for (const PictureOptions &options : std::as_const(changes)) {
            const QImage made = ImageOfRaster(kept.make(target, options).image);
            QVERIFY(!made.isNull());
            // A new maker for each comparison has nothing kept from earlier changes, so a stale
            // result in the kept one would show here.
            QCOMPARE(made, ImageOfRaster(PictureMaker(source).make(target, options).image));
        }
    }
    // One scan for each of the four targets and one for the lightness make 5, although 36 pictures
    // were made.
    QCOMPARE(kept.sourceScans(), int(targets.size()) + 1);
}

// Presses the clipboard button twice, first with nothing there and then with a picture, and checks
// that the window changes its source only the second time. The result is then compared with the
// converter fed the same bytes.
void ImportCommandTest::clipboardBesideTheFile()
{
    // Larger than Paste takes, offered as another program offers it.
    const QImage large = colourfulPicture(900, 500);
    QByteArray png;
    {
        // The inner block closes the buffer before png is used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(large.save(&buffer, "PNG"));
    }
    TestWindow window;
    QString emptyTitle;
    QString title;
    QString command;
    QImage picture;
    Import(window, m_photo, [&](ImportWindow *import) {
        Settings settings;
        settings.suffix = QStringLiteral("8ci");
        Apply(import, settings);
        auto *fromClipboard = import->findChild<QPushButton *>(QStringLiteral("fromClipboard"));
        // Nothing there: said so, and the window keeps its source.
        QGuiApplication::clipboard()->clear();
        // This opens a message of its own, which the PressOk() given to Import answers; the click
        // returns once that is closed.
        fromClipboard->click();
        emptyTitle = import->windowTitle();
        // No delete is needed: setMimeData hands the object over to the clipboard.
        auto *data = new QMimeData;
        // The encoded bytes rather than an image, so that the converter can later be given exactly
        // the same ones.
        data->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(data);
        fromClipboard->click();
        title = import->windowTitle();
        command = import->command();
        picture = import->picture();
    }, true, {PressOk()});
    // Still the file's name, so the empty clipboard did not replace the source.
    QCOMPARE(emptyTitle, QStringLiteral("Import picture - photo.png"));
    QCOMPARE(title, QStringLiteral("Import picture - the clipboard"));
    // The kind's fixed size, whatever the source's: 900 x 500 fitted to a width of 266 is about
    // 148 rows high, and the background fills the rest of the 165.
    QCOMPARE(picture.size(), QSize(266, 165));
    QCOMPARE(window.canvas().image().convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));

    // The same picture from the converter, the clipboard's bytes on its standard input.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunQuietly([&] { window.form.savePictureFile(dir.filePath(QStringLiteral("viewer.8ci"))); });
    QStringList arguments = words(command);
    arguments.removeFirst();
    // The "-" stands for standard input. With no file to take a name from, the output is called
    // picture.
    QCOMPARE(arguments.at(arguments.size() - 2), QStringLiteral("-"));
    QCOMPARE(arguments.constLast(), QStringLiteral("picture.8ci"));
    // The two files have different names here, viewer.8ci and picture.8ci, so one directory can
    // hold both.
    const Run run = runConverter(arguments, dir.path(), png);
    QVERIFY2(run.exitCode == 0, run.error.constData());
    const QByteArray viewer = readAll(dir.filePath(QStringLiteral("viewer.8ci")));
    const QByteArray converter = readAll(dir.filePath(QStringLiteral("picture.8ci")));
    QVERIFY2(!viewer.isEmpty() && viewer == converter, qPrintable(firstDifference(viewer, converter)));
}

// Walks the window with Tab from the target list until the focus comes round to it again, and
// reports each wanted control that was not met on the way. A disabled control is skipped by Tab,
// so all have to be enabled first.
void ImportCommandTest::keyboardReachesEveryControl()
{
    TestWindow window;
    QStringList missed;
    QStringList reached;
    Import(window, m_photo, [&](ImportWindow *import) {
        // Every control enabled: a fixed size for the background, the
        // threshold's own rule.
        Settings settings;
        settings.suffix = QStringLiteral("8xi");
        settings.rule = QStringLiteral("Threshold");
        Apply(import, settings);
        QWidget *ok = button(import, QDialogButtonBox::Ok);
        QWidget *cancel = button(import, QDialogButtonBox::Cancel);
        // OK and Cancel are found through the button box and told apart by pointer, the other
        // controls by object name.
        QList<QWidget *> wanted{ok, cancel};
        for (const char *name : {"otherFile", "fromClipboard", "target", "shape", "background", "rule", "threshold",
                                 "brightness", "contrast", "gamma", "invert", "command", "copyCommand"})
            wanted << import->findChild<QWidget *>(QLatin1String(name));
        auto *first = import->findChild<QWidget *>(QStringLiteral("target"));
        first->setFocus();
        QList<QWidget *> seen;
        // A limit for a focus that never returns to the start; the round has 15 wanted controls,
        // so 40 leaves room for others.
        for (int i = 0; i < 40; ++i) {
            // Sent to whatever has the focus now, as a real key press would be.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (focus == first)
                break;
            seen << focus;
            reached << (focus == ok ? QStringLiteral("OK") : focus == cancel ? QStringLiteral("Cancel")
                                                                              : focus->objectName());
        }
        // The loop above stops at the first control without adding it to seen, hence the exception
        // for it.
        for (QWidget *control : std::as_const(wanted))
            if (!seen.contains(control) && control != first)
                missed << (control == ok ? QStringLiteral("OK") : control == cancel ? QStringLiteral("Cancel")
                                                                                   : control->objectName());
    }, false);
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached: %1; reached: %2")
                                              .arg(missed.join(u", "), reached.join(u", "))));
}

// Controls that could use the keys themselves are chosen. A push button in a Qt dialog normally
// answers Enter with its own click, yet on copyCommand and fromClipboard it must mean OK too.
void ImportCommandTest::enterIsOkEscapeIsCancel_data()
{
    QTest::addColumn<QString>("focus");
    // The key travels as an int and is turned back into a Qt::Key in the test.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    for (const char *focus : {"target", "brightness", "invert", "command", "copyCommand", "fromClipboard"}) {
        QTest::addRow("Enter on %s", focus) << QString::fromLatin1(focus) << int(Qt::Key_Return) << true;
        QTest::addRow("Escape on %s", focus) << QString::fromLatin1(focus) << int(Qt::Key_Escape) << false;
    }
}

void ImportCommandTest::enterIsOkEscapeIsCancel()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, accepted);
    TestWindow window;
    const QImage before = window.canvas().image();
    // Neither Accepted nor Rejected, which are 1 and 0.
    int result = -1;
    bool closed = false;
    Import(window, m_photo, [&](ImportWindow *import) {
        auto *control = import->findChild<QWidget *>(focus);
        control->setFocus();
        QTest::keyClick(control, Qt::Key(key));
        // Noted in here, because Import closes a window that is still open afterwards and would
        // hide a key that did nothing.
        closed = !import->isVisible();
        result = import->result();
    }, false);
    QVERIFY(closed);
    QCOMPARE(result == QDialog::Accepted, accepted);
    // Enter must have put the picture on the canvas, and Escape must have left the canvas as it
    // was.
    QCOMPARE(window.canvas().image() != before, accepted);
}

// Makes the QApplication the windows need and runs the tests. The .moc file is included after it
// because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(ImportCommandTest)
#include "tst_importcommand.moc"
