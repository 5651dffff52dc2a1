/*
 * Checks what InspectTiFile reports for intact, altered and truncated calculator files, for
 * ordinary images and for arbitrary bytes. Most cases start from a fixture or a generated group
 * file, change a few bytes at known offsets, and compare the resulting text lines and the sound
 * flag with exact expectations. The _data slots supply the rows that the slots of the same name
 * fetch. The group held in m_group is written and read back once in initTestCase, and later slots
 * depend on it. One slot compares the report with the viewer's own info text instead of with
 * literals.
 */
#include "clitestsupport.h"
#include "corebridge.h"
#include "testfiles.h"
#include "cli/inspect.h"
#include "canvas/picturecanvas.h"
#include "common/bytes.h"
#include "codec/ti92reader.h"
#include "codec/ti92writer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The report in Qt's types, as the cases compare it.
struct Report
{
    QStringList lines;
    // In the single-file cases this is expected to be true exactly when the closing Check line
    // reads "ok"; a group with a skipped string variable can still be sound.
    bool sound = false;
};

Report inspected(const QByteArray &bytes, const QString &name)
{
    const InspectReport report = InspectTiFile(CoreBytes(bytes), CoreText(name));
    Report made;
    for (const std::string &line : report.lines)
        made.lines << QtText(line);
    made.sound = report.sound;
    return made;
}

// Overwrites as many bytes as the replacement holds, so the file keeps its length and later
// offsets stay put. A string literal converted to QByteArray ends at its first NUL, which is why
// zero bytes are passed as QByteArray(1, '\0').
QByteArray patched(QByteArray bytes, int offset, const QByteArray &with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

// Stores the checksum the bytes now call for, so that a case shows only its own fault.
QByteArray resealed(QByteArray bytes)
{
    // Works only for a complete single-picture file, whose last three bytes are the tag and a
    // two-byte checksum. For the 99-byte fixture the tag is at 96 (0x60).
    const qsizetype tag = bytes.size() - 3;
    // The sum runs from the data size at 0x56 through the tag inclusive: 96 + 1 - 86 = 11 bytes
    // for the 16 x 2 fixture. Changes below 0x56 therefore need no resealing.
    const quint16 sum = ByteSum(CoreBytes(bytes.mid(0x56, tag + 1 - 0x56)));
    // Low byte first, so a sum of 0x027A is stored as 7A 02.
    bytes[tag + 1] = char(sum & 0xFF);
    bytes[tag + 2] = char(sum >> 8);
    return bytes;
}

// Keeps the report's order, so a group yields its pictures' verdicts in turn, followed by a
// verdict on the group itself if there is one.
QStringList checkLines(const Report &report)
{
    QStringList lines;
    for (const QString &line : report.lines) {
        if (line.startsWith(QLatin1String("Check : ")))
            lines << line;
    }
    return lines;
}

// Loads the bytes the way the viewer does and returns the info text, whose lines are separated by
// CR LF. The canvas is needed only for the load and is discarded.
QString viewerInfo(const QByteArray &bytes)
{
    PictureCanvas canvas;
    return QtText(LoadTi92Picture(canvas, CoreBytes(bytes)).value);
}

} // namespace

// Qt Test finds the private slots by name and runs each X_data before X, with initTestCase ahead
// of them all, so data slots may already use m_group.
class TestInspect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleFile_data();
    void singleFile();
    void otherFiles_data();
    void otherFiles();
    void infoIsTheViewers_data();
    void infoIsTheViewers();
    void groupFromLibtifiles_data();
    void groupFromLibtifiles();
    void damagedGroup_data();
    void damagedGroup();
    void anyBytesAreSafe();

private:
    // Holds the group files the tests write; QTemporaryDir deletes the directory when the test
    // object goes away.
    QTemporaryDir m_dir;
    // Bytes of the TI-92 group, left unmodified: the damaged and random cases work on copies.
    QByteArray m_group;
};

void TestInspect::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("mixed.92g"));
    // A nonzero result stops here, and a failed initTestCase keeps the other slots from running on
    // an empty m_group.
    QCOMPARE(OracleWrite(path, OracleModel::Ti92, mixedGroup()), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_group = file.readAll();
}

void TestInspect::singleFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("check");

    const QByteArray b16 = readFixture(QStringLiteral("ti92-16x2.92i"));
    const QByteArray b10 = readFixture(QStringLiteral("ti92-10x2.92i"));
    // 0x61 is the low checksum byte, so the stored sum becomes 0x027B against a computed 0x027A.
    const QByteArray wrongSum = patched(b16, 0x61, "\x7B");

    QTest::newRow("sound, whole bytes") << b16 << "ok";
    QTest::newRow("sound, padded rows") << b10 << "ok";
    QTest::newRow("TI-92 Plus") << patched(b16, 0, "**TI92P*") << "ok";
    QTest::newRow("Voyage 200") << patched(b16, 0, "**V200**") << "ok";
    QTest::newRow("TI-89") << patched(b16, 0, "**TI89**") << "ok";
    // The two bytes at 0x58 become 01 02, yet the picture must still count as 2 rows. Resealing is
    // needed because these bytes are part of the sum.
    QTest::newRow("rows high byte ignored") << resealed(patched(b16, 0x58, "\x01")) << "ok";

    // Not TI files at all: only their signature is checked, as nothing
    // else in them stands where a TI file has it; one that begins as an
    // image is read as one, as convert would.
    QTest::newRow("other calculator") << patched(b16, 0, "**TI83F*") << "unknown signature \"**TI83F*\"";
    QTest::newRow("binary signature") << patched(b16, 0, "\x89PNG\r\n\x1a\n")
                                      << "The image is damaged: it ends before its picture does";
    // 0x48 is the type byte, right after the eight-byte name at 0x40. With the .92i name that
    // singleFile uses, this still gives a nine-line report; otherFiles expects five lines for the
    // same bytes named note.92s.
    QTest::newRow("string variable") << patched(b16, 0x48, "\x0C") << "not a picture variable (a string, type 0x0C)";
    QTest::newRow("data offset") << patched(b16, 0x3C, "\x60") << "data offset 0x00000060, expected 0x52";
    // The expected 9 is 4 bytes of rows and columns, 2 x 2 bytes of bitmap and 1 tag byte. Without
    // resealing, a checksum fault would be reported as well.
    QTest::newRow("data size") << resealed(patched(b16, 0x57, "\x10"))
                               << "data size 16, expected 9 for 2 rows of 2 bytes";
    QTest::newRow("checksum") << wrongSum << "checksum stored 0x027B, computed 0x027A";
    QTest::newRow("tag") << resealed(patched(b16, 0x60, QByteArray(1, '\0'))) << "picture tag 0x00, expected 0xDF";
    // Ten columns fill 10 of a row's 16 bits, leaving the low 6 bits of its second byte as
    // padding. 0x5F is the second byte of row two, and 0x41 sets its lowest bit, so one row of the
    // two is at fault.
    QTest::newRow("padding bit") << resealed(patched(b10, 0x5F, "\x41")) << "padding bits set in 1 of 2 rows";
    // The cuts follow the layout: sizes end at 92, the bitmap at 96 and the checksum at 99. Each
    // message gives the length at hand and the end of the part that is lacking.
    QTest::newRow("cut before the type") << b16.left(0x48) << "file ends before the picture's sizes (72 of 92 bytes)";
    QTest::newRow("cut in the bitmap") << b16.left(95) << "file shorter than its bitmap (95 of 96 bytes)";
    QTest::newRow("cut before the checksum") << b16.left(97) << "file ends before its checksum (97 of 99 bytes)";
    // Resealing comes before the checksum is spoiled; in the other order it would repair it.
    // Faults are joined by "; ", with the data offset first.
    QTest::newRow("two faults") << patched(resealed(patched(b16, 0x3C, "\x60")), 0x61, "\x7B")
                                << "data offset 0x00000060, expected 0x52; checksum stored 0x027B, computed 0x027A";
    QTest::newRow("not a TI file, a checksum wrong") << patched(wrongSum, 0, "**TI83F*") << "unknown signature \"**TI83F*\"";
    QTest::newRow("empty") << QByteArray() << "empty";
}

void TestInspect::singleFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, check);

    const Report report = inspected(bytes, QStringLiteral("some/file.92i"));
    // A TI file's picture has its five lines; anything else only its kind,
    // with no rows or columns made up from bytes that are not there for them.
    const bool tiFile = !check.startsWith(QLatin1String("unknown signature")) && !check.startsWith(QLatin1String("The image"))
                        && check != u"empty";
    // Nine lines are the name, model, file size, five picture lines and the check. Four are the
    // name, size, kind and check; an empty file has no kind, hence three.
    QCOMPARE(report.lines.size(), tiFile ? 9 : bytes.isEmpty() ? 3 : 4);
    QCOMPARE(report.lines.first(), QStringLiteral("some/file.92i"));
    // The model the signature names, and the file's own size.
    QCOMPARE(report.lines.at(tiFile ? 2 : 1),
             bytes.isEmpty() ? QStringLiteral("File : empty") : QStringLiteral("File : %1 bytes").arg(bytes.size()));
    if (tiFile)
        QVERIFY2(report.lines.at(1).startsWith(QLatin1String("Model : ")), qPrintable(report.lines.at(1)));
    else if (!bytes.isEmpty())
        QVERIFY2(report.lines.at(2).startsWith(QLatin1String("Kind : ")), qPrintable(report.lines.at(2)));
    QCOMPARE(report.lines.last(), QStringLiteral("Check : ") + check);
    QCOMPARE(report.sound, check == QLatin1String("ok"));
}

void TestInspect::otherFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sound");

    const QByteArray b16 = readFixture(QStringLiteral("ti92-16x2.92i"));
    // Builds the four lines expected of a non-TI file, taking the size from the actual bytes
    // because encoded lengths are not fixed here.
    const auto image = [](const QByteArray &bytes, const char *name, const QString &kind, const QString &check) {
        return QStringList{QLatin1String(name), QStringLiteral("File : %1 bytes").arg(bytes.size()),
                           QStringLiteral("Kind : ") + kind, QStringLiteral("Check : ") + check};
    };
    // Images as convert reads them: kind and size, and what the picture holds.
    QImage photo(30, 20, QImage::Format_RGB32);
    // Every one of the 600 pixels gets its own red and green pair, which puts the picture past the
    // 256-colour limit.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            photo.setPixel(x, y, qRgb(x * 8, y * 12, 100));
    const QByteArray png = ImageBytes(photo, "PNG");
    QTest::newRow("a PNG photograph") << png << "shot.png" << image(png, "shot.png", "PNG image, 30 x 20, more than 256 colours", "ok")
                                      << true;
    QImage drawing(40, 10, QImage::Format_Mono);
    drawing.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    drawing.fill(0);
    drawing.setPixel(3, 3, 1);
    const QByteArray bmp = ImageBytes(drawing, "BMP");
    QTest::newRow("a bitmap of two colours") << bmp << "plot.bmp" << image(bmp, "plot.bmp", "BMP image, 40 x 10, black and white", "ok")
                                             << true;
    QImage greys(16, 2, QImage::Format_Grayscale8);
    // Steps of 17 run from 0 to 255, and both rows repeat them, so 32 pixels hold 16 distinct
    // greys.
    for (int x = 0; x < 16; ++x) {
        greys.setPixel(x, 0, qRgb(x * 17, x * 17, x * 17));
        greys.setPixel(x, 1, qRgb(x * 17, x * 17, x * 17));
    }
    const QByteArray grey = ImageBytes(greys, "PNG");
    QTest::newRow("greys") << grey << "ramp.png" << image(grey, "ramp.png", "PNG image, 16 x 2, 16 greys", "ok") << true;
    QImage clear(8, 8, QImage::Format_ARGB32);
    // The fully transparent background must not count as a colour: only the opaque red and the
    // half-transparent blue make up the 2 expected.
    clear.fill(Qt::transparent);
    clear.setPixel(0, 0, qRgba(255, 0, 0, 255));
    clear.setPixel(1, 0, qRgba(0, 0, 255, 128));
    const QByteArray icon = ImageBytes(clear, "PNG");
    QTest::newRow("transparency") << icon << "icon.png"
                                  << image(icon, "icon.png", "PNG image, 8 x 8, 2 colours, with transparency", "ok") << true;
    const QByteArray gif = readFixture(QStringLiteral("three-frames.gif"));
    QTest::newRow("an animation") << gif << "anim.gif"
                                  << image(gif, "anim.gif", "GIF image, 8 x 8, black and white, 3 frames", "ok") << true;
    // The header survives, so format and size can still be reported, but the colour count is left
    // out because the pixels cannot be read in full.
    const QByteArray cut = png.left(png.size() - 20);
    QTest::newRow("a PNG cut short") << cut << "cut.png"
                                     << image(cut, "cut.png", "PNG image, 30 x 20", "The image is damaged: it ends before its picture does")
                                     << false;
    QTest::newRow("text") << QByteArray("just some words") << "notes.txt"
                          << QStringList{"notes.txt", "File : 15 bytes", "Kind : not a picture file", "Check : unknown signature \"just som\""}
                          << false;
    // Named as a string file: its variable is no picture, and says so.
    QTest::newRow("a TI-92 string") << patched(b16, 0x48, "\x0C") << "note.92s"
                                    << QStringList{"note.92s", "Model : TI-92", "File : 99 bytes",
                                                   "Kind : TI-92 variable main\\edges, a string, type 0x0C",
                                                   "Check : not a picture variable (a string, type 0x0C)"}
                                    << false;
}

void TestInspect::otherFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(bool, sound);
    const Report report = inspected(bytes, name);
    QCOMPARE(report.lines, lines);
    QCOMPARE(report.sound, sound);
}

void TestInspect::infoIsTheViewers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray b16 = readFixture(QStringLiteral("ti92-16x2.92i"));
    QTest::newRow("16 x 2") << b16;
    QTest::newRow("10 x 2") << readFixture(QStringLiteral("ti92-10x2.92i"));
    // Eight characters fill the whole name field, leaving no terminating zero before the type byte
    // at 0x48.
    QTest::newRow("name of 8 characters") << patched(b16, 0x40, "abcdefgh");
    QTest::newRow("no folder") << patched(b16, 0x0A, QByteArray(8, '\0'));
    // Elsewhere a data size of 9 is shown as 11 bytes, two more than stored; at 0xFFFF that
    // addition no longer fits in 16 bits, so the two texts must agree here too.
    QTest::newRow("largest data size") << patched(b16, 0x56, "\xFF\xFF");
    QTest::newRow("columns high byte") << patched(b16, 0x5A, "\x01");
}

void TestInspect::infoIsTheViewers()
{
    QFETCH(QByteArray, bytes);
    const Report report = inspected(bytes, QStringLiteral("x"));
    // Skips the name, model and file lines and leaves out the final check, so the rows above need
    // no valid checksum.
    QCOMPARE(report.lines.mid(3, 5).join(QStringLiteral("\r\n")), viewerInfo(bytes));
}

void TestInspect::groupFromLibtifiles_data()
{
    QTest::addColumn<OracleModel>("model");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("TI-92") << OracleModel::Ti92 << "pics.92g";
    QTest::newRow("TI-92 Plus") << OracleModel::Ti92Plus << "pics.9xg";
    QTest::newRow("Voyage 200") << OracleModel::V200 << "pics.v2g";
    QTest::newRow("TI-89") << OracleModel::Ti89 << "pics.89g";
}

void TestInspect::groupFromLibtifiles()
{
    QFETCH(OracleModel, model);
    QFETCH(QString, fileName);
    const QString path = m_dir.filePath(fileName);
    QCOMPARE(OracleWrite(path, model, mixedGroup()), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    const QByteArray bytes = file.readAll();
    const Report report = inspected(bytes, fileName);
    // Each of the group's entries an empty line apart.
    const QStringList expected = {
        fileName, "Model : " + QtText(std::string(TiModelRowOf(*TiModelOfFile(CoreBytes(bytes), CoreText(fileName))).name)),
        "File : " + QString::number(bytes.size()) + " bytes", "",
        "TI Variable : edges", "TI Folder : main", "Rows :  2", "Cols :  16", "Size :  11 bytes", "Check : ok", "",
        "Skipped : main\\note (a string, type 0x0C)", "",
        "TI Variable : corner", "TI Folder : work", "Rows :  2", "Cols :  10", "Size :  11 bytes", "Check : ok",
    };
    QCOMPARE(report.lines, expected);
    QVERIFY(report.sound);
}

void TestInspect::damagedGroup_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("checks");

    const qsizetype end = m_group.size();
    QByteArray lastSumWrong = m_group;
    // Flips the lowest bit of the checksum's high byte, turning the stored 0x01B4 into 0x00B4.
    lastSumWrong[end - 1] = char(lastSumWrong.at(end - 1) ^ 0x01);
    // Drops the two checksum bytes, the tag and one bitmap byte of the last picture, leaving 189
    // of the 190 bytes its bitmap needs; the first picture stays whole.
    const QByteArray edgesOnly = m_group.left(end - 4);

    // The table starts at 0x3C and has five 16-byte entries, so it ends at 140, well past the 80
    // bytes kept.
    QTest::newRow("table cut short") << m_group.left(0x50)
                                     << QStringList{"Check : variable table runs past the end of the file"};
    QTest::newRow("count far too large") << patched(m_group, 0x3A, "\xFF\xFF")
                                         << QStringList{"Check : variable table runs past the end of the file"};
    // The marker byte lies 4 bytes past the end of the five entries. Both pictures are still
    // checked, and the fault is added as a verdict on the group.
    QTest::newRow("marker gone") << patched(m_group, 0x3C + 5 * 16 + 4, QByteArray(1, '\0'))
                                 << QStringList{"Check : ok", "Check : ok", "Check : no marker after the variable table"};
    QTest::newRow("last picture cut") << edgesOnly
                                      << QStringList{"Check : ok", "Check : file shorter than its bitmap (189 of 190 bytes)"};
    QTest::newRow("last checksum") << lastSumWrong
                                   << QStringList{"Check : ok", "Check : checksum stored 0x00B4, computed 0x01B4"};
    // Entry 4 is the last picture, and its first four bytes are its offset, low byte first. The
    // sizes end 10 bytes further on: 2147483647 + 10 = 2147483657, a sum that would overflow a
    // signed 32-bit integer.
    QTest::newRow("picture offset outside") << patched(m_group, 0x3C + 4 * 16, "\xFF\xFF\xFF\x7F")
                                            << QStringList{"Check : ok",
                                                           "Check : file ends before the picture's sizes (193 of 2147483657 bytes)"};
    // Entries 1 and 4, at 0x4C and 0x7C, are the two pictures, with their type at byte 12. Turning
    // both into strings leaves nothing to check, which counts as unsound.
    QTest::newRow("no pictures") << patched(patched(m_group, 0x4C + 12, "\x0C"), 0x7C + 12, "\x0C")
                                 << QStringList{"Check : no picture variables"};
}

void TestInspect::damagedGroup()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, checks);
    const Report report = inspected(bytes, QStringLiteral("mixed.92g"));
    QCOMPARE(checkLines(report), checks);
    QVERIFY(!report.sound);
}

void TestInspect::anyBytesAreSafe()
{
    // Whatever the bytes, the report names the file and nothing reads past them.
    const QByteArray single = readFixture(QStringLiteral("ti92-10x2.92i"));
    for (const QByteArray &whole : {single, m_group}) {
        // Tries every prefix, from no bytes at all to the complete file.
        for (qsizetype length = 0; length <= whole.size(); ++length)
            QCOMPARE(inspected(whole.left(length), QStringLiteral("f")).lines.value(0), QStringLiteral("f"));
    }
    // The fixed seed makes every run produce the same byte sequences, so a failing round can be
    // repeated.
    QRandomGenerator random(92);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = random.bounded(2) ? m_group : single;
        // Writes one to six random bytes. This happens before truncating, while the buffer is not
        // empty, since bounded() needs a positive limit.
        for (int flips = 1 + random.bounded(6); flips > 0; --flips)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        // The upper limit is exclusive, so the + 1 lets a round keep its full length; 0 is
        // possible too.
        bytes.truncate(random.bounded(int(bytes.size()) + 1));
        // value(0) gives an empty string for a report without lines, so that case fails the
        // comparison instead of asserting on an index.
        QCOMPARE(inspected(bytes, QStringLiteral("f")).lines.value(0), QStringLiteral("f"));
    }
}

// Runs under QCoreApplication, so no display is needed; QImage works without a GUI application.
// The moc include must follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestInspect)
#include "tst_inspect.moc"
