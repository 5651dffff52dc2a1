// The converter's rules for what a calculator can use, through the real
// program: names, sizes by the target model, black lines at any scale,
// groups both ways, and reports that never pass a loss for success. Every
// TI file it writes is read back by libtifiles.
#include "clitestsupport.h"
#include "testpictures.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

Q_DECLARE_METATYPE(OracleModel)

namespace {




QImage white(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Black squares along the diagonal, to tell pictures apart.
QImage marked(int width, int height, int step)
{
    QImage image = white(width, height);
    for (int i = 0; i < qMin(width, height); i += step)
        image.setPixel(i, i, qRgb(0, 0, 0));
    return image;
}

// A variable's pixels as an image, black on white.
QImage pictureOf(const OracleVariable &var)
{
    return OraclePictureImage(var.data).convertToFormat(QImage::Format_RGB32);
}

QStringList errLines(const Run &run)
{
    return run.err.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestConvertRules : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void namesFromFiles_data();
    void namesFromFiles();
    void nameRulesOncePerRun();
    void refusedOptions_data();
    void refusedOptions();
    void sizes_data();
    void sizes();
    void lineArtKeepsItsLines_data();
    void lineArtKeepsItsLines();
    void nothingBlackIsSaid();
    void defaultRuleForAPhotograph_data();
    void defaultRuleForAPhotograph();
    void photographTone_data();
    void photographTone();
    void documentsAndScreenshots_data();
    void documentsAndScreenshots();
    void shapes_data();
    void shapes();
    void groupMembersKeepTheirFolders();
    void writesGroups_data();
    void writesGroups();
    void groupNamesEachOnce();
    void namesUniqueInABatch_data();
    void namesUniqueInABatch();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void imagePluginsKeepQuiet();
    void animations_data();
    void animations();
    void standardInputAndOutput();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Run run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runConverter(arguments, m_dir->path(), input);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertRules::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConvertRules::namesFromFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");   // what stderr says of it; empty for nothing

    const QString named = QStringLiteral("corvane-convert: %1: the variable is named %2");
    const QString lower = QStringLiteral("corvane-convert: variable names are in lower case, as the calculator types them");
    const QString shortened = QStringLiteral("corvane-convert: variable names are shortened to 8 characters");
    QTest::newRow("a space") << "my pic.png" << "mypic" << named.arg("my pic.png", "mypic");
    QTest::newRow("a dash") << "leaf-fit.png" << "leaffit" << named.arg("leaf-fit.png", "leaffit");
    QTest::newRow("a digit first") << "1photo.png" << "photo" << named.arg("1photo.png", "photo");
    QTest::newRow("upper case") << "IMG_2034.png" << "img_2034" << lower;
    QTest::newRow("a long camera name") << "IMG_20230101_123456.png" << "img_2023" << shortened;
    QTest::newRow("nine letters") << "ninechars.png" << "ninechar" << shortened;
    QTest::newRow("nothing left") << "__-2.png" << "pic" << named.arg("__-2.png", "pic");
    QTest::newRow("non-ASCII dropped") << "ét€é.png" << "t" << named.arg("ét€é.png", "t");
    QTest::newRow("already valid") << "sunset.png" << "sunset" << "";
}

// Named after the file, as a calculator can type and keep it, and the
// report says when that is not the file's own name: a rule every name
// follows once, anything else for the file.
void TestConvertRules::namesFromFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, note);

    QVERIFY(marked(20, 10, 3).save(path(file), "PNG"));
    const Run result = run({"convert", "--to", "92i", "-d", "out", file});
    QCOMPARE(result.exitCode, 0);
    const QString stem = file.section(u'.', 0, 0);
    const QStringList said = errLines(result).filter(QStringLiteral("variable"));
    if (note.isEmpty())
        QCOMPARE(said, QStringList());
    else
        QVERIFY2(said.contains(note), qPrintable(said.join(u'\n')));

    const OracleFile read = OracleRead(path("out/" + stem + ".92i"));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.variables.value(0).name, name);
    QCOMPARE(pictureOf(read.variables.value(0)), marked(20, 10, 3));
}

void TestConvertRules::refusedOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");   // a part of the one message

    const QStringList in{"a.png", "out.92i"};
    QTest::newRow("name, a digit first") << QStringList{"convert", "--name", "1photo"} + in << "must begin with a letter";
    QTest::newRow("name, a space") << QStringList{"convert", "--name", "my pic"} + in << "only letters, digits and _";
    QTest::newRow("name, upper case") << QStringList{"convert", "--name", "Photo"} + in << "lower case";
    QTest::newRow("name, a dash") << QStringList{"convert", "--name", "leaf-fit"} + in << "only letters, digits and _";
    // Shown as typed: a "%1" in it stays as it is.
    QTest::newRow("name, %1 and too long") << QStringList{"convert", "--name", "%1abcdefghi"} + in
                                           << "\"%1abcdefghi\" has 11";
    QTest::newRow("name, %1") << QStringList{"convert", "--name", "%1"} + in << "\"%1\" is not a name";
    QTest::newRow("name, Cyrillic") << QStringList{"convert", "--name", "кот"} + in << "\"к\" (U+043A)";
    QTest::newRow("folder, Cyrillic") << QStringList{"convert", "--folder", "дом"} + in << "\"д\" (U+0434)";
    QTest::newRow("comment, CJK") << QStringList{"convert", "--comment", "猫の写真"} + in << "\"猫\" (U+732B)";
    QTest::newRow("comment, emoji") << QStringList{"convert", "--comment", "a 😀"} + in << "(U+1F600)";
    QTest::newRow("name for two inputs") << QStringList{"convert", "--name", "pic", "-d", "out", "a.png", "b.png"}
                                         << "--name goes with one INPUT";
    QTest::newRow("name for two inputs, one output")
        << QStringList{"convert", "--name", "pic", "--output", "x.92i", "a.png", "b.png"} << "--name goes with one INPUT";
    QTest::newRow("fit, a box too large") << QStringList{"convert", "--fit", "256x10"} + in << "--fit takes a box";
    QTest::newRow("fit, an empty box") << QStringList{"convert", "--fit=0x10"} + in << "--fit takes a box";
    QTest::newRow("a group kind into a folder") << QStringList{"convert", "--to", "92g", "-d", "out", "a.png"}
                                                << "a group kind goes with --output";
    QTest::newRow("standard output without a kind") << QStringList{"convert", "a.png", "-"} << "needs --to";
    QTest::newRow("light, unknown") << QStringList{"convert", "--light", "bright"} + in << "--light takes lightness or linear";
    QTest::newRow("dither, unknown") << QStringList{"convert", "--dither=dither"} + in
                                     << "--dither takes dbs, floyd-steinberg, atkinson, ordered or none";
}

// Wrong usage: exit 2, one message saying why, nothing written.
void TestConvertRules::refusedOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);

    QVERIFY(marked(8, 8, 2).save(path("a.png"), "PNG"));
    QVERIFY(marked(8, 8, 3).save(path("b.png"), "PNG"));
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith(QLatin1String("corvane-convert: ")) && result.err.contains(said),
             qPrintable(result.err));
    QVERIFY(result.outBytes.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"a.png", "b.png"}));
}

void TestConvertRules::sizes_data()
{
    QTest::addColumn<QString>("input");        // "ti": a 240 x 128 TI-92 picture by libtifiles, else an image
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QSize>("result");         // invalid: refused
    QTest::addColumn<QString>("said");

    // A TI picture larger than the screen is still a sound picture: its
    // own size goes into an image.
    QTest::newRow("240 x 128 TI picture to PNG") << "ti" << QSize(240, 128) << QStringList{} << "big.png"
                                                 << QSize(240, 128) << "";
    QTest::newRow("240 x 128 TI picture to BMP") << "ti" << QSize(240, 128) << QStringList{} << "big.bmp"
                                                 << QSize(240, 128) << "";
    QTest::newRow("a large image to PBM") << "png" << QSize(640, 480) << QStringList{} << "big.pbm" << QSize(640, 480) << "";
    // Too large for the target: scaled down unasked, and said so; --fit
    // none refuses it, naming what the target holds.
    const QStringList none{"--fit", "none"};
    QTest::newRow("to the TI-89, too large") << "png" << QSize(160, 77) << none << "out.89i" << QSize()
                                             << "A TI-89 picture holds at most 159 x 77 pixels.";
    QTest::newRow("to the TI-89, fitted") << "png" << QSize(160, 77) << QStringList{} << "out.89i" << QSize(159, 77)
                                          << "in.png: scaled down to fit: 159 x 77";
    QTest::newRow("to the TI-89, largest") << "png" << QSize(159, 77) << none << "out.89i" << QSize(159, 77) << "";
    QTest::newRow("to the TI-89, fit") << "png" << QSize(300, 200) << QStringList{"--fit"} << "out.89i" << QSize(116, 77)
                                       << "";
    QTest::newRow("to the Voyage 200, too large") << "png" << QSize(240, 100) << none << "out.v2i" << QSize()
                                                  << "A Voyage 200 picture holds at most 239 x 103 pixels";
    // A TI picture larger than the TI-89's screen, into a TI-89 picture.
    QTest::newRow("a TI-92 picture to the TI-89") << "ti" << QSize(240, 128) << QStringList{} << "out.89i" << QSize(144, 77)
                                                  << "big.92i: scaled down to fit: 144 x 77";
    // A Z80 picture holds exactly its kind's pixels, which is not always its graph screen.
    QTest::newRow("to a TI-83 Plus picture, too large") << "png" << QSize(97, 63) << none << "out.8xi" << QSize()
                                                        << "picture holds 96 x 63 pixels";
    QTest::newRow("to a TI-83 Plus picture, fitted") << "png" << QSize(192, 63) << QStringList{} << "out.8xi" << QSize(96, 63)
                                                     << "in.png: scaled down to fit: 96 x 32";
    QTest::newRow("to a TI-84 Plus CE image, too large") << "png" << QSize(134, 83) << none << "out.8ca"
                                                         << QSize() << "A TI-84 Plus CE image holds 133 x 83 pixels.";
    QTest::newRow("to the TI-92, fit") << "png" << QSize(478, 206) << QStringList{"--fit"} << "out.92i"
                                       << QSize(239, 103) << "";
    QTest::newRow("a box") << "png" << QSize(400, 100) << QStringList{"--fit", "100x60"} << "out.92i"
                           << QSize(100, 25) << "";
    QTest::newRow("a box larger than the screen") << "png" << QSize(1000, 1000) << QStringList{"--fit=255x255"}
                                                  << "out.9xi" << QSize(255, 255) << "";
    QTest::newRow("a box for an image") << "png" << QSize(1000, 500) << QStringList{"--fit", "200x200"} << "out.png"
                                        << QSize(200, 100) << "";
}

void TestConvertRules::sizes()
{
    QFETCH(QString, input);
    QFETCH(QSize, size);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QSize, result);
    QFETCH(QString, said);

    const QImage picture = marked(size.width(), size.height(), 1);
    QString file;
    if (input == u"ti") {
        file = QStringLiteral("big.92i");
        QCOMPARE(OracleWrite(path(file), OracleModel::Ti92, {{"main", "big", 0x10, OraclePictureData(picture)}}), 0);
    } else {
        file = QStringLiteral("in.png");
        QVERIFY(picture.save(path(file), "PNG"));
    }
    const Run outcome = run(QStringList{"convert"} + options + QStringList{file, output});
    if (!result.isValid()) {
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(said) && outcome.err.contains(QStringLiteral("This picture is too large")),
                 qPrintable(outcome.err));
        QVERIFY(!QFileInfo::exists(path(output)));
        return;
    }
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    QImage written;
    if (output.endsWith(QLatin1String("i"))) {
        const OracleFile read = OracleRead(path(output));
        QCOMPARE(read.error, 0);
        written = output.endsWith(QLatin1String("8xi")) ? OracleZ80PictureImage(read.variables.value(0)).convertToFormat(QImage::Format_RGB32)
                                                        : pictureOf(read.variables.value(0));
    } else {
        written = QImage(path(output)).convertToFormat(QImage::Format_RGB32);
    }
    QCOMPARE(written.size(), result);
    if (result == size)
        QCOMPARE(written, picture);
}

void TestConvertRules::lineArtKeepsItsLines_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("fit");
    QTest::addColumn<QStringList>("rule");
    for (const QSize size : {QSize(478, 206), QSize(1200, 600), QSize(4000, 1000)}) {
        for (const char *rule : {"--black-only", ""}) {
            const QStringList options = *rule ? QStringList{rule} : QStringList{};
            const char *name = *rule ? rule : "default";
            QTest::addRow("%dx%d to the screen, %s", size.width(), size.height(), name)
                << size << QStringList{"--fit"} << options;
            QTest::addRow("%dx%d into 40x20, %s", size.width(), size.height(), name)
                << size << QStringList{"--fit", "40x20"} << options;
        }
    }
}

// One-pixel black lines, scaled down with --black-only or by the default
// rule, which takes the drawing for line art: every line is still there,
// black, in the row or column that holds most of it (the one before, where
// it is split evenly).
void TestConvertRules::lineArtKeepsItsLines()
{
    QFETCH(QSize, size);
    QFETCH(QStringList, fit);
    QFETCH(QStringList, rule);

    QImage art = white(size.width(), size.height());
    QList<int> columns;
    QList<int> rows;
    for (int x = 3; x < size.width(); x += size.width() / 7)
        columns << x;
    for (int y = 2; y < size.height(); y += size.height() / 5)
        rows << y;
    for (const int x : columns)
        for (int y = 0; y < size.height(); ++y)
            art.setPixel(x, y, qRgb(0, 0, 0));
    for (const int y : rows)
        for (int x = 0; x < size.width(); ++x)
            art.setPixel(x, y, qRgb(0, 0, 0));
    // Grey anti-aliasing beside a line, as drawing programs leave it.
    for (int y = 0; y < size.height(); ++y)
        art.setPixel(columns.first() + 1, y, qRgb(128, 128, 128));
    QVERIFY(art.save(path("art.png"), "PNG"));

    const Run result = run(QStringList{"convert"} + rule + fit + QStringList{"art.png", "art.92i"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    if (rule.isEmpty())
        QVERIFY2(result.err.startsWith(QStringLiteral("corvane-convert: art.png: line art: thresholded at ")),
                 qPrintable(result.err));
    const OracleFile read = OracleRead(path("art.92i"));
    QCOMPARE(read.error, 0);
    const QImage scaled = pictureOf(read.variables.value(0));
    for (const int x : columns) {
        const int at = int(((2 * qint64(x) + 1) * scaled.width() - 1) / (2 * qint64(size.width())));
        for (int y = 0; y < scaled.height(); ++y)
            QVERIFY2(scaled.pixel(at, y) == qRgb(0, 0, 0), qPrintable(QStringLiteral("column %1, row %2").arg(at).arg(y)));
    }
    for (const int y : rows) {
        const int at = int(((2 * qint64(y) + 1) * scaled.height() - 1) / (2 * qint64(size.height())));
        for (int x = 0; x < scaled.width(); ++x)
            QVERIFY2(scaled.pixel(x, at) == qRgb(0, 0, 0), qPrintable(QStringLiteral("row %1, column %2").arg(at).arg(x)));
    }
}

// A picture with dark content that no rule turns black is still
// converted, and the user is told which option to try.
void TestConvertRules::nothingBlackIsSaid()
{
    QImage grey = white(30, 10);
    grey.fill(qRgb(150, 150, 150));
    QVERIFY(grey.save(path("grey.png"), "PNG"));

    const Run threshold = run({"convert", "grey.png", "grey.92i"});
    QCOMPARE(threshold.exitCode, 0);
    QVERIFY2(threshold.err.contains(QStringLiteral("nothing came out black")) && threshold.err.contains(QStringLiteral("--dither")),
             qPrintable(threshold.err));
    QCOMPARE(OracleRead(path("grey.92i")).error, 0);

    const Run blackOnly = run({"convert", "--black-only", "grey.png", "grey.9xi"});
    QCOMPARE(blackOnly.exitCode, 0);
    QVERIFY2(blackOnly.err.contains(QStringLiteral("--threshold or --dither")), qPrintable(blackOnly.err));

    // A light picture has nothing to show in black, and nothing but the
    // rule it chose is said.
    grey.fill(qRgb(230, 230, 230));
    QVERIFY(grey.save(path("light.png"), "PNG"));
    const Run light = run({"convert", "light.png", "light.92i"});
    QCOMPARE(light.exitCode, 0);
    QCOMPARE(light.err, QStringLiteral("corvane-convert: light.png: line art: thresholded at 128; --dither for shades\n"));

    // Dithering finds black in the grey.
    const Run dither = run({"convert", "--dither", "grey.png", "dither.92i"});
    QCOMPARE(dither.err, QString());
}

void TestConvertRules::defaultRuleForAPhotograph_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("said");   // empty: nothing

    // Binary search from Floyd-Steinberg's dots, by default (the quality
    // benchmark's sheets and measures chose it).
    QTest::newRow("TI-92") << QStringList{} << "photo.92i"
                           << "corvane-convert: photo.png: photograph: dithered (direct binary search); --threshold to keep lines\n";
    QTest::newRow("TI-84 Plus") << QStringList{} << "photo.8xi"
                                << "corvane-convert: photo.png: photograph: dithered (direct binary search); --threshold to keep lines\n";
    QTest::newRow("binary search asked for") << QStringList{"--dither=dbs"} << "photo.92i" << "";
    QTest::newRow("Floyd-Steinberg in linear light") << QStringList{"--dither=floyd-steinberg", "--light", "linear"}
                                                     << "photo.92i" << "";
    QTest::newRow("Atkinson asked for") << QStringList{"--dither=atkinson"} << "photo.92i" << "";
    QTest::newRow("ordered asked for") << QStringList{"--dither", "ordered"} << "photo.89i" << "";
    QTest::newRow("a threshold asked for") << QStringList{"--threshold", "100"} << "photo.92i" << "";
}

// A photograph, scaled down: dithered by default and said so; an explicit
// rule wins and nothing is said. Never almost all black or all white.
void TestConvertRules::defaultRuleForAPhotograph()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QString, said);

    const QImage photo = TestPhotograph(640, 480, 11);
    QVERIFY(photo.save(path("photo.png"), "PNG"));

    const Run result = run(QStringList{"convert", "--fit"} + options + QStringList{"photo.png", output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.err, said);
    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    const QImage written = output.endsWith(QLatin1String("8xi")) ? OracleZ80PictureImage(read.variables.value(0))
                                                                 : pictureOf(read.variables.value(0));
    // The picture's own part, without a letterbox.
    const QImage picture = written.convertToFormat(QImage::Format_RGB32)
                               .copy(written.width() == 96 ? QRect(0, 0, 84, 63) : written.rect());
    int black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            black += picture.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    const double share = double(black) / (picture.width() * picture.height());
    QVERIFY2(share > 0.05 && share < 0.95, qPrintable(QString::number(share)));
}

void TestConvertRules::photographTone_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("white");   // the share of white dots a grey of L* 50 makes

    // Resolved dots weighed by lightness: half white; in linear light its
    // light, 18 %.
    QTest::newRow("default") << QStringList{} << 0.5;
    QTest::newRow("--light lightness") << QStringList{"--dither", "--light", "lightness"} << 0.5;
    QTest::newRow("--light linear") << QStringList{"--dither", "--light=linear"} << 0.184;
    QTest::newRow("Floyd-Steinberg, linear") << QStringList{"--dither=floyd-steinberg", "--light", "linear"} << 0.184;
}

// A photograph of middle grey (L* 50) as much lighter or darker shade
// noise: the picture keeps its mean lightness, not about a quarter white
// as in linear light.
void TestConvertRules::photographTone()
{
    QFETCH(QStringList, options);
    QFETCH(double, white);

    QImage grey(478, 206, QImage::Format_RGB32);
    std::uint32_t seed = 9;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int g = 119 + int(seed >> 29) - 4;
            grey.setPixel(x, y, qRgb(g, g, g));
        }
    QVERIFY(grey.save(path("grey.png"), "PNG"));
    const Run result = run(QStringList{"convert", "--fit"} + options + QStringList{"grey.png", "grey.92i"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QImage written = pictureOf(OracleRead(path("grey.92i")).variables.value(0));
    QCOMPARE(written.size(), QSize(239, 103));
    int whites = 0;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            whites += written.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    const double share = double(whites) / (239.0 * 103);
    QVERIFY2(std::abs(share - white) < 0.03, qPrintable(QString::number(share)));
}

void TestConvertRules::documentsAndScreenshots_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");   // after "corvane-convert: in.png: "; empty: nothing

    QTest::newRow("a photographed page") << "document" << QStringList{} << "document: adaptive threshold; --dither for shades";
    QTest::newRow("a page, dithered as asked") << "document" << QStringList{"--dither"} << "";
    QTest::newRow("a page, at a threshold asked for") << "document" << QStringList{"--threshold", "100"} << "";
    QTest::newRow("a grey window") << "window" << QStringList{} << "line art: thresholded at 128; --dither for shades";
}

// A page keeps its writing and loses its shadow; a grey window stays
// white with its text black; --dither and --threshold still choose.
void TestConvertRules::documentsAndScreenshots()
{
    QFETCH(QString, picture);
    QFETCH(QStringList, options);
    QFETCH(QString, said);

    // The page scaled onto the TI-92's screen, the window at its own size.
    const bool page = picture == u"document";
    const QImage source = page ? TestDocument() : TestGreyWindow();
    QVERIFY(source.save(path("in.png"), "PNG"));
    const Run result = run(QStringList{"convert"} + (page ? QStringList{"--fit"} : QStringList{}) + options
                           + QStringList{"in.png", page ? "out.92i" : "out.pbm"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(result.err, said.isEmpty() ? QString() : QStringLiteral("corvane-convert: in.png: %1\n").arg(said));
    QImage written;
    if (page) {
        const OracleFile read = OracleRead(path("out.92i"));
        QCOMPARE(read.error, 0);
        written = pictureOf(read.variables.value(0));
    } else {
        written = QImage(path("out.pbm")).convertToFormat(QImage::Format_RGB32);
    }
    const auto whiteShare = [&](QRect area) {
        int whites = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                whites += written.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        return double(whites) / (double(area.width()) * area.height());
    };
    if (!options.isEmpty())
        return;
    if (picture == u"window") {
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                QVERIFY2((written.pixel(x, y) == qRgb(0, 0, 0)) == (qGray(source.pixel(x, y)) < 100),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        return;
    }
    // The page at 137 x 103: the rows without writing white in the shadow
    // and out of it, each line of writing with ink on both sides.
    QCOMPARE(written.size(), QSize(137, 103));
    const double scale = 137.0 / 640;
    QVERIFY(whiteShare(QRect(0, 90, 137, 13)) > 0.98);
    for (int line = 0; line < 7; ++line) {
        const int top = int((60 + line * 48 - 16) * scale);
        for (const QRect half : {QRect(13, top, 38, 4), QRect(71, top, 55, 4)})
            QVERIFY2(whiteShare(half) < 0.92, qPrintable(QStringLiteral("line %1 at %2").arg(line).arg(half.x())));
    }
}

void TestConvertRules::shapes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("black");   // where the picture's black is; the rest is white

    // The source: 400 x 100, black but for a white margin of 80 at either
    // end and a white band 8 wide down its middle.
    // Cover shows 400 x 100 at 103/100: the middle 232 columns, the
    // margins cropped; a free kind takes the screen.
    QTest::newRow("cover, TI-92") << QStringList{"--fit", "cover"} << "out.92i" << QSize(239, 103) << QRect();
    // Fit into a fixed size: 96 x 24 in the middle of 96 x 63.
    QTest::newRow("fit, TI-84 Plus") << QStringList{"--fit"} << "out.8xi" << QSize(96, 63) << QRect(0, 19, 96, 24);
    QTest::newRow("fit, TI-84 Plus, black") << QStringList{"--fit", "--background", "black"} << "out.8xi"
                                            << QSize(96, 63) << QRect(0, 0, 96, 63);
    // A free size has no letterbox.
    QTest::newRow("fit, TI-92") << QStringList{"--fit"} << "out.92i" << QSize(239, 60) << QRect(0, 0, 239, 60);
    QTest::newRow("stretch, TI-89") << QStringList{"--fit=stretch"} << "out.89i" << QSize(159, 77) << QRect(0, 0, 159, 77);
    QTest::newRow("cover, TI-84 Plus") << QStringList{"--fit", "cover"} << "out.8xi" << QSize(96, 63) << QRect();
}

// --fit cover, stretch and the letterbox, through libtifiles. With cover
// the margins are gone and the middle line stays in the middle.
void TestConvertRules::shapes()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QSize, size);
    QFETCH(QRect, black);

    QImage source = white(400, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 80; x < 320; ++x)
            source.setPixel(x, y, x >= 196 && x < 204 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const bool cover = options.contains(u"cover");
    if (!cover) {
        source = QImage(400, 100, QImage::Format_RGB32);
        source.fill(Qt::black);
    }
    QVERIFY(source.save(path("in.png"), "PNG"));
    const Run result = run(QStringList{"convert", "--black-only"} + options + QStringList{"in.png", output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    const QImage written = (output.endsWith(QLatin1String("8xi")) ? OracleZ80PictureImage(read.variables.value(0))
                                                                  : pictureOf(read.variables.value(0)))
                               .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), size);
    if (!cover) {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2((written.pixel(x, y) == qRgb(0, 0, 0)) == black.contains(x, y),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        return;
    }
    // Cover: black to the edges but for the band in the middle.
    QList<int> whiteColumns;
    for (int x = 0; x < size.width(); ++x) {
        int whites = 0;
        for (int y = 0; y < size.height(); ++y)
            whites += written.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        QVERIFY2(whites == 0 || whites == size.height(), qPrintable(QString::number(x)));
        if (whites)
            whiteColumns << x;
    }
    QVERIFY(!whiteColumns.isEmpty());
    const int middle = (whiteColumns.first() + whiteColumns.last()) / 2;
    QVERIFY2(qAbs(middle - (size.width() - 1) / 2) <= 1 && whiteColumns.last() - whiteColumns.first() < 10,
             qPrintable(QStringLiteral("%1 to %2").arg(whiteColumns.first()).arg(whiteColumns.last())));
}

void TestConvertRules::groupMembersKeepTheirFolders()
{
    QCOMPARE(OracleWrite(path("pics.92g"), OracleModel::Ti92, mixedGroup()), 0);
    Run result = run({"convert", "-d", "out", "pics.92g"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(OracleRead(path("out/edges.92i")).variables.value(0).folder, QStringLiteral("main"));
    QCOMPARE(OracleRead(path("out/corner.92i")).variables.value(0).folder, QStringLiteral("work"));

    result = run({"convert", "--folder", "trips", "-d", "moved", "pics.92g"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(OracleRead(path("moved/corner.92i")).variables.value(0).folder, QStringLiteral("trips"));
}

void TestConvertRules::writesGroups_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OracleModel>("model");       // by the signature
    QTest::addColumn<OracleModel>("modelOfName");
    QTest::newRow("92g") << "92g" << OracleModel::Ti92 << OracleModel::Ti92;
    QTest::newRow("9xg") << "9xg" << OracleModel::Ti92Plus << OracleModel::Ti92Plus;
    QTest::newRow("v2g") << "v2g" << OracleModel::Ti92Plus << OracleModel::V200;
    QTest::newRow("89g") << "89g" << OracleModel::Ti89 << OracleModel::Ti89;
}

// Every input's pictures in one group file that libtifiles reads as one:
// names, folders and pixels, a group's own members included.
void TestConvertRules::writesGroups()
{
    QFETCH(QString, kind);
    QFETCH(OracleModel, model);
    QFETCH(OracleModel, modelOfName);

    QVERIFY(marked(20, 10, 2).save(path("Sunset Sky.png"), "PNG"));
    QCOMPARE(WriteWithTifiles(path("single.92i"), "one", "keep", marked(12, 6, 3)), QString());
    QCOMPARE(OracleWrite(path("pics.92g"), OracleModel::Ti92, mixedGroup()), 0);
    const QString output = QStringLiteral("all.") + kind;

    const Run result = run({"convert", "--to", kind, "--output", output, "Sunset Sky.png", "single.92i", "pics.92g"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.fileClass, 2);
    QCOMPARE(read.model, model);
    QCOMPARE(read.modelOfName, modelOfName);
    QStringList names;
    for (const OracleVariable &var : read.variables)
        names << var.folder + u'\\' + var.name;
    // The folders in the order they first come, each with its variables.
    QCOMPARE(names, (QStringList{"main\\sunsetsk", "main\\edges", "keep\\single", "work\\corner"}));
    QCOMPARE(pictureOf(read.variables.at(0)), marked(20, 10, 2));
    QCOMPARE(pictureOf(read.variables.at(2)), marked(12, 6, 3));
    QCOMPARE(read.variables.at(1).data, mixedGroup().at(0).data);
    QCOMPARE(read.variables.at(3).data, mixedGroup().at(2).data);
    QCOMPARE(read.storedChecksum, read.checksum);

    // And back into files, one per variable.
    const Run back = run({"convert", "-d", "back", output});
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    QCOMPARE(QDir(path("back")).entryList(QDir::Files).size(), 4);
}

// Names made from files are numbered where two come out alike; a
// variable's own name is kept, and a second of it refused, naming both.
void TestConvertRules::groupNamesEachOnce()
{
    QVERIFY(marked(10, 5, 2).save(path("a.png"), "PNG"));
    QDir().mkpath(path("other"));
    QVERIFY(marked(10, 5, 3).save(path("other/A.bmp"), "BMP"));
    const Run made = run({"convert", "--output", "two.92g", "a.png", "other/A.bmp"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QVERIFY2(made.err.contains(QStringLiteral("corvane-convert: other/A.bmp: the variable is named a2, as a.png is a\n")),
             qPrintable(made.err));
    const OracleFile read = OracleRead(path("two.92g"));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.variables.size(), 2);
    QCOMPARE(read.variables.at(0).name, QStringLiteral("a"));
    QCOMPARE(pictureOf(read.variables.at(0)), marked(10, 5, 2));
    QCOMPARE(read.variables.at(1).name, QStringLiteral("a2"));
    QCOMPARE(pictureOf(read.variables.at(1)), marked(10, 5, 3));

    QCOMPARE(OracleWrite(path("pics.92g"), OracleModel::Ti92, mixedGroup()), 0);
    QCOMPARE(OracleWrite(path("copy.92g"), OracleModel::Ti92, mixedGroup()), 0);
    const Run own = run({"convert", "--output", "dup.92g", "pics.92g", "copy.92g"});
    QCOMPARE(own.exitCode, 1);
    QVERIFY2(own.err.contains(QStringLiteral("pics.92g: edges and copy.92g: edges would both be the variable main\\edges")),
             qPrintable(own.err));
    QCOMPARE(OracleRead(path("dup.92g")).variables.size(), 2);
}

void TestConvertRules::namesUniqueInABatch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("inputs");   // PNGs; an .8xi holds Pic5
    QTest::addColumn<QStringList>("names");    // of each output in turn; empty: not written
    QTest::addColumn<QStringList>("said");     // lines of stderr among the others

    const QStringList abc{"a.png", "b.png", "c.png"};
    const QString token = QStringLiteral("corvane-convert: %1: the variable is named %2");
    // Each picture of a run a variable of its own: on the Z80 models the
    // tokens in the order of the inputs, as a group takes them.
    QTest::newRow("TI-83 Plus pictures") << "8xi" << abc << QStringList{"Pic1", "Pic2", "Pic3"}
                                         << QStringList{token.arg("a.png", "Pic1"), token.arg("c.png", "Pic3")};
    QTest::newRow("TI-83 pictures") << "83i" << abc << QStringList{"Pic1", "Pic2", "Pic3"} << QStringList{};
    QTest::newRow("CE pictures") << "8ci" << abc << QStringList{"Pic1", "Pic2", "Pic3"} << QStringList{};
    QTest::newRow("CE images") << "8ca" << abc << QStringList{"Image1", "Image2", "Image3"}
                               << QStringList{token.arg("b.png", "Image2")};
    QTest::newRow("own tokens kept where free") << "8xi" << QStringList{"own.8xi", "x.png", "again.8xi"}
                                                << QStringList{"Pic5", "Pic1", "Pic2"}
                                                << QStringList{token.arg("again.8xi", "Pic2")};
    QStringList eleven;
    QStringList ten;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
    for (const char *name : {"Pic1", "Pic2", "Pic3", "Pic4", "Pic5", "Pic6", "Pic7", "Pic8", "Pic9", "Pic0"})
        ten << QLatin1String(name);
    QTest::newRow("an eleventh refused") << "8xi" << eleven << ten + QStringList{QString()}
                                         << QStringList{"corvane-convert: p10.png: Not written: the calculator tells at most 10 "
                                                        "pictures of this kind apart, Pic1 to Pic9 and Pic0, and this run has "
                                                        "named them all.",
                                                        "corvane-convert: 10 converted, 1 failed"};
    // On the 68k models a name made alike is numbered, and said.
    const QString numbered = QStringLiteral("corvane-convert: %1: the variable is named %2, as %3 is %4");
    QTest::newRow("dates to the TI-89") << "89i" << QStringList{"2024-01.png", "2024-02.png", "2024-03.png"}
                                        << QStringList{"pic", "pic2", "pic3"}
                                        << QStringList{"corvane-convert: 2024-01.png: the variable is named pic",
                                                       numbered.arg("2024-02.png", "pic2", "2024-01.png", "pic"),
                                                       numbered.arg("2024-03.png", "pic3", "2024-01.png", "pic")};
    QTest::newRow("holiday photos to the TI-92 Plus") << "9xi" << QStringList{"holiday_photo_1.png", "holiday_photo_2.png"}
                                                      << QStringList{"holiday_", "holiday2"}
                                                      << QStringList{numbered.arg("holiday_photo_2.png", "holiday2",
                                                                                  "holiday_photo_1.png", "holiday_")};
    QTest::newRow("names alike but for case") << "92i" << QStringList{"Sky.png", "sky.png"} << QStringList{"sky", "sky2"}
                                              << QStringList{numbered.arg("sky.png", "sky2", "Sky.png", "sky")};
    // A number after a digit stands apart: img_1_2, not img_12.
    QTest::newRow("a digit before the number") << "89i" << QStringList{"IMG_1.png", "img_1.png"} << QStringList{"img_1", "img_1_2"}
                                               << QStringList{numbered.arg("img_1.png", "img_1_2", "IMG_1.png", "img_1")};
    QTest::newRow("names all different") << "92i" << QStringList{"sunset.png", "sunrise.png"}
                                         << QStringList{"sunset", "sunrise"} << QStringList{};
}

// convert -d: every variable of a run named once, as a calculator keeps
// one of a name and the last sent would replace the others.
void TestConvertRules::namesUniqueInABatch()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, names);
    QFETCH(QStringList, said);

    const OracleVariable pic5{{}, "Pic5", 0x07, OracleMonoPictureData(marked(96, 63, 5)), 0, false};
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (inputs.at(i).endsWith(QLatin1String(".8xi")))
            QCOMPARE(OracleWrite(path(inputs.at(i)), OracleModel::Ti83Plus, {pic5}), 0);
        else
            QVERIFY(marked(20 + int(i), 10, 3).save(path(inputs.at(i)), "PNG"));
    }
    const Run result = run(QStringList{"convert", "--to", kind, "-d", "out"} + inputs);
    QCOMPARE(result.exitCode, names.contains(QString()) ? 1 : 0);
    const QStringList lines = errLines(result);
    for (const QString &line : said)
        QVERIFY2(lines.contains(line), qPrintable(result.err));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString output = path(QStringLiteral("out/%1.%2").arg(QFileInfo(inputs.at(i)).completeBaseName(), kind));
        if (names.at(i).isEmpty()) {
            QVERIFY2(!QFileInfo::exists(output), qPrintable(output));
            continue;
        }
        const OracleFile read = OracleRead(output);
        QCOMPARE(read.error, 0);
        QCOMPARE(read.variables.value(0).name, names.at(i));
    }
}

void TestConvertRules::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("info") << QStringList{"info", "edges.92i"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("version") << QStringList{"--version"};
    QTest::newRow("a picture to standard output") << QStringList{"convert", "--to", "pbm", "edges.92i", "-"};
}

// stdout on a full disk: exit 1 and a message, not a report that went nowhere.
void TestConvertRules::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QVERIFY(WriteBytes(path("edges.92i"), readFixture("ti92-16x2.92i")));
    const Run result = runConverter(arguments, m_dir->path(), {}, QStringLiteral("/dev/full"));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("cannot be written")) && result.err.contains(QStringLiteral("No space left")),
             qPrintable(result.err));
}

// A PNG whole as a file, whose picture data libpng cannot inflate: one
// line from the converter naming the file, nothing from Qt's image
// plugins in it or beside it.
void TestConvertRules::imagePluginsKeepQuiet()
{
    QByteArray png = ImageBytes(marked(64, 64, 1), "PNG");
    const qsizetype idat = png.indexOf("IDAT");
    const quint32 length = qFromBigEndian<quint32>(png.constData() + idat - 4);
    png.replace(idat + 4, qsizetype(length), QByteArray(qsizetype(length), '\xFF'));
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(png.constData() + idat), uInt(length + 4)));
    qToBigEndian(crc, png.data() + idat + 4 + length);
    QVERIFY(WriteBytes(path("cut.png"), png));
    const Run result = run({"convert", "cut.png", "cut.92i"});
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = errLines(result);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("corvane-convert: cut.png: The image cannot be read")),
             qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("libpng")));
}

void TestConvertRules::animations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("variables");   // of a TI output in turn; empty for an image file
    QTest::addColumn<QList<int>>("frames");       // the frame each picture of the output holds; none: not written
    QTest::addColumn<QString>("said");            // a line of stderr, or nothing at all

    const QString first = QStringLiteral("corvane-convert: anim.gif: an animation of 3 frames: the first is converted; "
                                         "--frame N takes another, a group kind (--to 92g, 83g ...) every frame");
    QTest::newRow("the first, said") << QStringList{"convert", "anim.gif", "a.92i"} << "a.92i" << QStringList{"a"}
                                     << QList<int>{1} << first;
    QTest::newRow("a batch takes the first") << QStringList{"convert", "--to", "png", "-d", "out", "anim.gif"}
                                             << "out/anim.png" << QStringList{} << QList<int>{1} << first;
    QTest::newRow("--frame 2") << QStringList{"convert", "--frame", "2", "anim.gif", "a.png"} << "a.png" << QStringList{}
                               << QList<int>{2} << "";
    QTest::newRow("--frame past the last") << QStringList{"convert", "--frame", "4", "anim.gif", "a.92i"} << "a.92i"
                                           << QStringList{} << QList<int>{}
                                           << "corvane-convert: anim.gif: The image has 3 frames; --frame takes 1 to 3.";
    QTest::newRow("--frame 2 of a still image") << QStringList{"convert", "--frame", "2", "still.png", "a.92i"} << "a.92i"
                                                << QStringList{} << QList<int>{}
                                                << "corvane-convert: still.png: The image has one frame; --frame takes 1.";
    // A group takes every frame, each a picture named apart.
    const QString numbered = QStringLiteral("corvane-convert: anim.gif: frame %1: the variable is named anim%1, as "
                                            "anim.gif: frame 1 is anim");
    QTest::newRow("every frame, a TI-92 group") << QStringList{"convert", "-o", "anim.92g", "anim.gif"} << "anim.92g"
                                                << QStringList{"anim", "anim2", "anim3"} << QList<int>{1, 2, 3}
                                                << numbered.arg(3);
    QTest::newRow("every frame, a TI-83 Plus group") << QStringList{"convert", "-o", "anim.8xg", "anim.gif"} << "anim.8xg"
                                                     << QStringList{"Pic1", "Pic2", "Pic3"} << QList<int>{1, 2, 3} << "";
    QTest::newRow("one frame, a group") << QStringList{"convert", "--frame", "3", "-o", "one.89g", "anim.gif"} << "one.89g"
                                        << QStringList{"anim"} << QList<int>{3} << "";
}

// An animated GIF (tests/data/cli/three-frames.gif, its frames beside it
// as PBM files): the frame asked for, or every frame into a group.
void TestConvertRules::animations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QStringList, variables);
    QFETCH(QList<int>, frames);
    QFETCH(QString, said);

    QVERIFY(WriteBytes(path("anim.gif"), readFixture("three-frames.gif")));
    QVERIFY(marked(8, 8, 2).save(path("still.png"), "PNG"));
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, frames.isEmpty() ? 1 : 0);
    if (said.isEmpty())
        QCOMPARE(result.err, QString());
    else
        QVERIFY2(errLines(result).contains(said), qPrintable(result.err));
    if (frames.isEmpty()) {
        QVERIFY(!QFileInfo::exists(path(output)));
        return;
    }
    const auto frame = [](int n) {
        return QImage(fixturePath(QStringLiteral("three-frames-%1.pbm").arg(n))).convertToFormat(QImage::Format_RGB32);
    };
    if (variables.isEmpty()) {
        QCOMPARE(QImage(path(output)).convertToFormat(QImage::Format_RGB32), frame(frames.first()));
        return;
    }
    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.variables.size(), variables.size());
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const OracleVariable &var = read.variables.at(i);
        QCOMPARE(var.name, variables.at(i));
        if (!output.endsWith(QLatin1String("8xg"))) {
            QCOMPARE(pictureOf(var), frame(frames.at(i)));
            continue;
        }
        // A TI-83 Plus picture: the frame in the middle of the 96 x 63.
        const QImage whole = OracleZ80PictureImage(var).convertToFormat(QImage::Format_RGB32);
        QImage expected = white(96, 63);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                expected.setPixel(44 + x, 27 + y, frame(frames.at(i)).pixel(x, y));
        QCOMPARE(whole, expected);
    }
}

void TestConvertRules::standardInputAndOutput()
{
    // A PNG from standard input into a TI picture named after its file.
    Run result = run({"convert", "-", "from.92i"}, ImageBytes(marked(16, 8, 2), "PNG"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const OracleFile read = OracleRead(path("from.92i"));
    QCOMPARE(read.variables.value(0).name, QStringLiteral("from"));
    QCOMPARE(pictureOf(read.variables.value(0)), marked(16, 8, 2));

    // A TI picture to standard output, as a PBM and as a TI file.
    result = run({"convert", "--to", "pbm", "--output", "-", "from.92i"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(QImage::fromData(result.outBytes).convertToFormat(QImage::Format_RGB32), marked(16, 8, 2));
    result = run({"convert", "--to", "89i", "--name", "piped", "-", "-"}, ImageBytes(marked(16, 8, 2), "PNG"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(WriteBytes(path("piped.89i"), result.outBytes));
    const OracleFile piped = OracleRead(path("piped.89i"));
    QCOMPARE(piped.error, 0);
    QCOMPARE(piped.model, OracleModel::Ti89);
    QCOMPARE(piped.variables.value(0).name, QStringLiteral("piped"));
}

// Fifty names shortened are one note; names in image files none at all.
void TestConvertRules::nameRulesOncePerRun()
{
    QStringList inputs;
    for (int i = 0; i < 5; ++i) {
        inputs << QStringLiteral("holiday_photo_%1.png").arg(i);
        QVERIFY(marked(20, 10, 3).save(path(inputs.last()), "PNG"));
    }
    Run result = run(QStringList{"convert", "--to", "9xi", "-d", "out"} + inputs);
    QCOMPARE(result.exitCode, 0);
    // The rule once; the names shortened alike are numbered, each said.
    QStringList expected{"corvane-convert: variable names are shortened to 8 characters"};
    for (int i = 1; i < 5; ++i) {
        expected << QStringLiteral("corvane-convert: holiday_photo_%1.png: the variable is named holiday%2, as "
                                   "holiday_photo_0.png is holiday_").arg(i).arg(i + 1);
    }
    QCOMPARE(errLines(result).filter(QStringLiteral("variable")), expected);
    result = run(QStringList{"convert", "--to", "92g", "-o", "all.92g"} + inputs.mid(0, 1));
    QCOMPARE(errLines(result).filter(QStringLiteral("variable")).size(), 1);
    QVERIFY(marked(20, 10, 3).save(path(QStringLiteral("a-b.png")), "PNG"));
    result = run(QStringList{"convert", "--to", "png", "-d", "images", "a-b.png"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(errLines(result), QStringList());
}

QTEST_GUILESS_MAIN(TestConvertRules)
#include "tst_convertrules.moc"
