#include "clitestsupport.h"
#include "testfiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {





// Each row as "1" for black and "0" for white.
QStringList rowsOf(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += (image.pixel(x, y) & 0xFFFFFF) == 0 ? u'1' : u'0';
        rows << row;
    }
    return rows;
}

// The same from a TI variable's data: data size, rows, columns, bitmap, tag.
QStringList rowsOf(const QByteArray &data)
{
    const int rows = quint8(data.at(3));
    const int cols = quint8(data.at(5));
    const int bpr = (cols + 7) / 8;
    QStringList result;
    for (int y = 0; y < rows; ++y) {
        QString row;
        for (int x = 0; x < cols; ++x)
            row += (quint8(data.at(6 + y * bpr + x / 8)) >> (7 - x % 8)) & 1 ? u'1' : u'0';
        result << row;
    }
    return result;
}

const QStringList EdgesRows = {"1000000000000001", "1111111100000000"};
const QStringList CornerRows = {"1000000000", "0000000001"};

QImage greyRamp()
{
    // 16 greys from black to white: 0, 17, ... 255.
    QImage image(16, 1, QImage::Format_RGB32);
    for (int x = 0; x < 16; ++x)
        image.setPixel(x, 0, qRgb(x * 17, x * 17, x * 17));
    return image;
}

} // namespace

Q_DECLARE_METATYPE(OracleModel)

class TestConvertCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void usage_data();
    void usage();
    void info_data();
    void info();
    void toTiPicture_data();
    void toTiPicture();
    void fromTiPicture_data();
    void fromTiPicture();
    void imagesOfQtsPlugins_data();
    void imagesOfQtsPlugins();
    void blackAndWhite_data();
    void blackAndWhite();
    void dither();
    void alreadyBlackAndWhite_data();
    void alreadyBlackAndWhite();
    void fit_data();
    void fit();
    void largePhotograph_data();
    void largePhotograph();
    void firstExamples_data();
    void firstExamples();
    void group();
    void batch();
    void progressBarOnTerminal();
    void outputFileAndFolder();
    void quiet();
    void scale();
    void shortInfo_data();
    void shortInfo();
    void controlCharactersInNames_data();
    void controlCharactersInNames();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Run run(const QStringList &arguments) const { return runConverter(arguments, m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(WriteBytes(path(QStringLiteral("edges.92i")), readFixture(QStringLiteral("ti92-16x2.92i"))));
    QVERIFY(WriteBytes(path(QStringLiteral("corner.92i")), readFixture(QStringLiteral("ti92-10x2.92i"))));
    QVERIFY(WriteBytes(path(QStringLiteral("edges.pbm")), readFixture(QStringLiteral("ti92-16x2.pbm"))));
    QCOMPARE(OracleWrite(path(QStringLiteral("pics.92g")), OracleModel::Ti92, mixedGroup()), 0);
    QVERIFY(WriteBytes(path(QStringLiteral("empty.92i")), {}));
}

void TestConvertCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");   // a part of stdout
    QTest::addColumn<QString>("err");   // a part of stderr

    QTest::newRow("help") << QStringList{"--help"} << 0 << "convert [--to FORMAT] --output-dir DIR INPUT..." << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "corvane-convert " PROJECT_VERSION "\n" << "";
    QTest::newRow("no command") << QStringList{} << 2 << "" << "no command given";
    QTest::newRow("unknown command") << QStringList{"show", "a"} << 2 << "" << "unknown command \"show\"";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "" << "frobnicate";
    QTest::newRow("info without files") << QStringList{"info"} << 2 << "" << "info needs at least one FILE";
    QTest::newRow("info with a convert option") << QStringList{"info", "--fit", "edges.92i"} << 2 << ""
                                                << "--fit is an option of convert";
    QTest::newRow("info with a convert option's value") << QStringList{"info", "--fit=3x3", "edges.92i"} << 2 << ""
                                                        << "--fit is an option of convert";
    QTest::newRow("convert one file") << QStringList{"convert", "edges.92i"} << 2 << "" << "convert takes INPUT and OUTPUT";
    QTest::newRow("unknown output kind") << QStringList{"convert", "edges.92i", "out.gif"} << 2 << ""
                                         << "cannot write \"gif\" files";
    QTest::newRow("no output extension") << QStringList{"convert", "edges.92i", "out"} << 2 << "" << "cannot write";
    // A value refused names the option, the value and what it takes.
    QTest::newRow("threshold too high") << QStringList{"convert", "--threshold", "256", "edges.pbm", "o.92i"} << 2 << ""
                                        << "--threshold takes a number from 0 to 255, not \"256\"";
    QTest::newRow("threshold not a number") << QStringList{"convert", "--threshold", "dark", "edges.pbm", "o.92i"} << 2
                                            << "" << "--threshold takes a number from 0 to 255, not \"dark\"";
    QTest::newRow("fit, a shape it has not") << QStringList{"convert", "--fit", "contain", "edges.pbm", "o.92i"} << 2 << ""
                                             << "--fit takes a box from 1x1 to 255x255, cover, stretch or none, not \"contain\"";
    QTest::newRow("fit, half a box") << QStringList{"convert", "--fit=12x", "edges.pbm", "o.92i"} << 2 << ""
                                     << "--fit takes a box from 1x1 to 255x255, cover, stretch or none, not \"12x\"";
    QTest::newRow("dither, a method it has not") << QStringList{"convert", "--dither", "fs", "edges.pbm", "o.92i"} << 2 << ""
                                                 << "--dither takes dbs, floyd-steinberg, atkinson, ordered or none, not \"fs\"";
    QTest::newRow("brightness too high") << QStringList{"convert", "--brightness", "101", "edges.pbm", "o.92i"} << 2 << ""
                                         << "--brightness takes a number from -100 to 100, not \"101\"";
    QTest::newRow("contrast not a number") << QStringList{"convert", "--contrast", "high", "edges.pbm", "o.92i"} << 2 << ""
                                           << "--contrast takes a number from -100 to 100, not \"high\"";
    QTest::newRow("gamma 0") << QStringList{"convert", "--gamma", "0", "edges.pbm", "o.92i"} << 2 << ""
                             << "--gamma takes a number from 0.1 to 10, not \"0\"";
    QTest::newRow("background red") << QStringList{"convert", "--background", "red", "edges.pbm", "o.92i"} << 2 << ""
                                    << "--background takes white or black, not \"red\"";
    QTest::newRow("frame 0") << QStringList{"convert", "--frame", "0", "edges.pbm", "o.92i"} << 2 << ""
                             << "--frame takes a frame number from 1, not \"0\"";
    QTest::newRow("cable usb") << QStringList{"probe", "--cable", "usb"} << 2 << ""
                               << "--cable takes auto, silverlink, directlink or virtual, not \"usb\"";
    QTest::newRow("two rules") << QStringList{"convert", "--dither", "--black-only", "edges.pbm", "o.92i"} << 2 << ""
                               << "choose one of";
    QTest::newRow("name too long") << QStringList{"convert", "--name", "ninechars", "edges.pbm", "o.92i"} << 2 << ""
                                   << "--name takes 1 to 8 characters; \"ninechars\" has 9";
    QTest::newRow("empty name") << QStringList{"convert", "--name", "", "edges.pbm", "o.92i"} << 2 << "" << "--name takes";
    QTest::newRow("folder too long") << QStringList{"convert", "--folder", "ninechars", "edges.pbm", "o.92i"} << 2 << ""
                                     << "--folder takes";
    QTest::newRow("comment too long") << QStringList{"convert", "--comment", QString(41, u'c'), "edges.pbm", "o.92i"}
                                      << 2 << "" << "--comment takes 0 to 40 characters";
    // The family's kinds from its table, then the image files.
    QTest::newRow("unknown batch kind") << QStringList{"convert", "--to", "gif", "-d", "out", "edges.92i"} << 2 << ""
                                        << "--to takes 92i, 9xi, v2i, 89i, 83i, 8xi, 8ci, 8ca, ";
    QTest::newRow("unknown batch kind, the image files") << QStringList{"convert", "--to", "gif", "-d", "out", "edges.92i"}
                                                         << 2 << "" << ", bmp, png or pbm, not \"gif\"";
    QTest::newRow("--to without --output-dir") << QStringList{"convert", "--to", "png", "edges.92i", "o.png"} << 2 << ""
                                               << "--to goes with --output-dir";
    QTest::newRow("batch without inputs") << QStringList{"convert", "-d", "out"} << 2 << "" << "at least one INPUT";

    QTest::newRow("help names each kind's model") << QStringList{"--help"} << 0 << "8ci, 8ca        TI-84 Plus CE\n" << "";
    QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << "\nKinds of file:\nKIND  MODEL" << "";
    QTest::newRow("help lists help-all") << QStringList{"--help"} << 0 << "\n  --help-all " << "";
    QTest::newRow("formats") << QStringList{"formats"} << 0 << "\n8xg   TI-83 Plus / TI-84 Plus, TI-84 Plus CE  group" << "";
    // The Z80 pictures store a column their screen does not show, as info's Cols says.
    QTest::newRow("formats, a column stored") << QStringList{"formats"} << 0 << " 95 x 63 shown, 96 stored " << "";
    QTest::newRow("formats, a CE column stored") << QStringList{"formats"} << 0 << " 265 x 165 shown, 266 stored " << "";
    QTest::newRow("formats with a file") << QStringList{"formats", "edges.92i"} << 2 << "" << "formats takes no FILE";
    QTest::newRow("scale of a TI kind") << QStringList{"convert", "--scale", "2", "edges.pbm", "o.92i"} << 2 << ""
                                        << "--scale enlarges PNG and BMP outputs; the kind written here is 92i";
    QTest::newRow("scale of each input's kind") << QStringList{"convert", "--scale", "2", "-d", "out", "edges.92i"} << 2
                                                << "" << "the kind written here is each input's own";
    QTest::newRow("scale 0") << QStringList{"convert", "--scale", "0", "edges.92i", "o.png"} << 2 << ""
                             << "--scale takes a whole number from 1 to 32, not \"0\"";
    QTest::newRow("scale too large") << QStringList{"convert", "--scale", "33", "edges.92i", "o.png"} << 2 << ""
                                     << "--scale takes a whole number from 1 to 32, not \"33\"";
    QTest::newRow("short for convert") << QStringList{"convert", "--short", "edges.92i", "o.png"} << 2 << ""
                                       << "--short is an option of info";
    QTest::newRow("thumbnail of one file") << QStringList{"thumbnail", "edges.92i"} << 2 << ""
                                           << "thumbnail takes INPUT and OUTPUT";
    QTest::newRow("thumbnail too small") << QStringList{"thumbnail", "-s", "8", "edges.92i", "o.png"} << 2 << ""
                                         << "--size takes a number of pixels from 16 to 1024, not \"8\"";
    QTest::newRow("thumbnail onto its input") << QStringList{"thumbnail", "edges.92i", "./edges.92i"} << 1 << ""
                                              << "would replace the input";
    QTest::newRow("missing input") << QStringList{"convert", "missing.png", "o.92i"} << 1 << ""
                                   << "corvane-convert: missing.png: The file cannot be opened";
    QTest::newRow("group to one file") << QStringList{"convert", "pics.92g", "o.92i"} << 1 << ""
                                       << "corvane-convert: pics.92g: The group holds 2 pictures";
    QTest::newRow("an empty file") << QStringList{"convert", "empty.92i", "o.92i"} << 1 << ""
                                   << "corvane-convert: empty.92i: The file is empty.\n";
}

void TestConvertCli::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (exitCode == 0)
        QCOMPARE(result.err, QString());
    else
        QCOMPARE(result.out, QString());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("o.92i"))));
}

void TestConvertCli::info_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString edges = QStringLiteral("edges.92i\nModel : TI-92\nFile : 99 bytes\nTI Variable : edges\nTI Folder : main\n"
                                         "Rows :  2\nCols :  16\nSize :  11 bytes\nCheck : ok\n");
    const QString damaged = QStringLiteral("damaged.92i\nModel : TI-92\nFile : 99 bytes\nTI Variable : edges\nTI Folder : main\n"
                                           "Rows :  2\nCols :  16\nSize :  11 bytes\n"
                                           "Check : checksum stored 0x037A, computed 0x027A\n");
    // A group's pictures an empty line apart.
    const QString group = QStringLiteral(
        "pics.92g\nModel : TI-92\nFile : %1 bytes\n\nTI Variable : edges\nTI Folder : main\nRows :  2\nCols :  16\nSize :  11 bytes\n"
        "Check : ok\n\nSkipped : main\\note (a string, type 0x0C)\n\n"
        "TI Variable : corner\nTI Folder : work\nRows :  2\nCols :  10\nSize :  11 bytes\nCheck : ok\n");

    QTest::newRow("sound") << QStringList{"edges.92i"} << 0 << edges << "";
    // An image: what it is, and that it reads.
    QTest::newRow("an image") << QStringList{"drawing.png"} << 0
                              << "drawing.png\nFile : %2 bytes\nKind : PNG image, 20 x 10, black and white\nCheck : ok\n" << "";
    // Names as they are, but no control character: a terminal shows them.
    QTest::newRow("an escape sequence in the name") << QStringList{"esc\x1B[31m.92i"} << 0
                                                    << QString(edges).replace(QLatin1String("edges.92i\n"),
                                                                              QLatin1String("esc\\x1B[31m.92i\n"))
                                                    << "";
    QTest::newRow("a line end in a missing name") << QStringList{"gone\n\u009B2J.92i"} << 1 << ""
                                                  << "corvane-convert: gone\\x0A\\x9B2J.92i: The file cannot be opened "
                                                     "(No such file or directory).\n";
    QTest::newRow("damaged") << QStringList{"damaged.92i"} << 1 << damaged << "";
    QTest::newRow("sound then damaged") << QStringList{"edges.92i", "damaged.92i"} << 1 << edges + u'\n' + damaged << "";
    QTest::newRow("group") << QStringList{"pics.92g"} << 0 << group << "";
    QTest::newRow("missing file") << QStringList{"edges.92i", "missing.92i"} << 1 << edges
                                  << "corvane-convert: missing.92i: The file cannot be opened (No such file or directory).\n";
}

void TestConvertCli::info()
{
    QFETCH(QStringList, files);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QByteArray damaged = readFixture(QStringLiteral("ti92-16x2.92i"));
    damaged[0x62] = 0x03;
    QVERIFY(WriteBytes(path(QStringLiteral("damaged.92i")), damaged));
    QVERIFY(WriteBytes(path(QStringLiteral("esc\x1B[31m.92i")), readFixture(QStringLiteral("ti92-16x2.92i"))));
    QImage drawing(20, 10, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    drawing.setPixel(4, 4, qRgb(0, 0, 0));
    QVERIFY(drawing.save(path(QStringLiteral("drawing.png"))));

    const Run result = run(QStringList{"info"} + files);
    // The group libtifiles wrote is as long as it made it, the PNG as Qt made it.
    out.replace(QLatin1String("%1"), QString::number(QFileInfo(path(QStringLiteral("pics.92g"))).size()));
    QCOMPARE(result.out, out.replace(QLatin1String("%2"), QString::number(QFileInfo(path(QStringLiteral("drawing.png"))).size())));
    QCOMPARE(result.err, err);
    QCOMPARE(result.exitCode, exitCode);
}

void TestConvertCli::toTiPicture_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<OracleModel>("modelOfName");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("note");   // stderr

    const QByteArray comment("Corvane 2 (VESTRAND)");
    QTest::newRow("92i") << "pic.92i" << QStringList{} << OracleModel::Ti92 << OracleModel::Ti92 << QByteArray("**TI92**")
                         << "pic" << "main" << comment << "";
    QTest::newRow("9xi") << "pic.9xi" << QStringList{} << OracleModel::Ti92Plus << OracleModel::Ti92Plus
                         << QByteArray("**TI92P*") << "pic" << "main" << comment << "";
    QTest::newRow("v2i") << "pic.v2i" << QStringList{} << OracleModel::Ti92Plus << OracleModel::V200
                         << QByteArray("**TI92P*") << "pic" << "main" << comment << "";
    QTest::newRow("89i") << "pic.89i" << QStringList{} << OracleModel::Ti89 << OracleModel::Ti89 << QByteArray("**TI89**")
                         << "pic" << "main" << comment << "";
    // A name made from the file's is one the calculator takes: lower case.
    QTest::newRow("92I, upper case") << "PIC.92I" << QStringList{} << OracleModel::Ti92 << OracleModel::Ti92
                                     << QByteArray("**TI92**") << "pic" << "main" << comment
                                     << "corvane-convert: variable names are in lower case, as the calculator types them\n";
    QTest::newRow("name up to the first dot") << "pic.v2.92i" << QStringList{} << OracleModel::Ti92 << OracleModel::Ti92
                                              << QByteArray("**TI92**") << "pic" << "main" << comment << "";
    QTest::newRow("own name, folder, comment")
        << "pic.89i" << QStringList{"--name", "edges8ch", "--folder", "work", "--comment", "From a test"}
        << OracleModel::Ti89 << OracleModel::Ti89 << QByteArray("**TI89**") << "edges8ch" << "work"
        << QByteArray("From a test") << "";
}

void TestConvertCli::toTiPicture()
{
    QFETCH(QString, output);
    QFETCH(QStringList, options);
    QFETCH(OracleModel, model);
    QFETCH(OracleModel, modelOfName);
    QFETCH(QByteArray, signature);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QByteArray, comment);
    QFETCH(QString, note);

    const Run result = run(QStringList{"convert"} + options + QStringList{"edges.pbm", output});
    QCOMPARE(result.err, note);
    QCOMPARE(result.exitCode, 0);

    const OracleFile file = OracleRead(path(output));
    QCOMPARE(file.error, 0);
    QCOMPARE(file.model, model);
    QCOMPARE(file.modelOfName, modelOfName);
    QCOMPARE(file.fileClass, 1);
    QCOMPARE(file.checksum, file.storedChecksum);
    QCOMPARE(file.variables.size(), 1);
    QCOMPARE(file.variables[0].name, name);
    QCOMPARE(file.variables[0].folder, folder);
    QCOMPARE(file.variables[0].type, 0x10);
    QCOMPARE(file.variables[0].data, pictureData(16, 2, QByteArray::fromHex("8001ff00")));

    const QByteArray bytes = ReadBytes(path(output));
    QCOMPARE(bytes.left(8), signature);
    QCOMPARE(bytes.mid(0x12, 40), comment + QByteArray(40 - comment.size(), '\0'));

    // And back again through the converter's own reader.
    QCOMPARE(run({"convert", output, "back.pbm"}).exitCode, 0);
    QCOMPARE(rowsOf(QImage(path(QStringLiteral("back.pbm")))), EdgesRows);
}

void TestConvertCli::fromTiPicture_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const QList<std::pair<OracleModel, QString>> inputs = {
        {OracleModel::Ti92, "in.92i"}, {OracleModel::Ti92Plus, "in.9xi"},
        {OracleModel::V200, "in.v2i"}, {OracleModel::Ti89, "in.89i"}};
    for (const auto &[model, input] : inputs) {
        for (const char *suffix : {"bmp", "png", "pbm", "PNG"}) {
            const QString output = QStringLiteral("out.") + QLatin1String(suffix);
            QTest::addRow("%s to %s", qPrintable(input), suffix) << model << input << output;
        }
    }
}

void TestConvertCli::fromTiPicture()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, input);
    QFETCH(QString, output);

    // Written by libtifiles, with a padding bit set that must not show:
    // converted, and named as info names it.
    const OracleVariable corner{QStringLiteral("main"), QStringLiteral("corner"), 0x10,
                                pictureData(10, 2, QByteArray::fromHex("80000041"))};
    QCOMPARE(OracleWrite(path(input), model, {corner}), 0);

    const Run result = run({"convert", input, output});
    QCOMPARE(result.err, QStringLiteral("corvane-convert: %1: damaged (padding bits set in 1 of 2 rows); "
                                        "converted as it reads\n").arg(input));
    QCOMPARE(result.exitCode, 1);
    const QImage image(path(output));
    QCOMPARE(image.size(), QSize(10, 2));
    QCOMPARE(rowsOf(image), CornerRows);
}

void TestConvertCli::imagesOfQtsPlugins_data()
{
    QTest::addColumn<QString>("image");
    // The same black and white picture, written by ImageMagick.
    QTest::newRow("WebP, lossless") << "pattern-lossless.webp";
    QTest::newRow("TIFF, LZW") << "pattern.tiff";
}

// Read through Qt's image plugins (qt6-image-formats-plugins), where they
// were once "The filetype of this file is unknown": pixel for pixel.
void TestConvertCli::imagesOfQtsPlugins()
{
    QFETCH(QString, image);
    const QString images = QStringLiteral(CLI_DATA_DIR "/../images/");
    const Run toPbm = run({"convert", "--to", "pbm", "-o", "-", images + image});
    QVERIFY2(toPbm.exitCode == 0, qPrintable(toPbm.err));
    const QByteArray pbm = ReadFixture(images + QStringLiteral("pattern.pbm"));
    QCOMPARE(toPbm.outBytes, pbm);
    // A PBM's rows are a TI-92 bitmap's: one bit a pixel, black set.
    const Run toTi = run({"convert", images + image, "pattern.92i"});
    QVERIFY2(toTi.exitCode == 0, qPrintable(toTi.err));
    const OracleFile file = OracleRead(path(QStringLiteral("pattern.92i")));
    QCOMPARE(file.error, 0);
    QCOMPARE(file.variables.size(), 1);
    QCOMPARE(file.variables[0].data, pictureData(24, 12, pbm.mid(QByteArrayLiteral("P4\n24 12\n").size())));
}

void TestConvertCli::blackAndWhite_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("err");

    const QImage ramp = greyRamp();
    // Sixteen flat tones: line art, thresholded between its darkest and lightest.
    QTest::newRow("default threshold 128") << ramp << QStringList{} << "1111111100000000"
                                           << "corvane-convert: grey.png: line art: thresholded at 128; --dither for shades\n";
    // Nothing black from a picture with dark greys in it: said, with the way out.
    QTest::newRow("threshold 0") << ramp << QStringList{"--threshold", "0"} << "0000000000000000"
                                 << "corvane-convert: grey.png: nothing came out black, as nothing is darker than "
                                    "the threshold of 0; try --dither or a higher --threshold.\n";
    QTest::newRow("threshold 18") << ramp << QStringList{"--threshold", "18"} << "1100000000000000" << "";
    QTest::newRow("threshold 255") << ramp << QStringList{"--threshold", "255"} << "1111111111111110" << "";
    QTest::newRow("black only") << ramp << QStringList{"--black-only"} << "1000000000000000" << "";

    // Red, yellow and blue (luminance 87, 215, 39), then black at full,
    // quarter and no opacity over the white canvas.
    QImage colours(6, 1, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 0, 255),
                           qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 64), qRgba(0, 0, 0, 0)};
    for (int x = 0; x < 6; ++x)
        colours.setPixel(x, 0, pixels[x]);
    // Flat tones are split by lightness, at the middle.
    QTest::newRow("colours and transparency") << colours << QStringList{} << "101100"
                                              << "corvane-convert: grey.png: line art: thresholded at 128; --dither for shades\n";
    QTest::newRow("colours, black only") << colours << QStringList{"--black-only"} << "000100" << "";
}

void TestConvertCli::blackAndWhite()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, options);
    QFETCH(QString, row);
    QFETCH(QString, err);

    QVERIFY(image.save(path(QStringLiteral("grey.png"))));
    const Run result = run(QStringList{"convert"} + options + QStringList{"grey.png", "grey.92i"});
    QCOMPARE(result.err, err);
    QCOMPARE(result.exitCode, 0);
    const OracleFile file = OracleRead(path(QStringLiteral("grey.92i")));
    QCOMPARE(file.error, 0);
    QCOMPARE(rowsOf(file.variables.value(0).data), QStringList{row});
}

void TestConvertCli::dither()
{
    // Black, then mid grey, then white columns; thresholding turns the grey white.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.setPixel(x, y, qRgb(0, 0, 0));
            image.setPixel(63 - x, y, qRgb(255, 255, 255));
        }
    }
    QVERIFY(image.save(path(QStringLiteral("grey.png"))));
    QCOMPARE(run({"convert", "--dither", "grey.png", "grey.pbm"}).exitCode, 0);

    const QStringList rows = rowsOf(QImage(path(QStringLiteral("grey.pbm"))));
    QCOMPARE(rows.size(), 32);
    int greyBlack = 0;
    for (const QString &row : rows) {
        QCOMPARE(row.left(8), QStringLiteral("11111111"));
        QCOMPARE(row.right(8), QStringLiteral("00000000"));
        greyBlack += row.mid(8, 48).count(u'1');
    }
    // As much of the grey is black as keeps its lightness, as the eye
    // weighs dots it tells apart: grey 128 is L* 53.6. Spread out rather
    // than in bands.
    QVERIFY2(qAbs(greyBlack - qRound(48 * 32 * 0.464)) < 48, qPrintable(QString::number(greyBlack)));
    for (const QString &row : rows)
        QVERIFY2(row.mid(8, 48).contains(u'1') && row.mid(8, 48).contains(u'0'), qPrintable(row));
}

void TestConvertCli::alreadyBlackAndWhite_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("kept");   // false: all white

    const QList<std::pair<const char *, QStringList>> rules = {
        {"default", {}}, {"threshold 1", {"--threshold", "1"}}, {"threshold 255", {"--threshold", "255"}},
        {"black only", {"--black-only"}}, {"dither", {"--dither"}}, {"threshold 0", {"--threshold", "0"}}};
    for (const char *input : {"corner.92i", "corner.bmp", "corner.png"}) {
        for (const auto &[name, options] : rules)
            QTest::addRow("%s, %s", input, name) << input << options << (options != QStringList{"--threshold", "0"});
    }
}

// A picture that is black and white already comes out as it is under
// every rule that keeps black black, and in one bit a pixel.
void TestConvertCli::alreadyBlackAndWhite()
{
    QFETCH(QString, input);
    QFETCH(QStringList, options);
    QFETCH(bool, kept);

    const OracleVariable corner = mixedGroup().at(2);
    QCOMPARE(OracleWrite(path(QStringLiteral("corner.92i")), OracleModel::Ti92, {corner}), 0);
    QCOMPARE(run({"convert", "corner.92i", "corner.bmp"}).exitCode, 0);
    QCOMPARE(run({"convert", "corner.92i", "corner.png"}).exitCode, 0);
    QVERIFY(QImage(path(QStringLiteral("corner.png"))).convertToFormat(QImage::Format_RGB32)
                .save(path(QStringLiteral("corner.png"))));

    const Run result = run(QStringList{"convert"} + options + QStringList{input, "out.bmp"});
    // A threshold of 0 turns the black white, and says so.
    QCOMPARE(result.err.isEmpty(), kept);
    if (!kept)
        QVERIFY2(result.err.contains(QStringLiteral("nothing came out black")), qPrintable(result.err));
    QCOMPARE(result.exitCode, 0);
    const QByteArray bmp = ReadBytes(path(QStringLiteral("out.bmp")));
    QCOMPARE(bmp.mid(28, 2), QByteArray("\x01\x00", 2));   // bits a pixel
    QCOMPARE(rowsOf(QImage::fromData(bmp, "BMP")),
             kept ? CornerRows : QStringList({"0000000000", "0000000000"}));
}

// A picture whose left half is black, scaled to size: each row black to
// about its middle, white after, as the picture data of a TI-92 file holds it.
void verifyLeftHalfBlack(const QByteArray &data, QSize size)
{
    const QStringList rows = rowsOf(data);
    QCOMPARE(QSize(rows.value(0).size(), rows.size()), size);
    const int half = size.width() / 2;
    for (const QString &row : rows)
        QVERIFY2(row.startsWith(QString(half - 1, u'1')) && row.endsWith(QString(size.width() - half - 1, u'0')),
                 qPrintable(row));
}

void TestConvertCli::fit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("result");   // invalid: refused
    QTest::addColumn<QString>("err");

    const QString refused = QStringLiteral("corvane-convert: big.png: This picture is too large (%1). "
                                           "A TI-92 picture holds at most 239 x 103 pixels.\n");
    const QString fitted = QStringLiteral("corvane-convert: big.png: scaled down to fit: %1\n");
    // Too large for the screen: scaled down unasked, and said so.
    QTest::newRow("too large") << QSize(478, 206) << QStringList{} << QSize(239, 103) << fitted.arg("239 x 103");
    QTest::newRow("too wide by one") << QSize(240, 10) << QStringList{} << QSize(239, 10) << fitted.arg("239 x 10");
    QTest::newRow("too tall, a line") << QSize(1, 5000) << QStringList{} << QSize(1, 103) << fitted.arg("1 x 103");
    // --fit none keeps the size, and refuses what does not fit.
    QTest::newRow("too large, fit none") << QSize(478, 206) << QStringList{"--fit", "none"} << QSize() << refused.arg("478 x 206");
    QTest::newRow("too wide by one, fit none") << QSize(240, 10) << QStringList{"--fit=none"} << QSize() << refused.arg("240 x 10");
    QTest::newRow("largest") << QSize(239, 103) << QStringList{} << QSize(239, 103) << "";
    QTest::newRow("largest, fit none") << QSize(239, 103) << QStringList{"--fit", "none"} << QSize(239, 103) << "";
    // --fit asked for: nothing to say.
    QTest::newRow("fit, half") << QSize(478, 206) << QStringList{"--fit"} << QSize(239, 103) << "";
    QTest::newRow("fit, wide") << QSize(1000, 10) << QStringList{"--fit"} << QSize(239, 2) << "";
    QTest::newRow("fit, tall") << QSize(100, 400) << QStringList{"--fit"} << QSize(26, 103) << "";
    QTest::newRow("fit, a line") << QSize(5000, 1) << QStringList{"--fit"} << QSize(239, 1) << "";
    QTest::newRow("fit, small stays") << QSize(10, 10) << QStringList{"--fit"} << QSize(10, 10) << "";
    QTest::newRow("small stays") << QSize(10, 10) << QStringList{} << QSize(10, 10) << "";
}

void TestConvertCli::fit()
{
    QFETCH(QSize, size);
    QFETCH(QStringList, options);
    QFETCH(QSize, result);
    QFETCH(QString, err);

    // The left half black, so that scaling shows where the picture went.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    }
    QVERIFY(image.save(path(QStringLiteral("big.png"))));
    QVERIFY(WriteBytes(path(QStringLiteral("out.92i")), "old"));

    const Run outcome = run(QStringList{"convert"} + options + QStringList{"big.png", "out.92i"});
    QCOMPARE(outcome.err, err);
    if (!result.isValid()) {
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(ReadBytes(path(QStringLiteral("out.92i"))), QByteArray("old"));
        return;
    }
    QCOMPARE(outcome.exitCode, 0);
    const OracleFile file = OracleRead(path(QStringLiteral("out.92i")));
    QCOMPARE(file.error, 0);
    verifyLeftHalfBlack(file.variables.value(0).data, result);
}

void TestConvertCli::largePhotograph_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QSize>("result");   // invalid: refused

    QTest::newRow("--fit, a TI-92 picture") << QStringList{"--fit"} << "out.92i" << QSize(137, 103);
    QTest::newRow("--fit cover, a TI-92 picture") << QStringList{"--fit", "cover"} << "out.92i" << QSize(239, 103);
    QTest::newRow("--fit into a box") << QStringList{"--fit", "200x200"} << "out.92i" << QSize(200, 150);
    QTest::newRow("--fit, a TI-83 Plus picture") << QStringList{"--fit"} << "out.8xi" << QSize(84, 63);
    // A PNG of its own size would need the whole picture decoded.
    QTest::newRow("a PNG of its size") << QStringList{} << "out.png" << QSize();
}

// A 48-megapixel photograph, more than Qt decodes into one image, is
// decoded at the smallest size its target needs (by the JPEG decoder's own
// scaling) and converts; what would need it whole says why it cannot.
void TestConvertCli::largePhotograph()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QSize, result);

    // The left half black, so that scaling shows where the picture went.
    static const QByteArray jpeg = [] {
        QImage photo(8000, 6000, QImage::Format_RGB32);
        photo.fill(qRgb(255, 250, 240));
        for (int y = 0; y < photo.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(photo.scanLine(y)), photo.width() / 2, qRgb(0, 0, 0));
        return ImageBytes(photo, "JPEG");
    }();
    QVERIFY(WriteBytes(path(QStringLiteral("photo.jpg")), jpeg));

    const Run outcome = run(QStringList{"convert", "--threshold", "128"} + options + QStringList{"photo.jpg", output});
    if (!result.isValid()) {
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QStringLiteral("corvane-convert: photo.jpg: The image is too large to be decoded "
                                             "(8000 x 6000 pixels take 184 MiB; at most 128 MiB is decoded at once).\n"));
        QVERIFY(!QFile::exists(path(output)));
        return;
    }
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    const OracleFile file = OracleRead(path(output));
    QCOMPARE(file.error, 0);
    QCOMPARE(file.variables.size(), 1);
    if (output.endsWith(u".8xi"))
        return;   // a fixed 96 x 63, the picture in its middle: its size is said on stderr
    verifyLeftHalfBlack(file.variables.value(0).data, result);
}

void TestConvertCli::firstExamples_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");      // each on a line of stderr
    QTest::addColumn<QStringList>("written");   // files there after
    QTest::addColumn<QStringList>("absent");    // nothing there after

    const QString fitted = QStringLiteral("corvane-convert: photos/%1.png: scaled down to fit: 137 x 103");
    // The README's and the manual's first commands, on photographs of a
    // camera's shape, larger than the screen.
    QTest::newRow("a folder of photos") << QStringList{"convert", "--to", "92i", "--dither", "-d", "ti92", "photos/a.png",
                                                       "photos/b.png", "photos/c.png"}
                                        << 0 << QStringList{fitted.arg("a"), fitted.arg("b"), fitted.arg("c"),
                                                            "corvane-convert: 3 converted, 0 failed"}
                                        << QStringList{"ti92/a.92i", "ti92/b.92i", "ti92/c.92i"} << QStringList{};
    QTest::newRow("one photo") << QStringList{"convert", "photos/a.png", "photo.92i"} << 0 << QStringList{fitted.arg("a")}
                               << QStringList{"photo.92i"} << QStringList{};
    QTest::newRow("one photo for the TI-89") << QStringList{"convert", "photos/a.png", "photo.89i"} << 0
                                             << QStringList{"corvane-convert: photos/a.png: scaled down to fit: 103 x 77"}
                                             << QStringList{"photo.89i"} << QStringList{};
    // Nothing written, no folder made for it.
    QTest::newRow("refused, no folder left") << QStringList{"convert", "--fit", "none", "--to", "92i", "-d", "new/deeper",
                                                            "photos/a.png"}
                                             << 1 << QStringList{"This picture is too large (640 x 480)"} << QStringList{}
                                             << QStringList{"new"};
    QTest::newRow("missing, no folder left") << QStringList{"convert", "-d", "gone", "missing.png"} << 1
                                             << QStringList{"missing.png: The file cannot be opened"} << QStringList{}
                                             << QStringList{"gone"};
    QTest::newRow("refused, the folder there stays") << QStringList{"convert", "--fit", "none", "-d", "kept", "photos/a.png"}
                                                     << 1 << QStringList{"This picture is too large"} << QStringList{"kept"}
                                                     << QStringList{"kept/a.92i"};
}

void TestConvertCli::firstExamples()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QFETCH(QStringList, absent);

    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("photos")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("kept")));
    for (const char *name : {"a", "b", "c"}) {
        QImage photo(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                photo.setPixel(x, y, qRgb((x * 255) / 639, (y * 255) / 479, (x * y + *name) % 256));
        QVERIFY(photo.save(path(QStringLiteral("photos/%1.png").arg(QLatin1String(name)))));
    }
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &part : said) {
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(part); }),
                 qPrintable(result.err));
    }
    for (const QString &file : written)
        QVERIFY2(QFileInfo::exists(path(file)), qPrintable(file));
    for (const QString &file : absent)
        QVERIFY2(!QFileInfo::exists(path(file)), qPrintable(file));
}

void TestConvertCli::group()
{
    // Each picture becomes its own file, named after its variable.
    Run result = run({"convert", "--output-dir", "out", "pics.92g"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files),
             (QStringList{"corner.92i", "edges.92i"}));
    const OracleFile edges = OracleRead(path(QStringLiteral("out/edges.92i")));
    QCOMPARE(edges.error, 0);
    QCOMPARE(edges.variables.value(0).name, QStringLiteral("edges"));
    QCOMPARE(rowsOf(edges.variables.value(0).data), EdgesRows);
    const OracleFile corner = OracleRead(path(QStringLiteral("out/corner.92i")));
    QCOMPARE(corner.variables.value(0).name, QStringLiteral("corner"));
    QCOMPARE(rowsOf(corner.variables.value(0).data), CornerRows);

    // A TI-89 group gives TI-89 pictures unless told otherwise.
    QCOMPARE(OracleWrite(path(QStringLiteral("pics.89g")), OracleModel::Ti89, mixedGroup()), 0);
    result = run({"convert", "-d", "out89", "pics.89g"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(OracleRead(path(QStringLiteral("out89/edges.89i"))).model, OracleModel::Ti89);
    result = run({"convert", "--to", "png", "-d", "png", "pics.89g"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(rowsOf(QImage(path(QStringLiteral("png/corner.png")))), CornerRows);
}

void TestConvertCli::batch()
{
    QVERIFY(greyRamp().save(path(QStringLiteral("ramp.png"))));
    QVERIFY(greyRamp().save(path(QStringLiteral("ramp.bmp"))));
    QVERIFY(QImage(300, 20, QImage::Format_RGB32).save(path(QStringLiteral("large.png"))));
    QVERIFY(WriteBytes(path(QStringLiteral("notes.png")), "not a picture at all"));
    QByteArray cut = readFixture(QStringLiteral("ti92-16x2.92i"));
    QVERIFY(WriteBytes(path(QStringLiteral("cut.92i")), cut.left(94)));
    QDir().mkpath(path(QStringLiteral("out")));
    QVERIFY(WriteBytes(path(QStringLiteral("out/large.92i")), "old"));

    // --fit none, so that a picture too large fails too.
    const Run result = run({"convert", "--to", "92i", "--fit", "none", "--output-dir", "out", "edges.92i", "notes.png",
                            "ramp.png", "missing.bmp", "large.png", "pics.92g", "cut.92i", "ramp.bmp", "corner.92i"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    const QStringList failures = result.err.split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "corvane-convert: notes.png: The filetype of this file is unknown.",
        "corvane-convert: ramp.png: line art: thresholded at 128; --dither for shades",
        "corvane-convert: missing.bmp: The file cannot be opened (No such file or directory).",
        "corvane-convert: large.png: This picture is too large (300 x 20). A TI-92 picture holds at most "
        "239 x 103 pixels.",
        "corvane-convert: pics.92g: edges: Not written: out/edges.92i was already made from edges.92i.",
        "corvane-convert: cut.92i: The picture cannot be read: file shorter than its bitmap (94 of 96 bytes).",
        "corvane-convert: ramp.bmp: Not written: out/ramp.92i was already made from ramp.png.",
        // Already made from the group's variable of that name.
        "corvane-convert: corner.92i: Not written: out/corner.92i was already made from pics.92g: corner.",
        "corvane-convert: 3 converted, 7 failed",
    };
    QCOMPARE(failures, expected);

    // Everything that could be converted was, and nothing else is there:
    // no half-written or temporary files, the old file left as it was.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"corner.92i", "edges.92i", "large.92i", "ramp.92i"}));
    QCOMPARE(ReadBytes(path(QStringLiteral("out/large.92i"))), QByteArray("old"));
    QCOMPARE(rowsOf(OracleRead(path(QStringLiteral("out/ramp.92i"))).variables.value(0).data),
             QStringList{"1111111100000000"});
    QCOMPARE(OracleRead(path(QStringLiteral("out/edges.92i"))).error, 0);

    // All well: exit 0, and only the ramp's rule and the summary said.
    const Run clean = run({"convert", "--to", "png", "-d", "clean", "edges.92i", "corner.92i", "ramp.bmp"});
    QCOMPARE(clean.err, QStringLiteral("corvane-convert: ramp.bmp: line art: thresholded at 128; --dither for shades\n"
                                       "corvane-convert: 3 converted, 0 failed\n"));
    QCOMPARE(clean.exitCode, 0);
    QCOMPARE(QDir(path(QStringLiteral("clean"))).entryList(QDir::Files),
             (QStringList{"corner.png", "edges.png", "ramp.png"}));
}

void TestConvertCli::progressBarOnTerminal()
{
    // script(1) gives the converter a terminal for its stderr.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script(1) is not installed");
    QStringList inputs;
    for (int i = 0; i < 25; ++i) {
        inputs << QStringLiteral("p%1.92i").arg(i);
        QVERIFY(WriteBytes(path(inputs.last()), readFixture(QStringLiteral("ti92-16x2.92i"))));
    }
    const QString command = QStringLiteral("'%1' convert --to png -d out %2").arg(QStringLiteral(CONVERTER_PATH),
                                                                                     inputs.join(u' '));
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString screen = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(screen.contains(QStringLiteral("] 100% 25/25")), qPrintable(screen));
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files).size(), 25);

    // Not on a terminal: no bar, so scripts see only failures and the summary.
    const Run quiet = run(QStringList{"convert", "--to", "png", "-d", "out2"} + inputs);
    QCOMPARE(quiet.err, QStringLiteral("corvane-convert: 25 converted, 0 failed\n"));
}

// -o names the output file, as in other image tools; -d the folder.
void TestConvertCli::outputFileAndFolder()
{
    Run result = run({"convert", "-o", "hello.89i", "edges.pbm"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(QFileInfo(path(QStringLiteral("hello.89i"))).isFile());
    const OracleFile written = OracleRead(path(QStringLiteral("hello.89i")));
    QVERIFY2(written.error == 0, qPrintable(written.errorText));
    QCOMPARE(written.model, OracleModel::Ti89);

    result = run({"convert", "-d", "out", "edges.92i", "corner.92i"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), (QStringList{"corner.92i", "edges.92i"}));
}

void TestConvertCli::quiet()
{
    // The name made from A-B.92i differs from it: a note, unless quiet.
    Run result = run({"convert", "edges.pbm", "A-B.92i"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QStringLiteral("corvane-convert: edges.pbm: the variable is named ab\n"));
    result = run({"convert", "-q", "edges.pbm", "C-D.92i"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    // A batch's summary is no error either; a failure still is.
    result = run({"convert", "--quiet", "--to", "png", "-d", "out", "edges.92i", "missing.92i"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("corvane-convert: missing.92i: The file cannot be opened (No such file or directory).\n"));
}

void TestConvertCli::scale()
{
    for (const char *kind : {"png", "bmp"}) {
        const QString once = QStringLiteral("once.") + QLatin1String(kind);
        const QString thrice = QStringLiteral("thrice.") + QLatin1String(kind);
        QCOMPARE(run({"convert", "edges.92i", once}).exitCode, 0);
        QCOMPARE(run({"convert", "--scale", "3", "edges.92i", thrice}).exitCode, 0);
        const QImage small(path(once));
        const QImage large(path(thrice));
        QCOMPARE(small.size(), QSize(16, 2));
        QCOMPARE(large.size(), QSize(48, 6));
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x)
                QCOMPARE(large.pixel(x, y), small.pixel(x / 3, y / 3));
        }
    }
    // Thirty-two times a wide bitmap is more than memory holds: said so,
    // and nothing written.
    QImage wide(16384, 4000, QImage::Format_Mono);
    wide.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    wide.fill(0);
    QVERIFY(wide.save(path(QStringLiteral("wide.bmp"))));
    const Run huge = run({"convert", "--scale", "32", "wide.bmp", "huge.png"});
    QCOMPARE(huge.exitCode, 1);
    QCOMPARE(huge.err, QStringLiteral("corvane-convert: wide.bmp: There is not enough memory for the picture (524288 x 128000).\n"));
    QVERIFY(!QFile::exists(path(QStringLiteral("huge.png"))));
}

void TestConvertCli::shortInfo_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("pictures");   // name, folder, size and bytes of each picture's line
    QTest::addColumn<QStringList>("others");     // the lines of what is no TI picture, after the file's name

    QTest::newRow("a group and a file") << QStringList{"pics.92g", "edges.92i"}
                                        << QStringList{"edges main 16x2 11", "corner work 10x2 11", "edges main 16x2 11"}
                                        << QStringList{};
    // Columns line up whatever the lengths of the file's and the variable's names.
    QTest::newRow("names of every length") << QStringList{"edges.92i", "a-much-longer-name.92i", "odd.92i", "pics.92g"}
                                           << QStringList{"edges main 16x2 11", "edges main 16x2 11",
                                                          "\\x01\\x02\\x03\\x04abcd main 16x2 11",
                                                          "edges main 16x2 11", "corner work 10x2 11"}
                                           << QStringList{};
    QTest::newRow("an image among them") << QStringList{"edges.92i", "empty.92i", "pics.92g"}
                                         << QStringList{"edges main 16x2 11", "edges main 16x2 11", "corner work 10x2 11"}
                                         << QStringList{"empty.92i: empty"};
}

void TestConvertCli::shortInfo()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, others);

    QVERIFY(WriteBytes(path(QStringLiteral("a-much-longer-name.92i")), readFixture(QStringLiteral("ti92-16x2.92i"))));
    // A variable named with control characters, shown escaped and longer.
    QByteArray odd = readFixture(QStringLiteral("ti92-16x2.92i"));
    odd.replace(0x40, 8, QByteArray("\x01\x02\x03\x04" "abcd", 8));
    QVERIFY(WriteBytes(path(QStringLiteral("odd.92i")), odd));

    const Run result = run(QStringList{"info", "--short"} + files);
    QVERIFY2(result.exitCode == (others.isEmpty() ? 0 : 1), qPrintable(result.err));
    const QRegularExpression line(QStringLiteral(R"(^(\S+): +(TI-92) +(\S+) +(\S+) +(\d+x\d+) +(\d+)  (ok)$)"));
    QStringList found;
    QStringList rest;
    QList<qsizetype> columns;   // where each column begins, or ends for the right-aligned sizes
    for (const QString &text : result.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) {
            rest << text.simplified();
            continue;
        }
        found << m.capturedTexts().mid(3, 4).join(u' ');
        const QList<qsizetype> at{m.capturedStart(2), m.capturedStart(3), m.capturedStart(4), m.capturedEnd(5),
                                  m.capturedEnd(6), m.capturedStart(7)};
        if (columns.isEmpty())
            columns = at;
        QVERIFY2(at == columns, qPrintable(result.out));
    }
    QCOMPARE(found, pictures);
    QCOMPARE(rest, others);
}

void TestConvertCli::controlCharactersInNames_data()
{
    QTest::addColumn<QString>("name");            // a copy of edges.92i, unless missing
    QTest::addColumn<QStringList>("arguments");   // NAME stands for the name
    QTest::addColumn<QString>("shown");           // what stderr shows of it

    // Cursor and screen commands, a title, the clipboard (OSC 52), a line
    // end and the one-byte C1 CSI: each shown as \xHH, nothing sent raw.
    QTest::newRow("a note, an escape sequence") << "a\x1B[2Jb.pgm" << QStringList{"convert", "NAME", "pic.92i"}
                                                << "a\\x1B[2Jb.pgm: line art: thresholded at ";
    QTest::newRow("a failure, the clipboard") << "\x1B]52;c;aGk=\x07.png" << QStringList{"convert", "NAME", "pic.92i"}
                                              << "\\x1B]52;c;aGk=\\x07.png: The filetype of this file is unknown.";
    QTest::newRow("a missing file, a line end") << "gone\nnext.png" << QStringList{"convert", "NAME", "pic.92i"}
                                                << "gone\\x0Anext.png: The file cannot be opened";
    QTest::newRow("the guard's refusal, C1") << "p\u009B2J.92i" << QStringList{"convert", "NAME", "./NAME"}
                                             << "Not written: ./p\\x9B2J.92i would replace the input p\\x9B2J.92i.";
    QTest::newRow("a folder not made, a title") << "\x1B]0;owned\x07" << QStringList{"convert", "-d", "edges.92i/NAME", "edges.92i"}
                                                << "edges.92i/\\x1B]0;owned\\x07: The folder cannot be created.";
    QTest::newRow("wrong usage quoting it") << "\x1B[31mred" << QStringList{"NAME"} << "unknown command \"\\x1B[31mred\"";
    QTest::newRow("a group member's file, DEL") << "g\x7F.92g" << QStringList{"convert", "-d", "out", "NAME", "NAME"}
                                                << "g\\x7F.92g: edges: Not written: out/edges.92i was already made from "
                                                   "g\\x7F.92g: edges.";
}

// Whatever a file is named, a message naming it reaches the terminal as
// text: no control character but the line ends between messages.
void TestConvertCli::controlCharactersInNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, shown);

    // A group; a grey image, whose rule is said; no picture; a picture.
    const QByteArray content = name.endsWith(QLatin1String(".92g")) ? ReadBytes(path(QStringLiteral("pics.92g")))
                               : name.endsWith(QLatin1String(".pgm")) ? QByteArray("P2\n2 1\n255\n0 128\n")
                               : name.endsWith(QLatin1String(".png")) ? QByteArray("not a picture")
                                                                     : readFixture(QStringLiteral("ti92-16x2.92i"));
    if (!name.startsWith(QLatin1String("gone")))
        QVERIFY(WriteBytes(path(name), content));
    for (QString &argument : arguments)
        argument.replace(QLatin1String("NAME"), name);
    const Run result = run(arguments);
    QVERIFY2(result.err.contains(shown), qPrintable(result.err));
    for (const QChar c : result.err) {
        const char16_t u = c.unicode();
        QVERIFY2(u == u'\n' || (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F)),
                 qPrintable(QStringLiteral("U+%1 in %2").arg(unsigned(u), 4, 16, QLatin1Char('0')).arg(result.err)));
    }
    for (const QString &line : result.err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("corvane-convert: ")) || line.startsWith(QLatin1String("Try ")), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestConvertCli)
#include "tst_convertcli.moc"
