// The whole TI-92 family through the viewer: each model's pictures, as
// libtifiles writes them, by every way in; saves as each model, read back
// by libtifiles; images on the command line; and one file that reads the
// same in the viewer, in the converter's info and in its convert.
#include "commandtest.h"
#include "corebridge.h"
#include "testfiles.h"
#include "tifilesoracle.h"

#include "canvas/rasterimage.h"
#include "picture/cepalette.h"
#include "codec/ti8xfile.h"
#include "ui/enlargedview.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

enum class Route { CommandLine, Dialog, Drop };
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(OracleModel)

namespace {

struct Model
{
    OracleModel model;
    const char *name;
    const char *suffix;
};
constexpr Model Models[] = {
    {OracleModel::Ti92, "TI-92", "92i"},
    {OracleModel::Ti92Plus, "TI-92 Plus", "9xi"},
    {OracleModel::V200, "Voyage 200", "v2i"},
    {OracleModel::Ti89, "TI-89", "89i"},
};

// Black and white, with a pattern that shows any pixel out of place.
QImage Pattern(int width, int height)
{
    QImage image = WhiteImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 3 + y * 5) % 7 < 2 || x == width - 1)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

struct Shown
{
    QImage picture;
    QString text1;
    QList<ModalSeen> messages;
    bool enlarged = false;   // the enlarged view is open
};

bool EnlargedViewOpen(const Form1 &form)
{
    const auto *view = form.findChild<EnlargedView *>();
    return view && view->isVisible();
}

Shown Open(Route route, const QString &path)
{
    Shown shown;
    if (route == Route::CommandLine) {
        ModalScript script({PressOk()});
        Form1 form;
        form.startUp(path);
        shown = {Rgb32(form.canvasBox()->canvas().image()), form.findChild<QPlainTextEdit *>("Text1")->toPlainText(),
                 script.messages(), EnlargedViewOpen(form)};
        return shown;
    }
    TestWindow window;
    ModalScript script(route == Route::Dialog ? QList<ModalScript::Action>{ChooseFile(path), PressOk()}
                                              : QList<ModalScript::Action>{PressOk()});
    if (route == Route::Dialog) {
        window.form.loadPicture();
    } else {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        DropOn(&window.form, &data);
    }
    return {Rgb32(window.canvas().image()), window.text1Text(), script.messages(), EnlargedViewOpen(window.form)};
}

// Loads the picture as a bitmap, saves it through the real Save As dialog
// with no message, and reads the file back with libtifiles.
OracleFile SaveThroughDialog(const QImage &picture, const QString &bitmap, const QString &path)
{
    if (!picture.save(bitmap, "BMP"))
        return {-1, QStringLiteral("cannot write the bitmap")};
    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(bitmap); });
    ModalScript script({ChooseFile(path)});
    window.form.savePicture();
    if (!script.complete() || !script.messages().isEmpty())
        return {-1, QString::fromUtf8(script.describe())};
    return OracleRead(path);
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Convert(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(CONVERTER_PATH), arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class FamilyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void opensEveryModel_data();
    void opensEveryModel();
    void opensZ80Models_data();
    void opensZ80Models();
    void showsTheCeColourPicture_data();
    void showsTheCeColourPicture();
    void savesEveryModel_data();
    void savesEveryModel();
    void savesZ80Kinds_data();
    void savesZ80Kinds();
    void savesTheCePicture_data();
    void savesTheCePicture();
    void imagesOnTheCommandLine_data();
    void imagesOnTheCommandLine();
    void oneReadingEverywhere();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void FamilyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void FamilyTest::opensEveryModel_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Route>("route");
    for (const Model &model : Models) {
        for (const auto &[route, name] : {std::pair{Route::CommandLine, "command line"}, std::pair{Route::Dialog, "Load"},
                                          std::pair{Route::Drop, "drop"}}) {
            // Upper case as well: the kind goes by the name, in any case.
            const QString fileName = QStringLiteral("pic-%1.%2").arg(QLatin1String(name).left(4),
                                                                     route == Route::Drop ? QString::fromLatin1(model.suffix).toUpper()
                                                                                          : QString::fromLatin1(model.suffix));
            QTest::addRow("%s, %s", model.name, name) << model.model << fileName << route;
        }
    }
}

// Drawn pixel for pixel and described with the five lines, as a .92i is.
void FamilyTest::opensEveryModel()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, fileName);
    QFETCH(Route, route);

    const QImage picture = Pattern(37, 21);
    QCOMPARE(OracleWrite(file(fileName), model, {{"photos", "sunset", 0x10, OraclePictureData(picture)}}), 0);

    const Shown shown = Open(route, file(fileName));
    QVERIFY2(shown.messages.isEmpty(), "no message");
    QVERIFY(!shown.enlarged);
    QCOMPARE(shown.picture, picture);
    QCOMPARE(shown.text1, QStringLiteral("TI Variable : sunset\nTI Folder : photos\nRows :  21\nCols :  37\nSize :  112 bytes"));
}

void FamilyTest::opensZ80Models_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Route>("route");
    const std::pair<OracleModel, const char *> kinds[] = {
        {OracleModel::Ti83, "83i"}, {OracleModel::Ti83Plus, "8xi"}, {OracleModel::Ti84PlusCe, "8ca"}};
    for (const auto &[model, suffix] : kinds) {
        for (const auto &[route, name] : {std::pair{Route::CommandLine, "command line"}, std::pair{Route::Dialog, "Load"},
                                          std::pair{Route::Drop, "drop"}}) {
            const QString fileName = QStringLiteral("z80-%1.%2").arg(QLatin1String(name).left(4), QLatin1String(suffix));
            QTest::addRow("%s, %s", suffix, name) << model << fileName << route;
        }
    }
}

// Drawn 1:1 and described with the five lines, named by the token.
void FamilyTest::opensZ80Models()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, fileName);
    QFETCH(Route, route);

    const bool image = model == OracleModel::Ti84PlusCe;
    QImage picture(image ? QSize(133, 83) : QSize(96, 63), image ? QImage::Format_RGB16 : QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, image ? qRgb(x * 255 / 132, y * 255 / 82, 64) : Pattern(96, 63).pixel(x, y));
    const OracleVariable var = image ? OracleVariable{{}, "Image2", 0x1A, OracleImageData(picture), 0x0A, true}
                                     : OracleVariable{{}, "Pic4", 0x07, OracleMonoPictureData(picture), 0, false};
    QCOMPARE(OracleWrite(file(fileName), model, {var}), 0);

    const Shown shown = Open(route, file(fileName));
    QVERIFY2(shown.messages.isEmpty(), "no message");
    QCOMPARE(shown.picture, Rgb32(picture));
    QCOMPARE(shown.text1, image ? QStringLiteral("TI Variable : Image2\nTI Folder : \nRows :  83\nCols :  133\nSize :  22247 bytes")
                                : QStringLiteral("TI Variable : Pic4\nTI Folder : \nRows :  63\nCols :  96\nSize :  758 bytes"));
}

void FamilyTest::showsTheCeColourPicture_data()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("command line") << Route::CommandLine;
    QTest::newRow("Load") << Route::Dialog;
    QTest::newRow("drop") << Route::Drop;
}

// Larger than a bitmap may be, and shown all the same at its own size.
void FamilyTest::showsTheCeColourPicture()
{
    QFETCH(Route, route);
    QImage indices(265, 165, QImage::Format_Indexed8);
    indices.setColorCount(16);
    indices.fill(3);
    QCOMPARE(OracleWrite(file("colour.8ci"), OracleModel::Ti84PlusCe,
                         {{{}, "Pic1", 0x07, OracleColourPictureData(indices), 0x0A, true}}), 0);
    const Shown shown = Open(route, file("colour.8ci"));
    QVERIFY(shown.messages.isEmpty());
    QCOMPARE(shown.picture.size(), QtSize(StoredSize(*TiKindOfSuffix("8ci"))));
    const QRgb colour = CeColourTable().at(3) | 0xff000000;
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            QCOMPARE(shown.picture.pixel(x, y), colour);
    QVERIFY2(shown.text1.startsWith(QStringLiteral("TI Variable : Pic1\nTI Folder : \nRows :  165\nCols :  ")),
             qPrintable(shown.text1));
    // The main window shows no more than a TI-92 screen of it.
    QVERIFY(shown.enlarged);
}

void FamilyTest::savesEveryModel_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("fileName");
    for (const Model &model : Models)
        QTest::addRow("%s", model.name) << model.model << QStringLiteral("shot.%1").arg(QString::fromLatin1(model.suffix).toUpper());
}

// Through the real Save As dialog; libtifiles reads it as that model.
void FamilyTest::savesEveryModel()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, fileName);

    const QImage picture = Pattern(30, 12);
    const OracleFile read = SaveThroughDialog(picture, file("shot.bmp"), file(fileName));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.modelOfName, model);
    // The Voyage 200's files carry the TI-92 Plus signature, as the link software writes them.
    QCOMPARE(read.model, model == OracleModel::V200 ? OracleModel::Ti92Plus : model);
    QCOMPARE(read.fileClass, 1);
    QCOMPARE(read.variables.size(), 1);
    QCOMPARE(read.variables.first().name, QStringLiteral("shot"));
    QCOMPARE(read.variables.first().folder, QStringLiteral("main"));
    QCOMPARE(read.comment, QStringLiteral("Corvane 2 (VESTRAND)"));
    QCOMPARE(read.storedChecksum, read.checksum);
    QCOMPARE(Rgb32(OraclePictureImage(read.variables.first().data)), picture);
}

// The pixels of a Z80 picture variable's data as the calculators keep
// it, read here byte by byte: a picture 12 bytes a row, the most
// significant bit leftmost; a colour picture two indices a byte, the high
// nibble leftmost, shown in the palette; an image RGB565 after its tag,
// rows from the bottom, each padded with two bytes.
QImage Z80Pixels(const QByteArray &data, int type)
{
    const auto byte = [&](qsizetype at) { return quint8(data.at(at)); };
    if (type == 0x1A) {
        QImage image(133, 83, QImage::Format_RGB32);
        for (int y = 0; y < 83; ++y)
            for (int x = 0; x < 133; ++x) {
                const qsizetype at = 3 + qsizetype(82 - y) * 268 + x * 2;
                image.setPixel(x, y, RgbOf565(std::uint16_t(byte(at) | (byte(at + 1) << 8))));
            }
        return image;
    }
    if (data.size() == 2 + 165 * 133) {
        const QList<QRgb> palette = QtCeColourTable();
        QImage image(266, 165, QImage::Format_RGB32);
        for (int y = 0; y < 165; ++y)
            for (int x = 0; x < 266; ++x) {
                const int pair = byte(2 + y * 133 + x / 2);
                image.setPixel(x, y, palette.at(x % 2 == 0 ? pair >> 4 : pair & 0x0F));
            }
        return image;
    }
    QImage image = WhiteImage(96, 63);
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 96; ++x)
            if (byte(2 + y * 12 + x / 8) & (0x80 >> (x % 8)))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return Rgb32(image);
}

void FamilyTest::savesZ80Kinds_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("size");

    QTest::newRow("83i") << "shot.83I" << OracleModel::Ti83 << "Pic1" << 0x07 << QSize(96, 63);
    QTest::newRow("8xi, named by its token") << "Pic3.8XI" << OracleModel::Ti83Plus << "Pic3" << 0x07 << QSize(96, 63);
    QTest::newRow("8ci") << "shot.8CI" << OracleModel::Ti84PlusCe << "Pic1" << 0x07 << QSize(266, 165);
    QTest::newRow("8ca") << "shot.8CA" << OracleModel::Ti84PlusCe << "Image1" << 0x1A << QSize(133, 83);
}

// Through the real Save As dialog, from a canvas in greys and colours near
// the CE's own; libtifiles reads what was written, and its pixels are
// the canvas's: black only in a picture, each the nearest palette colour
// in a colour picture, the nearest RGB565 in an image.
void FamilyTest::savesZ80Kinds()
{
    QFETCH(QString, fileName);
    QFETCH(OracleModel, model);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QSize, size);

    const QList<QRgb> palette = QtCeColourTable();
    QImage canvas = WhiteImage(40, 20);
    QImage expected = WhiteImage(size.width(), size.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb near = palette.at(1 + (x + y) % 15);
            const QRgb shade = qRgb(qBound(0, qRed(near) + 3, 255), qBound(0, qGreen(near) - 2, 255), qBound(0, qBlue(near) + 2, 255));
            canvas.setPixel(x, y, shade);
            const bool black = qGray(near) == 0;
            expected.setPixel(x, y, type == 0x1A ? RgbOf565(Rgb565Of(shade)) : size.width() == 266 ? near
                                    : black && shade == qRgb(0, 0, 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    // A pure black pixel stays black in every kind.
    canvas.setPixel(0, 0, qRgb(0, 0, 0));
    expected.setPixel(0, 0, type == 0x1A || size.width() != 266 ? qRgb(0, 0, 0) : palette.at(NearestCeColour(qRgb(0, 0, 0))));
    const OracleFile read = SaveThroughDialog(canvas, file("colours.bmp"), file(fileName));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.model, model == OracleModel::Ti84PlusCe ? OracleModel::Ti83Plus : model);
    QCOMPARE(read.storedChecksum, read.checksum);
    QCOMPARE(read.variables.size(), 1);
    QCOMPARE(read.variables.first().name, name);
    QCOMPARE(read.variables.first().type, type);
    const QImage written = Z80Pixels(read.variables.first().data, type);
    // The canvas fills the top left corner; the rest of the kind's picture is blank.
    QCOMPARE(written.copy(0, 0, 40, 20), Rgb32(expected).copy(0, 0, 40, 20));
}

void FamilyTest::savesTheCePicture_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("written");
    QTest::newRow("as a CE picture") << "again.8ci" << true;
    QTest::newRow("as a PNG") << "again.png" << true;
    QTest::newRow("as a TI-92 picture") << "again.92i" << false;
    QTest::newRow("as a bitmap") << "again.bmp" << false;
    QTest::newRow("as a CE image") << "again.8ca" << false;
}

// A CE colour picture goes to the dialog; the kinds that cannot hold it
// are refused there, with the beep and the message.
void FamilyTest::savesTheCePicture()
{
    QFETCH(QString, fileName);
    QFETCH(bool, written);
    QImage indices(265, 165, QImage::Format_Indexed8);
    indices.setColorCount(16);
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            indices.setPixel(x, y, 1 + (x + 2 * y) % 15);
    QCOMPARE(OracleWrite(file("ce.8ci"), OracleModel::Ti84PlusCe,
                         {{{}, "Pic2", 0x07, OracleColourPictureData(indices), 0x0A, true}}), 0);
    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(file("ce.8ci")); });
    const QImage shown = Rgb32(window.canvas().image());
    QFile::remove(file(fileName));
    ModalScript script(written ? QList<ModalScript::Action>{ChooseFile(file(fileName))}
                               : QList<ModalScript::Action>{ChooseFile(file(fileName)), PressOk()});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    if (!written) {
        QCOMPARE(script.messages().size(), 1);
        VerifyPlainMessage(script.messages().first(), QStringLiteral("This picture is too large"));
        QVERIFY(!QFile::exists(file(fileName)));
        return;
    }
    QVERIFY(script.messages().isEmpty());
    if (fileName.endsWith(u".png")) {
        QCOMPARE(Rgb32(QImage(file(fileName))), shown);
        return;
    }
    const OracleFile read = OracleRead(file(fileName));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.variables.size(), 1);
    QCOMPARE(Z80Pixels(read.variables.first().data, 0x07).copy(0, 0, 265, 165), shown.copy(0, 0, 265, 165));
}

void FamilyTest::imagesOnTheCommandLine_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("format");
    QTest::newRow("PNG") << "shape.png" << "PNG";
    QTest::newRow("BMP") << "shape.bmp" << "BMP";
    QTest::newRow("JPEG, upper case") << "SHAPE.JPG" << "JPG";
}

// Shown as Load shows a bitmap, not decoded as TI-92 bytes.
void FamilyTest::imagesOnTheCommandLine()
{
    QFETCH(QString, fileName);
    QFETCH(QString, format);

    const QImage picture = TestPattern(40, 25);
    QVERIFY(picture.save(file(fileName), format.toLatin1()));
    const Shown shown = Open(Route::CommandLine, file(fileName));
    QVERIFY(shown.messages.isEmpty());
    QCOMPARE(shown.text1, QStringLiteral("Bitmap picture"));
    // A JPEG is shown as Qt decodes it; the others hold their pixels exactly.
    QCOMPARE(shown.picture, format == u"JPG" ? Rgb32(QImage(file(fileName))) : Rgb32(picture));
}

// A variable name with a line break in it, found by the fuzzer: the viewer,
// info and convert all read the one picture with the same fields.
void FamilyTest::oneReadingEverywhere()
{
    const QString path = QStringLiteral(CORVANE_TEST_DATA "/fuzz-regressions/ti92reader/line-break-in-name.92i");
    const QByteArray bytes = ReadBytes(path);
    const QString name = QString::fromLatin1(bytes.mid(0x40, 8));
    const QString folder = QString::fromLatin1(bytes.mid(0x0A, 8)).section(QChar(0), 0, 0);

    const Shown viewer = Open(Route::CommandLine, path);
    QVERIFY(viewer.messages.isEmpty());
    // A text box keeps the name's line break, shown as a line feed.
    QCOMPARE(viewer.text1, QStringLiteral("TI Variable : %1\nTI Folder : %2\nRows :  1\nCols :  8\nSize :  32770 bytes")
                               .arg(QString(name).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), folder));

    // info prints the name on one line, its control characters spelled out.
    const Run info = Convert({"info", path});
    QString printable;
    for (const QChar c : name)
        printable += c.unicode() < 0x20 ? QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper()
                                        : QString(c);
    const QStringList lines = QString::fromUtf8(info.out).split(u'\n');
    QCOMPARE(lines.mid(3, 5), (QStringList{"TI Variable : " + printable, "TI Folder : " + folder, "Rows :  1",
                                           "Cols :  8", "Size :  32770 bytes"}));

    // convert draws the same pixels, and says what info says is wrong.
    const Run convert = Convert({"convert", path, file("same.pbm")});
    QCOMPARE(convert.exitCode, 1);
    const QString check = lines.filter(QStringLiteral("Check : ")).value(0).mid(8);
    QVERIFY2(!check.isEmpty() && QString::fromUtf8(convert.err).contains(QStringLiteral("damaged (%1)").arg(check)),
             convert.err.constData());
    QCOMPARE(Rgb32(QImage(file("same.pbm"))), viewer.picture);
}

QTEST_MAIN(FamilyTest)
#include "tst_family.moc"
