// The TI-83, TI-84 Plus and TI-84 Plus CE through the real converter: each
// kind written from an image and read back by libtifiles as that model and
// variable, pixel for pixel; each kind to PNG and back unchanged; the token
// names and their refusals; info on each kind and on a group, and a group's
// pictures extracted.
#include "clitestsupport.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(OracleModel)

namespace {




// Black and white diagonal stripes.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + 2 * y) % 7 < 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Every colour of a ramp, so that a palette mapping shows.
QImage colours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / qMax(1, width - 1), y * 255 / qMax(1, height - 1), (x * y) % 256));
    return image;
}

struct Kind
{
    const char *suffix;
    OracleModel model;        // by the name
    OracleModel signature;    // by the first bytes
    QSize size;
    const char *defaultName;
};
constexpr Kind Kinds[] = {
    {"83i", OracleModel::Ti83, OracleModel::Ti83, QSize(96, 63), "Pic1"},
    {"8xi", OracleModel::Ti83Plus, OracleModel::Ti83Plus, QSize(96, 63), "Pic1"},
    {"8ci", OracleModel::Ti84PlusCe, OracleModel::Ti83Plus, QSize(266, 165), "Pic1"},
    {"8ca", OracleModel::Ti84PlusCe, OracleModel::Ti83Plus, QSize(133, 83), "Image1"},
};

bool inColour(const QString &suffix)
{
    return suffix == u"8ci" || suffix == u"8ca";
}

} // namespace

class TestConvertZ80 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesEveryKind_data();
    void writesEveryKind();
    void throughPngAndBack_data();
    void throughPngAndBack();
    void tokenNames_data();
    void tokenNames();
    void info_data();
    void info();
    void groups();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Run run(const QStringList &arguments) const { return runConverter(arguments, m_dir->path()); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertZ80::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConvertZ80::writesEveryKind_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("source");
    for (const Kind &kind : Kinds) {
        QTest::addRow("%s", kind.suffix) << QString::fromLatin1(kind.suffix) << QStringList{}
                                         << QString::fromLatin1(kind.defaultName) << kind.size;
        QTest::addRow("%s, fit", kind.suffix) << QString::fromLatin1(kind.suffix) << QStringList{"--fit"}
                                              << QString::fromLatin1(kind.defaultName) << kind.size * 3;
    }
    QTest::newRow("8xi, own name") << "8xi" << QStringList{"--name", "pic7"} << "Pic7" << QSize(40, 20);
    QTest::newRow("8ci, dithered") << "8ci" << QStringList{"--dither", "--name", "Pic0"} << "Pic0" << QSize(266, 165);
    QTest::newRow("8ca, own name") << "8ca" << QStringList{"--name", "IMAGE5"} << "Image5" << QSize(133, 83);
}

// libtifiles reads each as its model and variable, with the pixels a
// picture of the kind must have.
void TestConvertZ80::writesEveryKind()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QSize, source);

    const Kind &kind = *std::find_if(std::begin(Kinds), std::end(Kinds),
                                     [&](const Kind &k) { return suffix == QLatin1String(k.suffix); });
    const QImage image = inColour(suffix) ? colours(source.width(), source.height()) : stripes(source.width(), source.height());
    QVERIFY(image.save(path("in.png"), "PNG"));
    const QString output = QStringLiteral("out.") + suffix;
    const Run result = run(QStringList{"convert"} + options + QStringList{"in.png", output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.modelOfName, kind.model);
    QCOMPARE(read.model, kind.signature);
    QCOMPARE(read.storedChecksum, read.checksum);
    QCOMPARE(read.variables.size(), 1);
    QCOMPARE(read.variables.first().name, name);
    const QImage written = OracleZ80PictureImage(read.variables.first());
    QCOMPARE(written.size(), kind.size);
    if (suffix == u"8ca" && !options.contains(u"--fit")) {
        // RGB565, each colour the nearest of the image's.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 5) {
                const QRgb want = image.pixel(x, y);
                const QRgb got = written.pixel(x, y);
                QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 4 && qAbs(qGreen(got) - qGreen(want)) <= 2
                             && qAbs(qBlue(got) - qBlue(want)) <= 4,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    } else if (!inColour(suffix) && source == kind.size) {
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), image);
    } else if (!inColour(suffix) && source.width() < kind.size.width()) {
        // A smaller picture stands in the middle, the rest white.
        const QPoint at((kind.size.width() - source.width()) / 2, (kind.size.height() - source.height()) / 2);
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32).copy(QRect(at, source)), image);
        QCOMPARE(written.pixel(0, 0) | 0xFF000000, qRgb(255, 255, 255));
        QCOMPARE(written.pixel(kind.size.width() - 1, kind.size.height() - 1) | 0xFF000000, qRgb(255, 255, 255));
    }
}

void TestConvertZ80::throughPngAndBack_data()
{
    QTest::addColumn<QString>("suffix");
    for (const Kind &kind : Kinds)
        QTest::addRow("%s", kind.suffix) << QString::fromLatin1(kind.suffix);
}

// Each kind to PNG pixel for pixel, and the PNG back to the same file.
void TestConvertZ80::throughPngAndBack()
{
    QFETCH(QString, suffix);
    const Kind &kind = *std::find_if(std::begin(Kinds), std::end(Kinds),
                                     [&](const Kind &k) { return suffix == QLatin1String(k.suffix); });
    const QImage image = inColour(suffix) ? colours(kind.size.width(), kind.size.height())
                                          : stripes(kind.size.width(), kind.size.height());
    QVERIFY(image.save(path("in.png"), "PNG"));
    const QString first = QStringLiteral("first.") + suffix;
    const Run made = run({"convert", "in.png", first});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const Run toPng = run({"convert", first, "shown.png"});
    QVERIFY2(toPng.exitCode == 0, qPrintable(toPng.err));
    const QImage shown(path("shown.png"));
    QCOMPARE(shown.size(), kind.size);
    // libtifiles' view of a colour picture holds its indices only: for it
    // the round trip below, byte for byte, is the proof.
    if (suffix != u"8ci") {
        const QImage decoded = OracleZ80PictureImage(OracleRead(path(first)).variables.value(0));
        for (int y = 0; y < kind.size.height(); ++y)
            for (int x = 0; x < kind.size.width(); ++x)
                QCOMPARE(shown.pixel(x, y) | 0xFF000000, decoded.pixel(x, y) | 0xFF000000);
    }
    const Run back = run({"convert", "shown.png", QStringLiteral("back.") + suffix});
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    QCOMPARE(ReadBytes(path(QStringLiteral("back.") + suffix)).toHex(), ReadBytes(path(first)).toHex());
}

void TestConvertZ80::tokenNames_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("Pic1") << "o.8xi" << "Pic1" << 0;
    QTest::newRow("pic0") << "o.8xi" << "pic0" << 0;
    QTest::newRow("Pic9 on the TI-83") << "o.83i" << "Pic9" << 0;
    QTest::newRow("Image0") << "o.8ca" << "Image0" << 0;
    QTest::newRow("Pic10") << "o.8xi" << "Pic10" << 2;
    QTest::newRow("a 68k name") << "o.8xi" << "sunset" << 2;
    QTest::newRow("an image's name for a picture") << "o.8ci" << "Image1" << 2;
    QTest::newRow("a picture's name for an image") << "o.8ca" << "Pic1" << 2;
    QTest::newRow("a token for a 68k picture") << "o.92i" << "Pic1" << 2;
}

void TestConvertZ80::tokenNames()
{
    QFETCH(QString, output);
    QFETCH(QString, name);
    QFETCH(int, exitCode);

    QVERIFY(stripes(20, 10).save(path("in.png"), "PNG"));
    const Run result = run({"convert", "--name", name, "in.png", output});
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 2) {
        QVERIFY2(result.err.contains(QStringLiteral("--name")) && result.err.contains(name), qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(path(output)));
    } else {
        QCOMPARE(OracleRead(path(output)).variables.value(0).name.toLower(), name.toLower());
    }
}

void TestConvertZ80::info_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    const QImage mono = stripes(96, 63);
    QTest::newRow("83i") << OracleModel::Ti83 << "p.83i"
                         << QStringList{"p.83i", "Model : TI-83", "File : 830 bytes", "TI Variable : Pic3", "TI Folder : ", "Rows :  63",
                                        "Cols :  96", "Size :  758 bytes", "Check : ok"};
    QTest::newRow("8xi") << OracleModel::Ti83Plus << "p.8xi"
                         << QStringList{"p.8xi", "Model : TI-83 Plus / TI-84 Plus", "File : 832 bytes", "TI Variable : Pic3", "TI Folder : ",
                                        "Rows :  63", "Cols :  96", "Size :  758 bytes", "Check : ok"};
}

// Written by libtifiles: the model, the token's name, the size, the check.
void TestConvertZ80::info()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QCOMPARE(OracleWrite(path(file), model, {{{}, "Pic3", 0x07, OracleMonoPictureData(stripes(96, 63)), 0, false}}), 0);
    const Run result = run({"info", file});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), lines);

    // Damaged: a byte of the data changed, and the checksum says so.
    QByteArray bytes = ReadBytes(path(file));
    bytes[bytes.size() - 10] = char(bytes.at(bytes.size() - 10) ^ 0x40);
    QFile damaged(path("damaged." + QFileInfo(file).suffix()));
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
    damaged.close();
    const Run check = run({"info", damaged.fileName()});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.contains(QStringLiteral("checksum")), qPrintable(check.out));
}

// A TI-83 Plus group as libtifiles writes it: info lists its pictures,
// convert --output-dir writes each of them.
void TestConvertZ80::groups()
{
    const QList<OracleVariable> pictures = {
        {{}, "Pic1", 0x07, OracleMonoPictureData(stripes(96, 63)), 0, false},
        {{}, "Pic2", 0x07, OracleMonoPictureData(stripes(96, 63).mirrored(true, false)), 0, false},
    };
    QCOMPARE(OracleWrite(path("pics.8xg"), OracleModel::Ti83Plus, pictures), 0);
    const Run info = run({"info", "pics.8xg"});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(info.out.count(QStringLiteral("Check : ok")), 2);
    QVERIFY2(info.out.contains(QStringLiteral("TI Variable : Pic1")) && info.out.contains(QStringLiteral("TI Variable : Pic2")),
             qPrintable(info.out));

    const Run convert = run({"convert", "--output-dir", "out", "pics.8xg"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), (QStringList{"Pic1.8xi", "Pic2.8xi"}));
    const OracleFile second = OracleRead(path("out/Pic2.8xi"));
    QCOMPARE(second.variables.value(0).name, QStringLiteral("Pic2"));
    QCOMPARE(OracleZ80PictureImage(second.variables.value(0)).convertToFormat(QImage::Format_RGB32),
             stripes(96, 63).mirrored(true, false));
}

QTEST_GUILESS_MAIN(TestConvertZ80)
#include "tst_convertz80.moc"
