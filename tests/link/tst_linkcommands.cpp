// The converter's link commands against the simulated calculator on the
// virtual cable: what a calculator is sent comes back byte for byte, its
// screen pixel for pixel, and what goes wrong is said so a user can act.

#include "clitestsupport.h"
#include "linktestsupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

struct ModelCase
{
    QString sim;           // the simulated calculator's --model
    QString name;          // as messages name it
    QString pictureSuffix;
    OracleModel oracle;
    bool z80;
    QSize lcd;             // the whole LCD the calculator sends
    QSize shown;           // the part a user sees
};

const QList<ModelCase> &Models()
{
    static const QList<ModelCase> models{
        {QStringLiteral("ti89"), QStringLiteral("TI-89"), QStringLiteral("89i"), OracleModel::Ti89, false,
         QSize(240, 128), QSize(160, 100)},
        {QStringLiteral("ti92p"), QStringLiteral("TI-92 Plus"), QStringLiteral("9xi"), OracleModel::Ti92Plus, false,
         QSize(240, 128), QSize(240, 128)},
        {QStringLiteral("ti83p"), QStringLiteral("TI-83 Plus"), QStringLiteral("8xi"), OracleModel::Ti83Plus, true,
         QSize(96, 64), QSize(96, 64)},
    };
    return models;
}

const ModelCase &ModelNamed(const QString &sim)
{
    for (const ModelCase &m : Models()) {
        if (m.sim == sim)
            return m;
    }
    qFatal("no model %s", qPrintable(sim));
}

QStringList linkArguments(const QString &command, const QStringList &rest)
{
    return QStringList{command, QStringLiteral("--cable"), QStringLiteral("virtual")} + rest;
}

// One run of a program to its end, as runConverter runs the converter.
Run runProgram(const QString &program, const QStringList &arguments, const QString &workingDir,
               const QProcessEnvironment &environment)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    Run run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What a sanitizer or the C library says when memory went wrong, in
// the link process or the program.
void VerifyNoMemoryFault(const QString &err)
{
    for (const char *fault : {"AddressSanitizer", "runtime error", "double free", "corrupted", "Segmentation"})
        QVERIFY2(!err.contains(QLatin1String(fault)), qPrintable(err));
}

// A picture of width x height in the pattern, as a PNG.
bool WritePatternPng(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, ScreenPixel(x / 3, y / 3) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image.save(path, "PNG");
}

// A picture of the pattern, size x, for a group built by libtifiles.
QImage patternImage(QSize size, int shift)
{
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, ScreenPixel(x + shift, y) ? 1 : 0);
    }
    return image;
}

// A group's two pictures, as libtifiles writes them: Pic<first> and the
// next on the Z80 models, main\grp0 and main\grp1 on the 68k ones.
QList<OracleVariable> TwoPictures(const ModelCase &model, int first)
{
    QList<OracleVariable> members;
    for (int i = 0; i < 2; ++i) {
        OracleVariable v;
        if (model.z80) {
            v.name = QStringLiteral("Pic%1").arg(i + first);
            v.type = 0x07;
            v.data = OracleMonoPictureData(patternImage(QSize(96, 63), i));
        } else {
            v.folder = QStringLiteral("main");
            v.name = QStringLiteral("grp%1").arg(i);
            v.data = OraclePictureData(patternImage(QSize(40 + i * 9, 20 + i), i));
        }
        members << v;
    }
    return members;
}

} // namespace

class TestLinkCommands : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void imageConvertedForTheCalculator();
    void screenshot_data();
    void screenshot();
    void refusedModel_data();
    void refusedModel();
    void cutWhileSending();
    void cutWhileReceiving();
    void calculatorOff();
    void noCable();
    void lyingCalculator_data();
    void lyingCalculator();
    void stalledCalculator_data();
    void stalledCalculator();
    void linkProcessEnds_data();
    void linkProcessEnds();
    void unknownCalculator_data();
    void unknownCalculator();
    void sendRefusesTakenNames_data();
    void sendRefusesTakenNames();
    void sendRefusesOneNameTwice_data();
    void sendRefusesOneNameTwice();
    void sendFitsALargePicture_data();
    void sendFitsALargePicture();
    void receiveMakesItsFolder_data();
    void receiveMakesItsFolder();
    void calculatorNamesChooseNothing();
};

void TestLinkCommands::roundTrip_data()
{
    QTest::addColumn<QString>("sim");
    for (const ModelCase &m : Models())
        QTest::newRow(qPrintable(m.name)) << m.sim;
}

// A picture the converter wrote and a group libtifiles wrote go to the
// calculator, show in its list and come back: the picture as the very
// same file, each of the group's pictures with the data it was sent and
// a checksum libtifiles agrees with.
void TestLinkCommands::roundTrip()
{
    QFETCH(QString, sim);
    const ModelCase &model = ModelNamed(sim);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("edge.") + model.pictureSuffix);
    QStringList convert{QStringLiteral("convert"), fixturePath(QStringLiteral("ti92-16x2.pbm")), picture};
    if (model.z80)
        convert << QStringLiteral("--name") << QStringLiteral("Pic1");
    QCOMPARE(runConverter(convert, dir.path()).exitCode, 0);

    const QList<OracleVariable> members = TwoPictures(model, 2);
    const QString group = dir.filePath(QStringLiteral("two.") + model.pictureSuffix.left(2) + u'g');
    QCOMPARE(OracleWrite(group, model.oracle, members), 0);

    SimulatedCalculator calc(sim, {}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {picture, group}), dir.path());
    QVERIFY2(sent.exitCode == 0, qPrintable(sent.err));
    const QString pictureName = model.z80 ? QStringLiteral("Pic1") : QStringLiteral("edge");
    QVERIFY2(sent.out.contains(QStringLiteral("sent ") + pictureName), qPrintable(sent.out));

    const Run listed = runConverter(linkArguments(QStringLiteral("receive"), {}), dir.path());
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    QStringList expected;
    const QString folder = model.z80 ? QString() : QStringLiteral("main\\");
    expected << folder + pictureName;
    for (const OracleVariable &v : members)
        expected << folder + v.name;
    QStringList names;
    for (const QString &line : listed.out.split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u'\t', 0, 0);
    QCOMPARE(names, expected);

    const QString back = dir.filePath(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(back));
    QStringList wanted{pictureName};
    for (const OracleVariable &v : members)
        wanted << v.name;
    const Run received = runConverter(linkArguments(QStringLiteral("receive"), QStringList{QStringLiteral("--output-dir"), back} + wanted),
                                      dir.path());
    QVERIFY2(received.exitCode == 0, qPrintable(received.err));

    QCOMPARE(ReadBytes(back + u'/' + pictureName + u'.' + model.pictureSuffix), ReadBytes(picture));
    for (const OracleVariable &v : members) {
        const OracleFile file = OracleRead(back + u'/' + v.name + u'.' + model.pictureSuffix);
        QCOMPARE(file.error, 0);
        QCOMPARE(file.model, model.oracle);
        QCOMPARE(file.variables.size(), 1);
        QCOMPARE(file.variables.first().data, v.data);
        QCOMPARE(file.checksum, file.storedChecksum);
    }
}

// An image is made a picture of the calculator's model, named after its
// file, as convert makes one.
void TestLinkCommands::imageConvertedForTheCalculator()
{
    QTemporaryDir dir;
    const QString image = fixturePath(QStringLiteral("ti92-10x2.pbm"));
    const QString made = dir.filePath(QStringLiteral("expected.89i"));
    QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--name"), QStringLiteral("ti9210x2"), image, made},
                          dir.path()).exitCode, 0);
    SimulatedCalculator calc(QStringLiteral("ti89"), {}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {image}), dir.path());
    QVERIFY2(sent.exitCode == 0, qPrintable(sent.err));
    QVERIFY2(sent.err.contains(QStringLiteral("sent as the TI-89 picture ti9210x2")), qPrintable(sent.err));
    const Run received = runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("--output-dir"), dir.path(),
                                                                               QStringLiteral("ti9210x2")}), dir.path());
    QVERIFY2(received.exitCode == 0, qPrintable(received.err));
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("ti9210x2.89i"))), ReadBytes(made));
}

void TestLinkCommands::screenshot_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("suffix");
    for (const ModelCase &m : Models()) {
        QTest::newRow(qPrintable(m.name + QStringLiteral(" png"))) << m.sim << QStringLiteral("png");
        QTest::newRow(qPrintable(m.name + QStringLiteral(" bmp"))) << m.sim << QStringLiteral("bmp");
    }
}

// The screen a user sees, pixel for pixel: the 89's corner of its LCD.
void TestLinkCommands::screenshot()
{
    QFETCH(QString, sim);
    QFETCH(QString, suffix);
    const ModelCase &model = ModelNamed(sim);
    QTemporaryDir dir;
    const QString screen = dir.filePath(QStringLiteral("lcd.bin"));
    QVERIFY(WriteBytes(screen, ScreenBytes(model.lcd.width(), model.lcd.height())));
    SimulatedCalculator calc(sim, {}, screen);
    const QString out = dir.filePath(QStringLiteral("shot.") + suffix);
    const Run run = runConverter(linkArguments(QStringLiteral("screenshot"), {out}), dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage shot(out);
    QCOMPARE(shot.size(), model.shown);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const bool black = qGray(shot.pixel(x, y)) < 128;
            if (black != ScreenPixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(black ? "black" : "white")));
        }
    }
}

void TestLinkCommands::refusedModel_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("fileSuffix");
    QTest::addColumn<QString>("fileModel");
    QTest::addColumn<QString>("madeAs");   // the suffix the convert command it suggests writes
    QTest::newRow("TI-89 picture to a TI-92 Plus") << "ti92p" << "89i" << "TI-89" << "9xi";
    QTest::newRow("TI-92 Plus picture to a TI-89") << "ti89" << "9xi" << "TI-92 Plus" << "89i";
    QTest::newRow("TI-89 picture to a TI-83 Plus") << "ti83p" << "89i" << "TI-89" << "8xi";
    QTest::newRow("TI-83 Plus picture to a TI-89") << "ti89" << "8xi" << "TI-83 Plus / TI-84 Plus" << "89i";
    QTest::newRow("TI-92 Plus group to a TI-89") << "ti89" << "9xg" << "TI-92 Plus" << "89g";
}

// A file of another model is refused before anything is sent, naming both
// and the command that makes it one of the calculator's.
void TestLinkCommands::refusedModel()
{
    QFETCH(QString, sim);
    QFETCH(QString, fileSuffix);
    QFETCH(QString, fileModel);
    QFETCH(QString, madeAs);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.") + fileSuffix);
    QCOMPARE(runConverter({QStringLiteral("convert"), fixturePath(QStringLiteral("ti92-10x2.pbm")), file}, dir.path()).exitCode, 0);
    SimulatedCalculator calc(sim, {}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {file}), dir.path());
    QCOMPARE(sent.exitCode, 1);
    QVERIFY2(sent.err.contains(QStringLiteral("This is a %1 file; the calculator is a %2").arg(fileModel, ModelNamed(sim).name)),
             qPrintable(sent.err));
    const QString made = file.chopped(fileSuffix.size()) + madeAs;
    QVERIFY2(sent.err.contains(QStringLiteral("; corvane-convert convert %1 %2 makes a %3").arg(file, made, ModelNamed(sim).name)),
             qPrintable(sent.err));
    // The command it suggests does what it says.
    QCOMPARE(runConverter({QStringLiteral("convert"), file, made}, dir.path()).exitCode, 0);
    const Run listed = runConverter(linkArguments(QStringLiteral("receive"), {}), dir.path());
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QString());
}

// The link cut in the second picture of a group: the first is reported as
// on the calculator, and the cut one as not.
void TestLinkCommands::cutWhileSending()
{
    QTemporaryDir dir;
    const QString group = dir.filePath(QStringLiteral("two.89g"));
    QList<OracleVariable> members{
        {QStringLiteral("main"), QStringLiteral("first"), 0x10, OraclePictureData(patternImage(QSize(16, 8), 0))},
        {QStringLiteral("main"), QStringLiteral("second"), 0x10, OraclePictureData(patternImage(QSize(16, 8), 1))},
    };
    QCOMPARE(OracleWrite(group, OracleModel::Ti89, members), 0);
    // The first picture's data packet: four reserved bytes and its data.
    const int firstPacket = 4 + int(members.first().data.size());
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--cut-after"), QString::number(firstPacket + 5)}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {group}), dir.path());
    QCOMPARE(sent.exitCode, 1);
    QVERIFY2(sent.out.contains(QStringLiteral("sent first")), qPrintable(sent.out));
    QVERIFY2(!sent.out.contains(QStringLiteral("sent second")), qPrintable(sent.out));
    QVERIFY2(sent.err.contains(QStringLiteral("The link was cut while sending second")), qPrintable(sent.err));
    QVERIFY2(sent.err.contains(QStringLiteral("the calculator confirmed first; nothing after it")), qPrintable(sent.err));
    QCOMPARE(calc.stop(), 3);
}

// A picture cut on its way from the calculator leaves no file behind.
void TestLinkCommands::cutWhileReceiving()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.89i"));
    QCOMPARE(runConverter({QStringLiteral("convert"), fixturePath(QStringLiteral("ti92-16x2.pbm")), picture}, dir.path()).exitCode, 0);
    const QString back = dir.filePath(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(back));
    // Sent whole (4 reserved bytes and 11 of data), then cut 6 bytes into
    // its way back.
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--cut-after"), QStringLiteral("21")}, {});
    QCOMPARE(runConverter(linkArguments(QStringLiteral("send"), {picture}), dir.path()).exitCode, 0);
    const Run received = runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("--output-dir"), back, QStringLiteral("pic")}),
                                      dir.path());
    QCOMPARE(received.exitCode, 1);
    QVERIFY2(received.err.contains(QStringLiteral("The link was cut while receiving main\\pic")), qPrintable(received.err));
    QVERIFY2(received.err.contains(QStringLiteral("Nothing was written.")), qPrintable(received.err));
    QCOMPARE(EntriesOf(back), QStringList());
    QCOMPARE(calc.stop(), 3);
}

// A calculator switched off holds nothing and answers nothing.
void TestLinkCommands::calculatorOff()
{
    QTemporaryDir dir;
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--off")}, {});
    const Run shot = runConverter(linkArguments(QStringLiteral("screenshot"), {dir.filePath(QStringLiteral("s.png"))}), dir.path());
    QCOMPARE(shot.exitCode, 1);
    QVERIFY2(shot.err.contains(QStringLiteral("The calculator does not answer: switch it on")), qPrintable(shot.err));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s.png"))));
}

void TestLinkCommands::noCable()
{
    for (const QString &entry : QDir(QStringLiteral("/sys/bus/usb/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (ReadBytes(QStringLiteral("/sys/bus/usb/devices/%1/idVendor").arg(entry)).trimmed() == "0451")
            QSKIP("a TI cable is plugged into this machine");
    }
    QTemporaryDir dir;
    for (const QString &cable : {QStringLiteral("auto"), QStringLiteral("silverlink"), QStringLiteral("directlink")}) {
        const Run run = runConverter({QStringLiteral("probe"), QStringLiteral("--cable"), cable}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("No calculator cable found: plug in a SilverLink or USB cable")), qPrintable(run.err));
    }
}

void TestLinkCommands::lyingCalculator_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QStringList>("lies");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("said");
    const QString more = QStringLiteral("The calculator sent more than it announced");
    const QStringList small{QStringLiteral("--announce"), QStringLiteral("2"), QStringLiteral("--data-bytes"),
                            QStringLiteral("65000")};
    const QStringList huge{QStringLiteral("--announce"), QStringLiteral("0xFFFFFFFC")};
    const QStringList screen{QStringLiteral("--data-bytes"), QStringLiteral("65000")};
    const QStringList endlessData{QStringLiteral("--endless-data")};
    const QStringList endlessList{QStringLiteral("--endless-list")};
    QTest::newRow("TI-89: a header of 2 bytes, a data packet of 65000") << "ti89" << small << "receive" << more;
    QTest::newRow("TI-83 Plus: a header of 2 bytes, a data packet of 65000") << "ti83p" << small << "receive" << more;
    QTest::newRow("TI-89: a header of 0xFFFFFFFC bytes") << "ti89" << huge << "receive"
        << "The calculator announced 4294967292 bytes while receiving main\\pic, more than any picture holds";
    // The Z80 header has 16 bits of it: 0xFFFC, and far fewer bytes come.
    QTest::newRow("TI-83 Plus: a header of 0xFFFC bytes") << "ti83p" << huge << "receive"
        << "The calculator sent less than it announced while receiving Pic1 (758 bytes where 65532 were due)";
    QTest::newRow("TI-89: data packets after the picture") << "ti89" << endlessData << "receive" << more;
    QTest::newRow("TI-89: a screen of 65000 bytes") << "ti89" << screen << "screenshot"
        << "The calculator sent a screen of 65000 bytes, where its screen holds 3840";
    // Where the library would take the rest for a colour screen and wait for more.
    QTest::newRow("TI-83 Plus: a screen of 65000 bytes, then more") << "ti83p" << screen + endlessData << "screenshot"
        << "The calculator sent a screen of 65000 bytes, where its screen holds 768";
    const QString endless = QStringLiteral("The calculator's list of variables does not end: it went past 4096 entries");
    QTest::newRow("TI-89: more folders than any calculator has") << "ti89" << endlessList << "list" << endless;
    QTest::newRow("TI-83 Plus: a list of variables without end") << "ti83p" << endlessList << "list" << endless;
}

// A calculator that lies about what it sends is stopped before the link
// libraries copy it: the converter says so, exits 1, writes nothing, and
// no memory goes wrong (the suite's AddressSanitizer build sees to that).
void TestLinkCommands::lyingCalculator()
{
    QFETCH(QString, sim);
    QFETCH(QStringList, lies);
    QFETCH(QString, command);
    QFETCH(QString, said);
    const ModelCase &model = ModelNamed(sim);
    const QString name = model.z80 ? QStringLiteral("Pic1") : QStringLiteral("pic");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    SimulatedCalculator calc(sim, QStringList{QStringLiteral("--hold"), name} + lies, {});
    QStringList arguments;
    if (command == u"receive")
        arguments = linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), out, name});
    else if (command == u"screenshot")
        arguments = linkArguments(QStringLiteral("screenshot"), {dir.filePath(QStringLiteral("out.png"))});
    else
        arguments = linkArguments(QStringLiteral("receive"), {});
    const Run run = runConverter(arguments, dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    VerifyNoMemoryFault(run.err);
    QCOMPARE(EntriesOf(dir.path()), QStringList());
    QCOMPARE(run.out, QString());
}

void TestLinkCommands::stalledCalculator_data()
{
    QTest::addColumn<QString>("sim");
    QTest::newRow("TI-89") << QStringLiteral("ti89");
    QTest::newRow("TI-83 Plus") << QStringLiteral("ti83p");
}

// A calculator that keeps the cable busy without getting anywhere, never
// slow enough for the cable to time out, is stopped after 10 seconds
// without progress.
void TestLinkCommands::stalledCalculator()
{
    QFETCH(QString, sim);
    QTemporaryDir dir;
    QStringList trickle{QStringLiteral("--trickle")};
    for (const char *name : {"a", "b", "c", "d"})
        trickle << QStringLiteral("--hold") << QLatin1String(name);
    SimulatedCalculator calc(sim, trickle, {});
    const Run run = runConverter(linkArguments(QStringLiteral("receive"), {}), dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("The calculator stopped getting anywhere while listing the calculator's "
                                             "variables: nothing came for 10 seconds")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

void TestLinkCommands::linkProcessEnds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    const QString ended = QStringLiteral("main\\pic: The link process ended unexpectedly while receiving main\\pic");
    QTest::newRow("killed by a signal") << "signal" << ended + " (it was killed by signal 11";
    QTest::newRow("exits") << "exit" << ended + " (it exited with status 1)";
    QTest::newRow("closes its socket") << "close" << ended + " (it hung up)";
    QTest::newRow("sends what is no frame") << "garbage" << ended + " (it sent what is no message of the link)";
    QTest::newRow("lists too much") << "oversize"
        << "The calculator's list of variables does not end: it went past 4096 entries";
    QTest::newRow("another version") << "version" << "is from another version of Corvane";
    QTest::newRow("stuck") << "hang"
        << "The calculator stopped getting anywhere while receiving main\\pic: nothing came for 10 seconds";
}

// However the link process goes wrong (it is killed by its library's
// fault, exits, hangs up, lies), the converter says so and exits 1, and
// nothing is written. A copy of the converter finds the stand-in beside
// it, where it looks for its link program.
void TestLinkCommands::linkProcessEnds()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // A converter whose link program is the stand-in.
    const QString program = QStringLiteral(FAKELINKED_CONVERTER);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKELINK_FAULT"), fault);
    const Run run = runProgram(program, linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), out,
                                                                                  QStringLiteral("pic")}),
                               dir.path(), environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QCOMPARE(EntriesOf(out), QStringList());
}

void TestLinkCommands::unknownCalculator_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("receive") << QStringList{QStringLiteral("receive"), QStringLiteral("-d"), QStringLiteral("out"),
                                            QStringLiteral("pic")};
    QTest::newRow("send") << QStringList{QStringLiteral("send"), QStringLiteral("in.pbm")};
    QTest::newRow("screenshot") << QStringList{QStringLiteral("screenshot"), QStringLiteral("out/screen.png")};
}

// A calculator the link library knows and the family's table does not is
// refused as it connects, naming it: nothing is asked of it as another
// model's, nothing sent, nothing written.
void TestLinkCommands::unknownCalculator()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
    QFile image(dir.filePath(QStringLiteral("in.pbm")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write("P1\n2 1\n1 0\n");
    image.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKELINK_FAULT"), QStringLiteral("nspire"));
    const QString command = arguments.takeFirst();
    const Run run = runProgram(QStringLiteral(FAKELINKED_CONVERTER), linkArguments(command, arguments), dir.path(),
                               environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("The calculator (Nspire, model 15) is not one this program knows.")),
             qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("TI-92")), qPrintable(run.err));
    QCOMPARE(EntriesOf(dir.filePath(QStringLiteral("out"))), QStringList());
    QCOMPARE(run.out, QString());
}

void TestLinkCommands::sendRefusesTakenNames_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("replace");
    QTest::newRow("TI-89 picture") << "ti89" << false << false;
    QTest::newRow("TI-89 picture, --replace") << "ti89" << false << true;
    QTest::newRow("TI-83 Plus picture") << "ti83p" << false << false;
    QTest::newRow("TI-83 Plus picture, --replace") << "ti83p" << false << true;
    QTest::newRow("image to a TI-83 Plus") << "ti83p" << true << false;
    QTest::newRow("image to a TI-89") << "ti89" << true << false;
}

// A name the calculator holds already is refused, nothing sent, and the
// calculator keeps what it had; --replace writes over it.
void TestLinkCommands::sendRefusesTakenNames()
{
    QFETCH(QString, sim);
    QFETCH(bool, image);
    QFETCH(bool, replace);
    const ModelCase &model = ModelNamed(sim);
    QTemporaryDir dir;
    const QString name = model.z80 ? QStringLiteral("Pic1") : QStringLiteral("edge");
    const QString first = dir.filePath(QStringLiteral("first.") + model.pictureSuffix);
    const QString second = image ? dir.filePath(QStringLiteral("edge.pbm")) : dir.filePath(QStringLiteral("second.") + model.pictureSuffix);
    QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--name"), name,
                           fixturePath(QStringLiteral("ti92-16x2.pbm")), first}, dir.path()).exitCode, 0);
    if (image) {
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("ti92-10x2.pbm")), second));
    } else {
        QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--name"), name,
                               fixturePath(QStringLiteral("ti92-10x2.pbm")), second}, dir.path()).exitCode, 0);
    }
    SimulatedCalculator calc(sim, {}, {});
    QCOMPARE(runConverter(linkArguments(QStringLiteral("send"), {first}), dir.path()).exitCode, 0);

    QStringList again{second};
    if (replace)
        again.prepend(QStringLiteral("--replace"));
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), again), dir.path());
    const QString back = dir.filePath(QStringLiteral("back"));
    const Run received = runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), back, name}), dir.path());
    QCOMPARE(received.exitCode, 0);
    const QByteArray held = ReadBytes(back + u'/' + name + u'.' + model.pictureSuffix);
    if (replace) {
        QVERIFY2(sent.exitCode == 0, qPrintable(sent.err));
        QCOMPARE(held, ReadBytes(second));
        return;
    }
    QCOMPARE(sent.exitCode, 1);
    const QString full = model.z80 ? name : QStringLiteral("main\\") + name;
    QVERIFY2(sent.err.contains(QStringLiteral("%1 is already on the calculator; --replace to write over it.").arg(full)),
             qPrintable(sent.err));
    QCOMPARE(sent.out, QString());
    QCOMPARE(held, ReadBytes(first));
}

void TestLinkCommands::sendRefusesOneNameTwice_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<bool>("group");
    QTest::newRow("two TI-89 pictures") << "ti89" << false;
    QTest::newRow("a TI-89 picture and a group") << "ti89" << true;
    QTest::newRow("two TI-83 Plus pictures") << "ti83p" << false;
    QTest::newRow("a TI-83 Plus picture and a group") << "ti83p" << true;
}

// Two files of one run that would put the same variable on the
// calculator are refused, naming both, before anything is sent.
void TestLinkCommands::sendRefusesOneNameTwice()
{
    QFETCH(QString, sim);
    QFETCH(bool, group);
    const ModelCase &model = ModelNamed(sim);
    QTemporaryDir dir;
    const QString name = model.z80 ? QStringLiteral("Pic2") : QStringLiteral("grp1");
    const QString single = dir.filePath(QStringLiteral("a.") + model.pictureSuffix);
    QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--name"), name,
                           fixturePath(QStringLiteral("ti92-16x2.pbm")), single}, dir.path()).exitCode, 0);
    QString other = dir.filePath(QStringLiteral("b.") + model.pictureSuffix);
    if (group) {
        other = dir.filePath(QStringLiteral("b.") + model.pictureSuffix.left(2) + u'g');
        QCOMPARE(OracleWrite(other, model.oracle, TwoPictures(model, 1)), 0);
    } else {
        QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--name"), name,
                               fixturePath(QStringLiteral("ti92-10x2.pbm")), other}, dir.path()).exitCode, 0);
    }
    SimulatedCalculator calc(sim, {}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {single, other}), dir.path());
    QCOMPARE(sent.exitCode, 1);
    const QString full = model.z80 ? name : QStringLiteral("main\\") + name;
    QVERIFY2(sent.err.contains(QStringLiteral("%1: It holds %2, as %3 does").arg(other, full, single)), qPrintable(sent.err));
    QCOMPARE(sent.out, QString());
    const Run listed = runConverter(linkArguments(QStringLiteral("receive"), {}), dir.path());
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QString());
}

void TestLinkCommands::sendFitsALargePicture_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("fitted");
    QTest::newRow("TI-89") << "ti89" << "103 x 77";
    QTest::newRow("TI-83 Plus") << "ti83p" << "84 x 63";
}

// A picture larger than the screen goes fitted to it, as convert makes it,
// byte for byte, and the converter says so as convert does.
void TestLinkCommands::sendFitsALargePicture()
{
    QFETCH(QString, sim);
    QFETCH(QString, fitted);
    const ModelCase &model = ModelNamed(sim);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("large.png"));
    QVERIFY(WritePatternPng(photo, QSize(400, 300)));
    const QString name = model.z80 ? QStringLiteral("Pic1") : QStringLiteral("large");
    const QString expected = dir.filePath(QStringLiteral("expected.") + model.pictureSuffix);
    QCOMPARE(runConverter({QStringLiteral("convert"), QStringLiteral("--fit"), QStringLiteral("--name"), name, photo,
                           expected}, dir.path()).exitCode, 0);
    SimulatedCalculator calc(sim, {}, {});
    const Run sent = runConverter(linkArguments(QStringLiteral("send"), {photo}), dir.path());
    QVERIFY2(sent.exitCode == 0, qPrintable(sent.err));
    QVERIFY2(sent.err.contains(QStringLiteral("scaled down to fit: %1").arg(fitted)),
             qPrintable(sent.err));
    const QString back = dir.filePath(QStringLiteral("back"));
    QCOMPARE(runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), back, name}), dir.path()).exitCode, 0);
    QCOMPARE(ReadBytes(back + u'/' + name + u'.' + model.pictureSuffix), ReadBytes(expected));
}

void TestLinkCommands::receiveMakesItsFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("left");   // what the work folder holds afterwards
    QTest::newRow("a new folder") << "new" << "pic" << 0 << QStringList{QStringLiteral("new")};
    QTest::newRow("new folders in new folders") << "new/er/est" << "pic" << 0 << QStringList{QStringLiteral("new")};
    QTest::newRow("nothing to put there") << "new/er" << "nopic" << 1 << QStringList();
    QTest::newRow("a file in its place") << "file/sub" << "pic" << 1 << QStringList{QStringLiteral("file")};
}

// receive -d makes its folder before the transfer, as convert -d does,
// and leaves none behind when nothing went into it.
void TestLinkCommands::receiveMakesItsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, picture);
    QFETCH(int, exitCode);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(WriteBytes(work + QStringLiteral("/file"), "not a folder"));
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--hold"), QStringLiteral("pic")}, {});
    const Run run = runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), folder, picture}), work);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    if (exitCode == 0)
        QCOMPARE(EntriesOf(work + u'/' + folder), QStringList{QStringLiteral("pic.89i")});
    if (folder.startsWith(u"file"))
        QVERIFY2(run.err.contains(QStringLiteral("file/sub: The folder cannot be created.")), qPrintable(run.err));
    QStringList entries = EntriesOf(work);
    entries.removeAll(QStringLiteral("file"));
    left.removeAll(QStringLiteral("file"));
    QCOMPARE(entries, left);
}

// The calculator's names are its own: in the listing what a terminal
// would take for a command comes escaped, and a received file is named
// with only the name's letters, digits and _, whatever path it spells.
void TestLinkCommands::calculatorNamesChooseNothing()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out/in"));
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--hold"), QStringLiteral("\x1B[2J"),
                                                      QStringLiteral("--hold"), QStringLiteral("../x")}, {});
    const Run listed = runConverter(linkArguments(QStringLiteral("receive"), {}), dir.path());
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QStringLiteral("main\\\\x1B[2J\t9 bytes\nmain\\../x\t9 bytes\n"));
    const Run received = runConverter(linkArguments(QStringLiteral("receive"), {QStringLiteral("-d"), out,
                                                                               QStringLiteral("../x")}), dir.path());
    QVERIFY2(received.exitCode == 0, qPrintable(received.err));
    QCOMPARE(EntriesOf(out), QStringList{QStringLiteral("x.89i")});
    QCOMPARE(EntriesOf(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("in")});
}

QTEST_GUILESS_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
