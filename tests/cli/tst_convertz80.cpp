// The TI-83, TI-84 Plus and TI-84 Plus CE through the real converter: each
// kind written from an image and read back by libtifiles as that model and
// variable, pixel for pixel; each kind to PNG and back unchanged; the token
// names and their refusals; info on each kind and on a group, a group's
// pictures extracted, each as its own kind, and groups written from several
// inputs; a group variable as a calculator makes one; the CE picture's 266th
// column.
#include "clitestsupport.h"
#include "testfiles.h"
#include "evosamples.h"
#include "codec/ti8xfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

// Tests here work on files in a temporary directory: a source is drawn with QImage or written by
// libtifiles, the converter is started as a program of its own, and its exit code, its text and
// the files it leaves are checked. Nothing of the converter's coding is called directly, so a
// fault in writing cannot be hidden by the same fault in reading. The functions ending in _data
// fill the rows, and the test of the same name fetches them by column name. The Kinds table gives
// the expected size, models and default name of the kinds it lists, while the helpers after it
// build the reference pictures and variables.
Q_DECLARE_METATYPE(OracleModel)

namespace {




// Black and white diagonal stripes.
QImage stripes(int width, int height)
{
    // The slant makes the pattern differ from its own mirror image, so a flipped, shifted or
    // swapped picture is noticed. In row 0 columns 0 to 2 are black and 3 to 6 white; row 1 starts
    // two steps further on, so only its column 0 is black before four white ones.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + 2 * y) % 7 < 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Every colour of a ramp, so that a palette mapping shows.
QImage colours(int width, int height)
{
    // Red follows the column and green the row, both from 0 to 255, while blue wraps with the
    // product. The qMax keeps a side of one pixel from dividing by zero.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / qMax(1, width - 1), y * 255 / qMax(1, height - 1), (x * y) % 256));
    return image;
}

// What a file of one suffix must turn out to be. Tests look a row up by its suffix, so each suffix
// stands here once.
struct Kind
{
    const char *suffix;
    // The two models differ for the CE kinds: their suffix says TI-84 Plus CE, but the file begins
    // with the signature the TI-83 Plus has. A test that expected one model for both would fail on
    // 8ci and 8ca.
    OracleModel model;        // by the name
    OracleModel signature;    // by the first bytes
    QSize size;
    // The variable name expected when the converter gets no --name.
    const char *defaultName;
};
constexpr Kind Kinds[] = {
    {"73i", OracleModel::Ti73, OracleModel::Ti73, QSize(96, 63), "Pic1"},
    {"82i", OracleModel::Ti82, OracleModel::Ti82, QSize(96, 63), "Pic1"},
    {"83i", OracleModel::Ti83, OracleModel::Ti83, QSize(96, 63), "Pic1"},
    {"8xi", OracleModel::Ti83Plus, OracleModel::Ti83Plus, QSize(96, 63), "Pic1"},
    {"8ci", OracleModel::Ti84PlusCe, OracleModel::Ti83Plus, QSize(266, 165), "Pic1"},
    {"8ca", OracleModel::Ti84PlusCe, OracleModel::Ti83Plus, QSize(133, 83), "Image1"},
    // Named by the output file, out.85i, as the 68k pictures are.
    {"85i", OracleModel::Ti85, OracleModel::Ti85, QSize(128, 63), "out"},
    {"86i", OracleModel::Ti86, OracleModel::Ti86, QSize(128, 63), "out"},
};

// Decides which source a test draws: a colour ramp for these two suffixes, stripes for the rest,
// which hold black and white only and so can be compared exactly.
bool inColour(const QString &suffix)
{
    return suffix == u"8ci" || suffix == u"8ca";
}

// Palette indices 1 to 15 in turn, the last column included.
QImage indices()
{
    // Indexed, so that setPixel stores the number itself and not a colour. The greys only fill the
    // colour table: what the tests compare are the indices.
    QImage image(266, 165, QImage::Format_Indexed8);
    for (int i = 0; i < 16; ++i)
        image.setColor(i, qRgb(i * 17, i * 17, i * 17));
    // Index 0 is left out because it stands for transparent. The corner at 265, 164 gets 1 + 429 %
    // 15 = 10, so the last column holds real colours like the others.
    for (int y = 0; y < 165; ++y)
        for (int x = 0; x < 266; ++x)
            image.setPixel(x, y, 1 + (x + y) % 15);
    return image;
}

QImage rgb565()
{
    // The 16-bit values are written straight into the rows, so the picture is RGB565 from the
    // start and must come back without any rounding.
    QImage image(133, 83, QImage::Format_RGB16);
    for (int y = 0; y < 83; ++y) {
        // Each row is addressed through scanLine because QImage pads rows to four bytes: 133
        // pixels take 266 bytes, but the next row starts after 268.
        auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
        // The values run over 16 bits near the end and the cast wraps them: column 132 of row 82
        // gives 67846, stored as 2310.
        for (int x = 0; x < 133; ++x)
            line[x] = quint16(x * 491 + y * 37);
    }
    return image;
}

// Black and white and colour pictures share the type 0x07, so a reader must tell them apart by
// what follows it: the data and the 0x0A. Images have a type of their own, 0x1A.
OracleVariable mono(const char *name) { return {{}, name, 0x07, OracleMonoPictureData(stripes(96, 63)), 0, false}; }
OracleVariable colour(const char *name) { return {{}, name, 0x07, OracleColourPictureData(indices()), 0x0A, true}; }
OracleVariable image(const char *name) { return {{}, name, 0x1A, OracleImageData(rgb565()), 0x0A, true}; }

// What libtifiles reads in a file of one picture, as an image to compare.
QImage readBack(const QString &file)
{
    // Any number of variables other than one gives a null image, which equals no expected picture,
    // so the caller's comparison fails instead of reading a wrong entry.
    const OracleFile read = OracleRead(file);
    return read.variables.size() == 1 ? OracleZ80PictureImage(read.variables.constFirst()) : QImage();
}

// A member of a group variable as a calculator stores it: type, a byte,
// version, two bytes, archive page, a three-byte token name, then the data.
QByteArray member(const OracleVariable &var, char first, char second)
{
    // The header is nine bytes long. The variable's own name is not used: the two token bytes
    // passed in decide what the member is called, so a variable built as Pic1 can be stored here
    // as Pic3.
    QByteArray bytes;
    bytes.append(char(var.type)).append('\0').append(char(var.version)).append(2, '\0').append('\0');
    bytes.append(first).append(second).append('\0');
    return bytes + var.data;
}

} // namespace

// The slots are run by Qt Test through the meta-object, which is why the moc output is included at
// the end of the source. No state passes from one test to the next but m_dir, and init replaces
// that.
class TestConvertZ80 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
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
    void eachMemberItsOwnKind();
    void writtenGroupReadByLibtifiles();
    void monoGroupsReadByLibtifiles_data();
    void monoGroupsReadByLibtifiles();
    void namesTakenOnce();
    void tenOfAKindAtMost();
    void groupFileSize_data();
    void groupFileSize();
    void groupVariable();
    void lastColourColumn();
    void evoSamples_data();
    void centredBetweenTheCeAndTheEvo_data();
    void centredBetweenTheCeAndTheEvo();
    void evoSamples();

private:
    // Tests reach a file by this full path, while the converter gets the bare name and finds it
    // because it is started in the same directory.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Run run(const QStringList &arguments) const { return runConverter(arguments, m_dir->path()); }
    // Owns the directory; replacing or destroying it deletes the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConvertZ80::init()
{
    // A new directory for each row removes what the last one left, so names such as in.png and out
    // can be used again, and a check that a file does not exist cannot be misled by an earlier
    // row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConvertZ80::writesEveryKind_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("source");
    // Every kind gets two rows: a source of exactly its size, which needs no option, and one three
    // times as wide and high, which is taken with --fit.
    for (const Kind &kind : Kinds) {
        QTest::addRow("%s", kind.suffix) << QString::fromLatin1(kind.suffix) << QStringList{}
                                         << QString::fromLatin1(kind.defaultName) << kind.size;
        QTest::addRow("%s, fit", kind.suffix) << QString::fromLatin1(kind.suffix) << QStringList{"--fit"}
                                              << QString::fromLatin1(kind.defaultName) << kind.size * 3;
    }
    // The names are typed in other cases, pic7 and IMAGE5, but must be stored as the calculator
    // spells them, Pic7 and Image5. The 40 by 20 source is also the row that reaches the centring
    // check below.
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

    // The result is used without a test for the end of the table, so a suffix in the rows above
    // must be one that Kinds lists.
    const Kind &kind = *std::find_if(std::begin(Kinds), std::end(Kinds),
                                     [&](const Kind &k) { return suffix == QLatin1String(k.suffix); });
    const QImage image = inColour(suffix) ? colours(source.width(), source.height()) : stripes(source.width(), source.height());
    QVERIFY(image.save(path("in.png"), "PNG"));
    const QString output = QStringLiteral("out.") + suffix;
    // The options stand between the command and the files, and the output's suffix alone tells the
    // converter which kind to write.
    const Run result = run(QStringList{"convert"} + options + QStringList{"in.png", output});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    const OracleFile read = OracleRead(path(output));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.modelOfName, kind.model);
    QCOMPARE(read.model, kind.signature);
    // The checksum stored in the file against the one computed from its contents: a reader that
    // tolerates a wrong sum would otherwise let it pass.
    QCOMPARE(read.storedChecksum, read.checksum);
    QCOMPARE(read.variables.size(), 1);
    QCOMPARE(read.variables.first().name, name);
    const QImage written = OracleZ80PictureImage(read.variables.first());
    QCOMPARE(written.size(), kind.size);
    // How closely the pixels are checked depends on the row. Fitted pictures and 8ci ones are held
    // to their size only here, since scaling or the palette changes their colours; 8ca is checked
    // within a tolerance and black and white exactly.
    if (suffix == u"8ca" && !options.contains(u"--fit")) {
        // RGB565, each colour the nearest of the image's.
        for (int y = 0; y < image.height(); y += 7) {
            // Five bits of red or blue put neighbouring levels about 8 apart in 8-bit terms, so
            // the nearest is at most 4 away; green has six bits, levels about 4 apart, so at most
            // 2. Every fifth column of every seventh row is sampled.
            for (int x = 0; x < image.width(); x += 5) {
                const QRgb want = image.pixel(x, y);
                const QRgb got = written.pixel(x, y);
                QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 4 && qAbs(qGreen(got) - qGreen(want)) <= 2
                             && qAbs(qBlue(got) - qBlue(want)) <= 4,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    } else if (!inColour(suffix) && source == kind.size) {
        // Both sides must have the same format, since QImage's comparison treats pictures of
        // different formats as unequal even when their pixels agree.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32), image);
    } else if (!inColour(suffix) && source.width() < kind.size.width()) {
        // A smaller picture stands in the middle, the rest white.
        const QPoint at((kind.size.width() - source.width()) / 2, (kind.size.height() - source.height()) / 2);
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32).copy(QRect(at, source)), image);
        // The alpha bits are set before comparing, so that only the colour counts.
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
    // The name is given outright on both conversions. For 85i and 86i it would otherwise come from
    // the output file, first in one and back in the other, and the two files could not be equal
    // byte for byte.
    const Run made = run({"convert", "--name", kind.defaultName, "in.png", first});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const Run toPng = run({"convert", first, "shown.png"});
    QVERIFY2(toPng.exitCode == 0, qPrintable(toPng.err));
    const QImage shown(path("shown.png"));
    QCOMPARE(shown.size(), kind.size);
    // libtifiles' view of a colour picture holds its indices only: for it
    // the round trip below, byte for byte, is the proof.
    if (suffix != u"8ci") {
        // value(0) gives an empty variable when nothing was read, where first() on an empty list
        // would be undefined.
        const QImage decoded = OracleZ80PictureImage(OracleRead(path(first)).variables.value(0));
        for (int y = 0; y < kind.size.height(); ++y)
            for (int x = 0; x < kind.size.width(); ++x)
                QCOMPARE(shown.pixel(x, y) | 0xFF000000, decoded.pixel(x, y) | 0xFF000000);
    }
    // Made from the PNG alone, so whatever the first conversion decided about colours must survive
    // in it: a pixel shown in a slightly different colour could be stored as another value.
    const Run back = run({"convert", "--name", kind.defaultName, "shown.png", QStringLiteral("back.") + suffix});
    QVERIFY2(back.exitCode == 0, qPrintable(back.err));
    QCOMPARE(ReadBytes(path(QStringLiteral("back.") + suffix)).toHex(), ReadBytes(path(first)).toHex());
}

void TestConvertZ80::tokenNames_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("name");
    // 0 for a name taken, 2 for one refused. Other failures in these tests, such as a damaged file
    // or an overfull group, end with 1.
    QTest::addColumn<int>("exitCode");

    QTest::newRow("Pic1") << "o.8xi" << "Pic1" << 0;
    QTest::newRow("pic0") << "o.8xi" << "pic0" << 0;
    QTest::newRow("Pic9 on the TI-83") << "o.83i" << "Pic9" << 0;
    QTest::newRow("Pic0 on the TI-73") << "o.73i" << "Pic0" << 0;
    // The TI-82 stops at Pic6, so this row and the next stand on either side of its limit, while
    // the other models tested go on to Pic9 and Pic0.
    QTest::newRow("Pic6 on the TI-82") << "o.82i" << "Pic6" << 0;
    QTest::newRow("Pic7 on the TI-82") << "o.82i" << "Pic7" << 2;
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

    // At 20 by 10 the source is smaller than any of the kinds, so its size gives no reason to
    // refuse it and the exit code depends on the name.
    QVERIFY(stripes(20, 10).save(path("in.png"), "PNG"));
    const Run result = run({"convert", "--name", name, "in.png", output});
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 2) {
        // The message has to show both the option and the value as typed, and a refusal must come
        // before anything is written.
        QVERIFY2(result.err.contains(QStringLiteral("--name")) && result.err.contains(name), qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(path(output)));
    } else {
        // Compared without regard to case, because pic0 is accepted as typed but need not be
        // stored in that spelling.
        QCOMPARE(OracleRead(path(output)).variables.value(0).name.toLower(), name.toLower());
    }
}

void TestConvertZ80::info_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    const QImage mono = stripes(96, 63);
    // 96 columns are 12 bytes a row, and 63 rows of them 756 bytes; the length word in front makes
    // the 758 listed. The file itself takes 830 bytes for the older models and 832 for the TI-83
    // Plus, whose entry header is two bytes longer.
    QTest::newRow("83i") << OracleModel::Ti83 << "p.83i"
                         << QStringList{"p.83i", "Model : TI-83", "File : 830 bytes", "TI Variable : Pic3", "TI Folder : ", "Rows :  63",
                                        "Cols :  96", "Size :  758 bytes", "Check : ok"};
    // libtifiles writes the TI-73's Pic3 as 60 03, the others' as 60 02.
    QTest::newRow("73i") << OracleModel::Ti73 << "p.73i"
                         << QStringList{"p.73i", "Model : TI-73", "File : 830 bytes", "TI Variable : Pic3", "TI Folder : ", "Rows :  63",
                                        "Cols :  96", "Size :  758 bytes", "Check : ok"};
    QTest::newRow("82i") << OracleModel::Ti82 << "p.82i"
                         << QStringList{"p.82i", "Model : TI-82", "File : 830 bytes", "TI Variable : Pic3", "TI Folder : ", "Rows :  63",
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
    // Only fully empty lines are dropped. The folder line stays although it ends after its colon
    // and blank, because these pictures have no folder, and its trailing blank is part of the
    // expected text.
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), lines);

    // Damaged: a byte of the data changed, and the checksum says so.
    QByteArray bytes = ReadBytes(path(file));
    // The last two bytes are the checksum, so the tenth from the end lies in the picture. Flipping
    // one bit moves the sum by 64, which a 16-bit sum of bytes cannot miss.
    bytes[bytes.size() - 10] = char(bytes.at(bytes.size() - 10) ^ 0x40);
    // The suffix is kept, so the changed byte is the only difference from the file that passed.
    QFile damaged(path("damaged." + QFileInfo(file).suffix()));
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
    // Closed before the converter starts, so that the bytes are on disk and not still in the
    // buffer.
    damaged.close();
    const Run check = run({"info", damaged.fileName()});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.contains(QStringLiteral("checksum")), qPrintable(check.out));
}

// A TI-83 Plus group as libtifiles writes it: info lists its pictures,
// convert --output-dir writes each of them.
void TestConvertZ80::groups()
{
    // The second picture is the first one mirrored, so a member extracted under the other's name
    // would show in the pixels.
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
    // The listing is sorted by name and must match exactly, so an extra file fails the test as
    // much as a missing one. The directory is not made beforehand: the converter creates it.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), (QStringList{"Pic1.8xi", "Pic2.8xi"}));
    const OracleFile second = OracleRead(path("out/Pic2.8xi"));
    QCOMPARE(second.variables.value(0).name, QStringLiteral("Pic2"));
    QCOMPARE(OracleZ80PictureImage(second.variables.value(0)).convertToFormat(QImage::Format_RGB32),
             stripes(96, 63).mirrored(true, false));
}

// The kind of each member is its own, not the group file's.
void TestConvertZ80::eachMemberItsOwnKind()
{
    // The group is written as a TI-83 Plus file although two members are CE kinds, so the suffixes
    // 8ci and 8ca below can come only from the members.
    QCOMPARE(OracleWrite(path("all.8xg"), OracleModel::Ti83Plus, {mono("Pic1"), colour("Pic2"), image("Image1")}), 0);
    const Run convert = run({"convert", "--output-dir", "out", "all.8xg"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), (QStringList{"Image1.8ca", "Pic1.8xi", "Pic2.8ci"}));
    QCOMPARE(readBack(path("out/Pic1.8xi")).convertToFormat(QImage::Format_RGB32), stripes(96, 63));
    const QImage ci = readBack(path("out/Pic2.8ci"));
    QCOMPARE(ci.size(), QSize(266, 165));
    // Indices are compared instead of colours, since the greys given to this picture are not the
    // palette of the calculator.
    const QImage expected = indices();
    for (int y = 0; y < 165; ++y)
        for (int x = 0; x < 266; ++x)
            QCOMPARE(ci.pixelIndex(x, y), expected.pixelIndex(x, y));
    QCOMPARE(readBack(path("out/Image1.8ca")), rgb565());
}

// --to 8xg: every input's pictures in one group that libtifiles and info read.
void TestConvertZ80::writtenGroupReadByLibtifiles()
{
    QCOMPARE(OracleWrite(path("c.8ci"), OracleModel::Ti84PlusCe, {colour("Pic3")}), 0);
    QCOMPARE(OracleWrite(path("i.8ca"), OracleModel::Ti84PlusCe, {image("Image2")}), 0);
    QVERIFY(stripes(96, 63).save(path("a.png")));
    // The PNG has no variable name and gets Pic1, the first free one; the two calculator files
    // keep Pic3 and Image2. The entries stand in the order of the arguments.
    const Run convert = run({"convert", "--to", "8xg", "--output", "g.8xg", "a.png", "c.8ci", "i.8ca"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));

    const OracleFile read = OracleRead(path("g.8xg"));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.variables.size(), 3);
    QCOMPARE(read.variables.at(0).name, QStringLiteral("Pic1"));
    QCOMPARE(OracleZ80PictureImage(read.variables.at(0)).convertToFormat(QImage::Format_RGB32), stripes(96, 63));
    QCOMPARE(read.variables.at(1).name, QStringLiteral("Pic3"));
    // The data must be the input's bytes unchanged: a picture that already is a variable goes into
    // the group without being decoded and encoded again.
    QCOMPARE(read.variables.at(1).data, colour("Pic3").data);
    QCOMPARE(read.variables.at(2).name, QStringLiteral("Image2"));
    QCOMPARE(read.variables.at(2).data, image("Image2").data);

    const Run info = run({"info", "g.8xg"});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(info.out.count(QStringLiteral("Check : ok")), 3);
    QVERIFY2(info.out.contains(QStringLiteral("Cols :  266")), qPrintable(info.out));
}

void TestConvertZ80::monoGroupsReadByLibtifiles_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<OracleModel>("model");
    // Each suffix is also the value given to --to, and the model is what libtifiles must find in
    // the signature.
    QTest::newRow("83g") << "83g" << OracleModel::Ti83;
    QTest::newRow("8xg") << "8xg" << OracleModel::Ti83Plus;
    // Its tokens are the numbers themselves: Pic1 60 01, Pic2 60 02.
    QTest::newRow("73g") << "73g" << OracleModel::Ti73;
    QTest::newRow("82g") << "82g" << OracleModel::Ti82;
}

// Two pictures into a group of the model: libtifiles reads its entries'
// headers, tokens and pixels.
void TestConvertZ80::monoGroupsReadByLibtifiles()
{
    QFETCH(QString, suffix);
    QFETCH(OracleModel, model);
    QVERIFY(stripes(96, 63).save(path("a.png")));
    QVERIFY(stripes(96, 63).mirrored(true, false).save(path("b.png")));
    const QString group = QStringLiteral("g.") + suffix;
    const Run convert = run({"convert", "--to", suffix, "--output", group, "a.png", "b.png"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
    const OracleFile read = OracleRead(path(group));
    QCOMPARE(read.error, 0);
    QCOMPARE(read.model, model);
    QCOMPARE(read.storedChecksum, read.checksum);
    QCOMPARE(read.variables.size(), 2);
    QCOMPARE(read.variables.at(0).name, QStringLiteral("Pic1"));
    QCOMPARE(read.variables.at(1).name, QStringLiteral("Pic2"));
    QCOMPARE(OracleZ80PictureImage(read.variables.at(0)).convertToFormat(QImage::Format_RGB32), stripes(96, 63));
    QCOMPARE(OracleZ80PictureImage(read.variables.at(1)).convertToFormat(QImage::Format_RGB32),
             stripes(96, 63).mirrored(true, false));
}

// Pic1, Pic2 ... in input order, except where an input's own name is a token.
void TestConvertZ80::namesTakenOnce()
{
    QVERIFY(stripes(96, 63).save(path("x.png")));
    QVERIFY(stripes(96, 63).save(path("y.png")));
    QCOMPARE(OracleWrite(path("own.8xi"), OracleModel::Ti83Plus, {mono("Pic1")}), 0);
    // Two entries of the same name in one input, which a group cannot keep as they are.
    QCOMPARE(OracleWrite(path("two.8xg"), OracleModel::Ti83Plus, {mono("Pic4"), mono("Pic4")}), 0);
    const Run convert = run({"convert", "--to", "8xg", "--output", "g.8xg", "x.png", "y.png", "own.8xi", "two.8xg"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
    QStringList names;
    for (const OracleVariable &var : OracleRead(path("g.8xg")).variables)
        names << var.name;
    // The inputs' own names are reserved before any are handed out: own.8xi keeps Pic1, so x.png
    // and y.png get Pic2 and Pic3 though they come first. The first Pic4 keeps its name and the
    // second moves on to Pic5, the next one free.
    QCOMPARE(names, (QStringList{"Pic2", "Pic3", "Pic1", "Pic4", "Pic5"}));
}

void TestConvertZ80::tenOfAKindAtMost()
{
    QStringList arguments{"convert", "--to", "8xg", "--output", "g.8xg"};
    for (int i = 0; i < 11; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i);
        QVERIFY(stripes(96, 63).save(path(name)));
        arguments << name;
    }
    const Run refused = run(arguments);
    // The eleventh picture finds no name left, and the whole group is refused: no file with the
    // first ten is left behind.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("a group holds at most 10 pictures named Pic1 to Pic9 and Pic0")),
             qPrintable(refused.err));
    QVERIFY(!QFileInfo::exists(path("g.8xg")));
    // With one input fewer the same command succeeds, which puts the limit at exactly ten.
    arguments.removeLast();
    QCOMPARE(run(arguments).exitCode, 0);
    QCOMPARE(OracleRead(path("g.8xg")).variables.size(), 10);
}

void TestConvertZ80::groupFileSize_data()
{
    QTest::addColumn<int>("pictures");   // CE colour pictures of some 22 KB each
    QTest::addColumn<QString>("said");   // empty: written
    // Four bits a pixel make 133 bytes a row, 21945 for 165 rows. Two pictures take 43890 bytes;
    // three take 65835, over the limit of 65535 even before their headers are counted.
    QTest::newRow("two fit") << 2 << "";
    // Each fits a file; it is the group that cannot hold them all.
    QTest::newRow("three are too many") << 3
        << "corvane-convert: g.8xg: The group is too large for a group file the link software reads (the variables "
           "take over 65535 bytes). Put fewer pictures in it, or each in a file of its own with --output-dir.\n";
}

void TestConvertZ80::groupFileSize()
{
    QFETCH(int, pictures);
    QFETCH(QString, said);
    QStringList arguments{"convert", "--to", "8xg", "-o", "g.8xg"};
    for (int i = 1; i <= pictures; ++i) {
        const QString name = QStringLiteral("c%1.8ci").arg(i);
        // Every input is named Pic1 on purpose: the converter renames the later ones, so only the
        // size can decide the outcome.
        QCOMPARE(OracleWrite(path(name), OracleModel::Ti84PlusCe, {colour("Pic1")}), 0);
        arguments << name;
    }
    const Run result = run(arguments);
    // Last, after what each picture's rule said.
    QVERIFY2(said.isEmpty() ? !result.err.contains(QStringLiteral("too large")) : result.err.endsWith(said), qPrintable(result.err));
    QCOMPARE(result.exitCode, said.isEmpty() ? 0 : 1);
    // The output exists exactly when no refusal is expected.
    QCOMPARE(QFileInfo::exists(path("g.8xg")), said.isEmpty());
    if (said.isEmpty())
        QCOMPARE(OracleRead(path("g.8xg")).variables.size(), pictures);
}

// A group variable (type 0x17): its pictures are listed and extracted.
void TestConvertZ80::groupVariable()
{
    // The second token byte is the number less one: 60 02 is Pic3 and 3C 04 is Image5. The names
    // Pic1 and Image1 given to the helpers go nowhere, so finding Pic3 and Image5 below proves
    // that the tokens were read.
    QByteArray members = member(mono("Pic1"), 0x60, 0x02) + member(image("Image1"), 0x3C, 0x04);
    // Taken before the prefix is added, because the length word does not count itself.
    const qsizetype length = members.size();
    // Each prepend goes to the very front, so the high byte is put there first and the low byte
    // then lands before it: a length of 0x1234 is stored as 34 12.
    members.prepend(char(length >> 8)).prepend(char(length & 0xFF));
    QCOMPARE(OracleWrite(path("made.8xg"), OracleModel::Ti84PlusCe, {{{}, "GROUP", 0x17, members, 0, true}}), 0);
    const Run info = run({"info", "made.8xg"});
    QVERIFY2(info.out.contains(QStringLiteral("TI Variable : Pic3")) && info.out.contains(QStringLiteral("TI Variable : Image5")),
             qPrintable(info.out));
    QCOMPARE(info.out.count(QStringLiteral("Check : ok")), 2);
    const Run convert = run({"convert", "--output-dir", "out", "made.8xg"});
    QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), (QStringList{"Image5.8ca", "Pic3.8xi"}));
    QCOMPARE(readBack(path("out/Image5.8ca")), rgb565());
}

// 266 columns convert without --fit; a picture a column narrower leaves the
// last one transparent.
void TestConvertZ80::lastColourColumn()
{
    QImage wide(266, 165, QImage::Format_RGB32);
    wide.fill(qRgb(255, 255, 255));
    // Only the last column is red, so a converter that stopped at 265 columns would lose all of
    // it.
    for (int y = 0; y < 165; ++y)
        wide.setPixel(265, y, qRgb(255, 0, 0));
    QVERIFY(wide.save(path("wide.png")));
    QCOMPARE(run({"convert", "wide.png", "wide.8ci"}).exitCode, 0);
    const QImage read = readBack(path("wide.8ci"));
    for (int y = 0; y < 165; ++y)
        QCOMPARE(read.pixelIndex(265, y), 2);   // RED

    // Cutting off the first column moves the red one to 264. Centring 265 columns in 266 gives an
    // offset of 0, so the spare column is the last one and reads as index 0, transparent.
    QVERIFY(wide.copy(1, 0, 265, 165).save(path("narrow.png")));
    QCOMPARE(run({"convert", "narrow.png", "narrow.8ci"}).exitCode, 0);
    const QImage narrow = readBack(path("narrow.8ci"));
    QCOMPARE(narrow.pixelIndex(264, 0), 2);
    QCOMPARE(narrow.pixelIndex(265, 0), 0);
    // The width stays that of the kind, whatever the source's was.
    QVERIFY(run({"info", "narrow.8ci"}).out.contains(QStringLiteral("Cols :  266")));
}

// Makes the main function with a core application only, so the tests need no display; QImage works
// without one.
QTEST_GUILESS_MAIN(TestConvertZ80)
void TestConvertZ80::evoSamples_data()
{
    // The rows come from the shared helper and must provide the columns evoSamples fetches: file,
    // name, marker and sha256.
    AddEvoSampleRows();
}

// The TI-84 Evo's own files through info and to PNG: the pixels are what
// an independent reading of each holds (its digest), a picture's in the
// CE's palette; and the PNG back to the kind is the same file, but for
// the marker TI Connect Evo writes, where the calculator's is written.
void TestConvertZ80::evoSamples()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(int, marker);
    QFETCH(QByteArray, sha256);
    const QString folder = qEnvironmentVariable("CORVANE_TI_SAMPLES");
    const QString sample = QDir(folder).filePath(QStringLiteral("evo/") + file);
    // The samples are read from a folder named in the environment. Without it, or without this one
    // file, the row is skipped and does not count as failed.
    if (folder.isEmpty() || !QFile::exists(sample))
        QSKIP("CORVANE_TI_SAMPLES names no folder with the Evo samples");
    const bool picture = file.endsWith(u"8ci2");
    const QSize size = picture ? QSize(320, 209) : QSize(160, 105);

    const Run info = run({"info", sample});
    QCOMPARE(info.exitCode, 0);
    const QStringList lines = info.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.contains("Model : TI-84 Evo"), qPrintable(info.out));
    QVERIFY2(lines.contains(QStringLiteral("Rows :  %1").arg(size.height())), qPrintable(info.out));
    QVERIFY2(lines.contains(QStringLiteral("Cols :  %1").arg(size.width())), qPrintable(info.out));
    QVERIFY2(lines.contains("Check : ok"), qPrintable(info.out));

    const Run toPng = run({"convert", sample, "shown.png"});
    QVERIFY2(toPng.exitCode == 0, qPrintable(toPng.err));
    const QImage shown(path("shown.png"));
    QCOMPARE(shown.size(), size);
    // Rebuilt from the PNG in the form the digest was taken over: one index byte a pixel for a
    // picture, two bytes for an image.
    QByteArray pixels;
    const auto palette = TiCePalette();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            // Keeps the top 5, 6 and 5 bits of the channels, so pure red becomes 0xF800.
            const auto rgb565 = std::uint16_t(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3));
            if (!picture) {
                // Low byte first.
                pixels.append(char(rgb565 & 0xFF)).append(char(rgb565 >> 8));
                continue;
            }
            // Transparent shows as nothing; the others by their colour.
            int index = 0;
            // The search starts at 1 because 0 is reserved for transparent, and a fully
            // transparent pixel skips it and stays 0.
            for (std::size_t i = 1; qAlpha(c) != 0 && i < palette.size(); ++i)
                if (palette[i].rgb565 == rgb565)
                    index = int(i);
            // An opaque colour the palette lacks would also leave 0. It is caught here with its
            // position, where the digest could only say that something differs.
            QVERIFY2(qAlpha(c) == 0 || index != 0, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            pixels.append(char(index));
        }
    }
    QCOMPARE(QCryptographicHash::hash(pixels, QCryptographicHash::Sha256).toHex(), sha256);

    const QString back = QStringLiteral("back.") + QFileInfo(file).suffix();
    const Run made = run({"convert", "shown.png", "--name", name, back});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    // Pictures must match byte for byte, and so must images whose marker is 0x16. For an image
    // with another marker the exit code is all that is checked on the way back.
    if (marker == 0x16 || picture)
        QCOMPARE(ReadBytes(path(back)).toHex(), ReadBytes(sample).toHex());
}

void TestConvertZ80::centredBetweenTheCeAndTheEvo_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QSize>("fromSize");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QSize>("toSize");
    // The rows go both ways, so each kind is once the larger, which is cut, and once the smaller,
    // which gets a border.
    QTest::newRow("8ci2 to 8ci") << "8ci2" << QSize(320, 209) << "8ci" << QSize(266, 165);
    QTest::newRow("8ci to 8ci2") << "8ci" << QSize(266, 165) << "8ci2" << QSize(320, 209);
    QTest::newRow("8ca2 to 8ca") << "8ca2" << QSize(160, 105) << "8ca" << QSize(133, 83);
    QTest::newRow("8ca to 8ca2") << "8ca" << QSize(133, 83) << "8ca2" << QSize(160, 105);
}

// A CE picture and a TI-84 Evo one of the same colours go into each other
// pixel for pixel, the smaller in the middle of the larger: not scaled.
void TestConvertZ80::centredBetweenTheCeAndTheEvo()
{
    QFETCH(QString, from);
    QFETCH(QSize, fromSize);
    QFETCH(QString, to);
    QFETCH(QSize, toSize);
    QVERIFY(colours(fromSize.width(), fromSize.height()).save(path("in.png"), "PNG"));
    // The steps must run in this order, as each reads a file an earlier one wrote. The second kind
    // is made from the first calculator file and not from in.png, so both PNGs show colours that
    // have already been through the first kind.
    for (const QStringList &step : {QStringList{"in.png", "first." + from}, {"first." + from, "first.png"},
                                    {"first." + from, "second." + to}, {"second." + to, "second.png"}}) {
        const Run made = run({"convert", step[0], step[1]});
        QVERIFY2(made.exitCode == 0, qPrintable(step.join(u' ') + QStringLiteral(": ") + made.err));
    }
    const QImage first(path("first.png")), second(path("second.png"));
    QCOMPARE(first.size(), fromSize);
    QCOMPARE(second.size(), toSize);
    const bool smaller = toSize.width() < fromSize.width();
    // Half the difference in size, rounded down: (27, 22) between 320 by 209 and 266 by 165, and
    // (13, 11) between 160 by 105 and 133 by 83.
    const QPoint offset((std::max(fromSize.width(), toSize.width()) - std::min(fromSize.width(), toSize.width())) / 2,
                        (std::max(fromSize.height(), toSize.height()) - std::min(fromSize.height(), toSize.height())) / 2);
    // The area both pictures have, which is the smaller one's size. The border of the larger is
    // not compared.
    const QSize kept = fromSize.boundedTo(toSize);
    for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
            // The offset is added on the side of the larger picture: pixel (0, 0) of an 8ci made
            // from an 8ci2 is compared with (27, 22) of its source.
            const QRgb inFirst = first.pixel(smaller ? QPoint(x, y) + offset : QPoint(x, y));
            const QRgb inSecond = second.pixel(smaller ? QPoint(x, y) : QPoint(x, y) + offset);
            if (inFirst != inSecond)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 of the middle").arg(x).arg(y)));
        }
    }
}

#include "tst_convertz80.moc"
