// Damaged and hostile inputs through the real converter: group tables
// whose pictures read each other's bytes, a group larger than what reads
// it back, damaged TI files converted and named, and group members whose
// names would make hidden, control-character or forbidden file names.
#include "commandtest.h"
#include "faultsupport.h"
#include "testfiles.h"
#include "tifilesoracle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <zlib.h>

namespace {

const QString Converter = QStringLiteral(CONVERTER_PATH);

QByteArray le16(unsigned v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

QByteArray be32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xFF) + char((v >> 8) & 0xFF) + char(v & 0xFF);
}

QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

struct Member
{
    QByteArray name;
    int rows = 4;
    int cols = 16;
    std::optional<int> dataSize;   // what the field says, when not the true size
};

// A picture variable's data, from its size field through its checksum;
// each picture's bits differ by seed.
QByteArray pictureData(const Member &member, int seed)
{
    const int bpr = (member.cols + 7) / 8;
    QByteArray bitmap(bpr * member.rows, '\0');
    for (qsizetype i = 0; i < bitmap.size(); ++i)
        bitmap[i] = char((i * 37 + seed * 11) & 0xFF);
    // Padding bits clear, as the calculator keeps them.
    if (member.cols % 8 != 0) {
        const char keep = char(0xFF << (8 - member.cols % 8));
        for (int row = 0; row < member.rows; ++row)
            bitmap[row * bpr + bpr - 1] = char(bitmap[row * bpr + bpr - 1] & keep);
    }
    const int size = member.dataSize.value_or(bitmap.size() + 5);
    QByteArray body = QByteArray(1, char(size >> 8)) + char(size & 0xFF) + '\0' + char(member.rows) + '\0'
                    + char(member.cols) + bitmap + '\xDF';
    unsigned sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    return body + le16(sum & 0xFFFF);
}

// A TI-92 group in the link software's layout: one folder entry, then the
// members, each one's data after the last.
QByteArray groupFile(const QList<Member> &members)
{
    const int entries = int(members.size()) + 1;
    quint32 offset = quint32(0x42 + 16 * entries);
    QByteArray table = le32(offset) + QByteArray("main").leftJustified(8, '\0') + '\x1F' + '\0' + le16(members.size());
    QByteArray data;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QByteArray one = QByteArray(4, '\0') + pictureData(members.at(i), int(i));
        table += le32(offset) + members.at(i).name.leftJustified(8, '\0', true) + '\x10' + '\0' + le16(0);
        data += one;
        offset += quint32(one.size());
    }
    return QByteArray("**TI92**\x01\x00", 10) + QByteArray("main").leftJustified(8, '\0') + QByteArray(40, '\0')
         + le16(unsigned(entries)) + table + le32(offset) + "\xA5\x5A" + data;
}

// 65,535 entries 8 bytes apart, each with a data size of 0: the bytes of
// one entry are the rows of the next ones, each 103 x 239.
QByteArray spacedBomb()
{
    constexpr int Entries = 65535;
    const quint32 dataAt = 0x3C + 16 * Entries + 6;
    QByteArray file("**TI92**\x01\x00", 10);
    file += QByteArray("main").leftJustified(8, '\0') + QByteArray(40, '\0') + le16(Entries);
    for (int i = 0; i < Entries; ++i)
        file += le32(dataAt + 8 * quint32(i)) + QByteArray("p" + QByteArray::number(i)).leftJustified(8, '\0')
              + QByteArray("\x10\0\0\0", 4);
    const QByteArray pattern("\x00\xEF\x00\x00\x00\x00\x00\x67", 8);   // cols, reserved, size 0, rows
    file += le32(dataAt + 8 * Entries + 3200) + "\xA5\x5A";
    for (int i = 0; i < Entries; ++i)
        file += pattern;
    return file + QByteArray(3200, '\x55');
}

} // namespace

class ConverterDamageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void groupPicturesThatShareTheirBytes_data();
    void groupPicturesThatShareTheirBytes();
    void groupLargerThanItsReaders_data();
    void groupLargerThanItsReaders();
    void damagedTiFileConverted_data();
    void damagedTiFileConverted();
    void memberNamesAsFileNames_data();
    void memberNamesAsFileNames();
    void messagesSayWhatIsWrong_data();
    void messagesSayWhatIsWrong();

private:
    QTemporaryDir m_work;
    std::optional<ExfatMount> m_stick;
};

void ConverterDamageTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(WriteBytes(m_work.filePath("spaced.92g"), spacedBomb()));
}

void ConverterDamageTest::groupPicturesThatShareTheirBytes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onStdout");   // the report is info's

    QTest::newRow("info") << QStringList{"info", "spaced.92g"} << true;
    QTest::newRow("extracted") << QStringList{"convert", "--output-dir", "out", "spaced.92g"} << false;
    QTest::newRow("into one group") << QStringList{"convert", "--to", "92g", "--output", "out/all.92g", "spaced.92g"}
                                    << false;
    QTest::newRow("into PBMs") << QStringList{"convert", "--to", "pbm", "--output-dir", "out", "spaced.92g"} << false;
}

// Data sizes of 0 keep the entries clear of each other by what they say;
// what each picture reads (rows x bytes a row) overlaps the next 65,534.
// Refused at once, under 100 MiB of address space, and nothing written.
void ConverterDamageTest::groupPicturesThatShareTheirBytes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onStdout);

    const QDir work(m_work.path());
    QDir(work.filePath("out")).removeRecursively();
    QVERIFY(work.mkdir("out"));
#ifdef CORVANE_SANITIZED
    const ChildLimits limits;
    const qint64 allowedMs = 10000;
#else
    const ChildLimits limits{.addressSpace = qint64(100) << 20};
    const qint64 allowedMs = 2000;
#endif
    QElapsedTimer clock;
    clock.start();
    const ProcessRun run = RunProgram(Converter, arguments, m_work.path(), limits);
    const qint64 took = clock.elapsed();
    QVERIFY2(run.finished, qPrintable(run.failure));
    QVERIFY2(run.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err.left(300))));
    QVERIFY2(took < allowedMs, qPrintable(QStringLiteral("%1 ms").arg(took)));
    const QString told = onStdout ? run.out : run.err;
    QVERIFY2(told.contains(QStringLiteral("the data of p0 and p1 overlap")), qPrintable(told.left(300)));
    QCOMPARE(EntriesOf(work.filePath("out")), QStringList());
}

void ConverterDamageTest::groupLargerThanItsReaders_data()
{
    QTest::addColumn<int>("pictures");   // of 239 x 103
    QTest::addColumn<bool>("fits");

    // Each takes 3,119 bytes of the file: 2,689 make 8,387,073 bytes,
    // 2,690 pass libtifiles' 8 MiB.
    QTest::newRow("2,689 pictures") << 2689 << true;
    QTest::newRow("2,690 pictures") << 2690 << false;
}

// A group the link software could not read back is refused before a
// byte is written, naming its size and the most there may be.
void ConverterDamageTest::groupLargerThanItsReaders()
{
    QFETCH(int, pictures);
    QFETCH(bool, fits);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<Member> members;
    for (int i = 0; i < pictures; ++i)
        members.append({"p" + QByteArray::number(i), 103, 239, std::nullopt});
    QVERIFY(WriteBytes(dir.filePath("in.92g"), groupFile(members)));

    const ProcessRun run = RunProgram(Converter, {"convert", "--to", "92g", "--output", "out.92g", "in.92g"}, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    if (fits) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err.left(300)));
        const OracleFile file = OracleRead(dir.filePath("out.92g"));
        QCOMPARE(file.error, 0);
        QCOMPARE(file.variables.size(), pictures);
        QCOMPARE(QFileInfo(dir.filePath("out.92g")).size(), 8387073);
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("corvane-convert: out.92g: The group is too large for a group file the link "
                                     "software reads (8390192 bytes of at most 8388607).\n"));
    QVERIFY(!QFile::exists(dir.filePath("out.92g")));
}

void ConverterDamageTest::damagedTiFileConverted_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("at");       // the byte changed, from the end when negative
    QTest::addColumn<int>("value");    // -1: the byte's bits flipped
    QTest::addColumn<QString>("damage");

    QTest::newRow("a bad checksum") << "a.92i" << -1 << -1 << "checksum stored";
    QTest::newRow("a bad tag") << "a.92i" << -3 << 0x00 << "picture tag 0x00, expected 0xDF";
    QTest::newRow("a bad data size") << "a.92i" << 0x57 << 0x00 << "data size";
    QTest::newRow("padding bits set") << "a.92i" << 0x5E << 0xFF << "padding bits set in 1 of 20 rows";
    QTest::newRow("a Z80 picture with a bad checksum") << "z.8xi" << -1 << -1 << "checksum";
    QTest::newRow("a group member's data size") << "g.92g" << 0 << 0 << "data size 0, expected 13 for 4 rows of 2 bytes";
}

// Converted, since a repair is useful, but with what info says is wrong
// and exit 1, as --help promises; the input stays as it was.
void ConverterDamageTest::damagedTiFileConverted()
{
    QFETCH(QString, input);
    QFETCH(int, at);
    QFETCH(int, value);
    QFETCH(QString, damage);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(input);
    QString output = QStringLiteral("out.pbm");
    QStringList arguments{"convert", input, output};
    if (input == u"a.92i") {
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int i = 0; i < 20; ++i)
            picture.setPixel(i, i, qRgb(0, 0, 0));
        QCOMPARE(WriteWithTifiles(path, "a", "main", picture), QString());
    } else if (input == u"z.8xi") {
        QCOMPARE(OracleWrite(path, OracleModel::Ti83Plus, {{"", "Pic1", 0x07, QByteArray(2, '\0') + QByteArray(756, '\x0F')}}),
                 0);
    } else {
        // The second member's size field says 0; the table gives it its true room.
        QByteArray group = groupFile({{"p0", 4, 16, std::nullopt}, {"p1", 4, 16, 0}});
        QVERIFY(WriteBytes(path, group));
        arguments = QStringList{"convert", "--output-dir", "out", input};
        output = QStringLiteral("out/p1.92i");
    }
    if (input != u"g.92g") {
        QByteArray bytes = ReadBytes(path);
        const qsizetype where = at < 0 ? bytes.size() + at : at;
        bytes[where] = value < 0 ? char(~bytes[where]) : char(value);
        QVERIFY(WriteBytes(path, bytes));
    }
    const QByteArray before = ReadBytes(path);

    // What info says of the picture: a group's second member is the damaged one.
    const ProcessRun info = RunProgram(Converter, {"info", input}, dir.path());
    QVERIFY2(info.finished, qPrintable(info.failure));
    QCOMPARE(info.exitCode, 1);
    const QStringList checks = info.out.split(u'\n').filter(QRegularExpression(QStringLiteral("^Check : ")));
    QCOMPARE(checks.size(), input == u"g.92g" ? 2 : 1);
    const QString check = checks.last().mid(8);
    QVERIFY2(check.contains(damage), qPrintable(info.out));

    const ProcessRun run = RunProgram(Converter, arguments, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, 1);
    const QString label = input == u"g.92g" ? QStringLiteral("g.92g: p1") : input;
    QVERIFY2(run.err.contains(QStringLiteral("corvane-convert: %1: damaged (%2); converted as it reads").arg(label, check)),
             qPrintable(run.err));
    QVERIFY2(input == u"g.92g" ? ReadWithTifiles(dir.filePath(output)).error.isEmpty()
                               : !QImage(dir.filePath(output)).isNull(),
             qPrintable(output));
    QCOMPARE(ReadBytes(path), before);
}

void ConverterDamageTest::memberNamesAsFileNames_data()
{
    QTest::addColumn<bool>("onExfat");

    QTest::newRow("the test's folder") << false;
    QTest::newRow("exFAT") << true;
}

// A damaged table names its members anyhow: the files get names made by
// the rules of variable names, the converter says which, and none of them
// is hidden, holds a control character or is one exFAT forbids.
void ConverterDamageTest::memberNamesAsFileNames()
{
    QFETCH(bool, onExfat);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString out = dir.filePath("out");
    if (onExfat) {
        if (!m_stick)
            m_stick.emplace(m_work.path(), ExfatLayout{.megabytes = 64});
        if (!m_stick->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT folder: ") + m_stick->unavailable()));
        out = m_stick->path() + QStringLiteral("/names");
        QDir(out).removeRecursively();
    }
    QList<Member> members;
    for (const QByteArray &name : {QByteArray("\n\x01\xff" "a"), QByteArray("..b"), QByteArray("c:d?*"), QByteArray(".."),
                                   QByteArray("Pic1")})
        members.append({name, 4, 16, std::nullopt});
    QVERIFY(WriteBytes(dir.filePath("g.92g"), groupFile(members)));
    const QByteArray before = ReadBytes(dir.filePath("g.92g"));

    const ProcessRun run = RunProgram(Converter, {"convert", "--output-dir", out, "g.92g"}, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(EntriesOf(out), (QStringList{"Pic1.92i", "a.92i", "b.92i", "cd.92i", "pic.92i"}));
    const QStringList notes = run.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(notes, (QStringList{
                        QStringLiteral("corvane-convert: g.92g: \\x0A\\x01\u00FF" "a: the file is named a.92i"),
                        "corvane-convert: g.92g: ..b: the file is named b.92i",
                        "corvane-convert: g.92g: c:d?*: the file is named cd.92i",
                        "corvane-convert: g.92g: ..: the file is named pic.92i",
                    }));
    // Each file holds its own member.
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString name = QStringList{"a", "b", "cd", "pic", "Pic1"}.at(i);
        const TifilesPicture written = ReadWithTifiles(out + u'/' + name + QStringLiteral(".92i"));
        QVERIFY2(written.error.isEmpty() && written.checksumOk, qPrintable(name + u' ' + written.error));
        QCOMPARE(written.rows, 4);
    }
    QCOMPARE(ReadBytes(dir.filePath("g.92g")), before);
}

void ConverterDamageTest::messagesSayWhatIsWrong_data()
{
    QTest::addColumn<QString>("command");   // for /bin/sh, the converter as "$0"
    QTest::addColumn<QString>("err");       // all of stderr

    QTest::newRow("--fit given, still too large")
        << R"("$0" convert --fit 255x255 wide.png out.8xi)"
        << "corvane-convert: wide.png: This picture is too large (255 x 128). A TI-83 Plus / TI-84 Plus picture "
           "holds 96 x 63 pixels, less than the --fit box of 255 x 255.\n";
    QTest::newRow("standard output closed") << R"("$0" convert a.92i --to pbm --output - >&-)"
                                            << "corvane-convert: the output cannot be written (standard output is closed).\n";
    QTest::newRow("a report with standard output closed")
        << R"("$0" info a.92i >&-)" << "corvane-convert: the output cannot be written (standard output is closed).\n";
    // Its size is no limit of a PNG output's, the memory to decode it is.
    QTest::newRow("an image past what Qt decodes")
        << R"("$0" convert huge.png out.png)"
        << "corvane-convert: huge.png: The image is too large to be decoded (30000 x 30000 pixels take 3434 MiB; "
           "at most 128 MiB is decoded at once).\n";
    QTest::newRow("a PBM too tall to read back")
        << R"("$0" convert tall.png out.pbm)"
        << "corvane-convert: tall.png: This picture is too large (8 x 40000). A PBM file holds at most 32767 x 32767 "
           "pixels that can be read back; --fit WxH scales it down.\n";
}

// Each failure says what is wrong, and nothing is written.
void ConverterDamageTest::messagesSayWhatIsWrong()
{
    QFETCH(QString, command);
    QFETCH(QString, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage wide(510, 256, QImage::Format_Mono);
    wide.fill(1);
    for (int x = 0; x < 255; ++x)
        wide.setPixel(x * 2, x, 0);
    QVERIFY(wide.save(dir.filePath("wide.png")));
    QImage tall(8, 40000, QImage::Format_Mono);
    tall.fill(0);
    QVERIFY(tall.save(dir.filePath("tall.png")));
    QCOMPARE(WriteWithTifiles(dir.filePath("a.92i"), "a", "main", BlackOnly(TestPattern(16, 4))), QString());
    // A header of 30000 x 30000 in colour: 3.6 GB once decoded.
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        const QByteArray body = type + data;
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        return be32(quint32(data.size())) + body + be32(crc);
    };
    const QByteArray header = be32(30000) + be32(30000) + QByteArray::fromHex("0802000000");
    QVERIFY(WriteBytes(dir.filePath("huge.png"), "\x89PNG\r\n\x1A\n" + chunk("IHDR", header)
                                                    + chunk("IDAT", qCompress(QByteArray(90001, '\0')).mid(4))
                                                    + chunk("IEND", {})));
    const auto before = Snapshot(dir.path());

    const ProcessRun run = RunProgram(QStringLiteral("/bin/sh"), {"-c", command, Converter}, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, err);
    QCOMPARE(Snapshot(dir.path()), before);
}

QTEST_MAIN(ConverterDamageTest)
#include "tst_converterdamage.moc"
