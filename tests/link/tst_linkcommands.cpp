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

    QList<OracleVariable> members;
    for (int i = 0; i < 2; ++i) {
        OracleVariable v;
        if (model.z80) {
            v.name = QStringLiteral("Pic%1").arg(i + 2);
            v.type = 0x07;
            v.data = OracleMonoPictureData(patternImage(QSize(96, 63), i));
        } else {
            v.folder = QStringLiteral("main");
            v.name = QStringLiteral("grp%1").arg(i);
            v.data = OraclePictureData(patternImage(QSize(40 + i * 9, 20 + i), i));
        }
        members << v;
    }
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

QTEST_GUILESS_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
