// Bad inputs through the converter's info and convert commands: each gives
// its exit status and at most one line on stderr naming the file, and a
// failed conversion leaves no output behind.
#include "faultsupport.h"
#include "picture/imagedamage.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

// Relative on purpose: the converter runs with the test's folder as its working directory, and the
// same string is the key looked up in the snapshot of that folder.
const QString Output = QStringLiteral("out.92i");

// Ends in a newline because the result is compared with the whole of stderr, and batch rows join
// several of them. Both values go through a single arg() call, so a %1 inside a file name would
// not be replaced in turn.
QString errLine(const QString &file, const QString &reason)
{
    return QStringLiteral("corvane-convert: %1: %2\n").arg(file, reason);
}

} // namespace

class ConverterInputsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void badInputs_data();
    void badInputs();
    void unreadableFile_data();
    void unreadableFile();
    void cutEvoFile_data();
    void cutEvoFile();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // An info row and a convert row for one input.
    void addInput(const char *name, const QString &file, int infoExit, const QString &check,
                  int convertExit, const QString &convertReason);

    // Shared by all rows and filled once in initTestCase, so a row must leave it as it found it or
    // the next one starts from a different folder.
    QTemporaryDir m_dir;
};

void ConverterInputsTest::initTestCase()
{
    // When either check fails here, Qt Test runs none of the test functions, so no row meets a
    // folder without its inputs.
    QVERIFY(m_dir.isValid());
    QVERIFY(PlaceBadInputs(m_dir.path()));
}

// Qt Test calls this before each data row. A successful convert row leaves its output on disk, and
// without the removal a following row that expects failure would find that old file and take it
// for its own. A missing file just makes remove() return false, which is ignored.
void ConverterInputsTest::init()
{
    QFile::remove(file(Output));
}

void ConverterInputsTest::addInput(const char *name, const QString &file, int infoExit, const QString &check,
                                   int convertExit, const QString &convertReason)
{
    const bool opens = !check.isEmpty();
    QTest::addRow("%s, info", name) << QStringList{"info", file} << infoExit
                                    << (opens ? QString() : errLine(file, convertReason))
                                    << (opens ? QStringLiteral("\nCheck : ") + check + u'\n' : QString());
    QTest::addRow("%s, convert", name) << QStringList{"convert", file, Output} << convertExit
                                       << (convertReason.isEmpty() ? QString() : errLine(file, convertReason))
                                       << QString();
}

void ConverterInputsTest::badInputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");   // all of stderr
    QTest::addColumn<QString>("out");   // a part of stdout

    const QString unknown = QStringLiteral("The filetype of this file is unknown.");
    // Not TI files nor images: info names their kind and checks only the signature.
    const QString notTi = QStringLiteral("unknown signature ");
    const QString screen = QStringLiteral(" A TI-92 picture holds at most 239 x 103 pixels.");
    addInput("empty file", "empty.92i", 1, "empty", 1, "The file is empty.");
    addInput("1 byte", "one-byte.92i", 1, notTi + "\"*\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"", 1, unknown);
    addInput("header cut short", "header-only.92i", 1, "file ends before the picture's sizes (80 of 92 bytes)",
             1, "The picture cannot be read: file ends before the picture's sizes (80 of 92 bytes).");
    addInput("bitmap cut short", "bitmap-cut-short.92i", 1, "file shorter than its bitmap (95 of 96 bytes)",
             1, "The picture cannot be read: file shorter than its bitmap (95 of 96 bytes).");
    addInput("0 rows", "0-rows.92i", 0, "ok", 1, "The picture is empty.");
    addInput("0 columns", "0-cols.92i", 0, "ok", 1, "The picture is empty.");
    // A picture too large for the screen is scaled down to fit, and said so.
    addInput("255 x 255", "255x255.92i", 0, "ok", 0, "scaled down to fit: 103 x 103");
    // The low bytes alone are the picture's size, for the checks as for the viewer.
    addInput("non-zero high bytes", "high.92i", 0, "ok", 0, {});
    addInput("a directory", "folder.92i", 1, {}, 1, "The file cannot be opened (file to open is a directory).");
    addInput("a missing file", "gone.92i", 1, {}, 1,
             QStringLiteral("The file cannot be opened (%1).").arg(SystemReason(ENOENT)));
    addInput("spaces, quotes and non-ASCII", "my \"pic\" it's é€.92i", 0, "ok", 0, {});
    addInput("missing, with spaces, quotes and non-ASCII", "gone \"pic\" it's é€.92i", 1, {}, 1,
             QStringLiteral("The file cannot be opened (%1).").arg(SystemReason(ENOENT)));
    // Convert goes by the content, info wants a TI file.
    // An image is read as convert reads it, and info says what stops it.
    addInput("BMP cut short", "cut-short.bmp", 1, "The bitmap's pixel data is cut short", 1,
             "The bitmap's pixel data is cut short.");
    addInput("BMP header claiming 100000 x 100000", "huge-header.bmp", 1, "The file is not a readable bitmap", 1,
             "The file is not a readable bitmap.");
    addInput("PNG named .bmp", "png-named.bmp", 0, "ok", 0, {});

    // A decoder would show what is there; the converter names the damage.
    for (const char *damaged : {"cut.jpg", "no-iend.png", "cut.gif"}) {
        QTest::addRow("%s, convert", damaged) << QStringList{"convert", damaged, Output} << 1
            << errLine(damaged, "The image is damaged: it ends before its picture does.") << QString();
    }
    QTest::newRow("bad-crc.png, convert") << QStringList{"convert", "bad-crc.png", Output} << 1
        << errLine("bad-crc.png", "The image is damaged: the checksum of its IDAT chunk is wrong.") << QString();
    // A JPEG of more scans than any photograph, each a pass over its
    // picture, is refused before it is decoded: by convert, and by the
    // thumbnailer a file manager runs on every file of its kinds.
    const QString scans = QStringLiteral("The image has too many scans to be a photograph (%1 scans).");
    for (const auto &[name, count] : {std::pair{"scan-too-many.jpg", MostJpegScans + 1}, std::pair{"20000-scans.jpg", 20000}}) {
        QTest::addRow("%s, convert", name) << QStringList{"convert", name, Output} << 1
                                           << errLine(name, scans.arg(count)) << QString();
        QTest::addRow("%s, thumbnail", name) << QStringList{"thumbnail", "-s", "128", name, "thumb.png"} << 1
                                             << errLine(name, scans.arg(count)) << QString();
    }
    QTest::newRow("most-scans.jpg, convert") << QStringList{"convert", "--threshold", "128", "most-scans.jpg", Output}
                                             << 0 << QString() << QString();

    // Scaling down reads any size, but still nothing that is not there.
    QTest::newRow("BMP header claiming 100000 x 100000, convert --fit")
        << QStringList{"convert", "--fit", "huge-header.bmp", Output} << 1
        << errLine("huge-header.bmp", "The file is not a readable bitmap.") << QString();
    // Nothing but a regular file is read: a device that never ends, or a
    // named pipe nobody writes to, is refused at once.
    for (const char *command : {"info", "convert"}) {
        const auto args = [command](const char *input) {
            QStringList list{QString::fromLatin1(command), QString::fromLatin1(input)};
            if (list.constFirst() == u"convert")
                list << Output;
            return list;
        };
        QTest::addRow("endless device, %s", command)
            << args("/dev/zero") << 1
            << errLine("/dev/zero", "The file cannot be opened (a device, not a regular file).") << QString();
        QTest::addRow("named pipe, %s", command)
            << args("pipe.92i") << 1
            << errLine("pipe.92i", "The file cannot be opened (a named pipe, not a regular file).") << QString();
    }
    QTest::newRow("255 x 255, convert --fit") << QStringList{"convert", "--fit", "255x255.92i", Output} << 0
                                              << QString() << QString();
    // --fit none keeps the size: refused, by the header alone where it is one.
    QTest::newRow("255 x 255, convert --fit none") << QStringList{"convert", "--fit", "none", "255x255.92i", Output} << 1
                                                   << errLine("255x255.92i", "This picture is too large (255 x 255)." + screen)
                                                   << QString();
    QTest::newRow("BMP header claiming 100000 x 100000, convert --fit none")
        << QStringList{"convert", "--fit", "none", "huge-header.bmp", Output} << 1
        << errLine("huge-header.bmp", "This picture is too large (100000 x 100000)." + screen) << QString();
    QTest::newRow("bad and good inputs, batch")
        << QStringList{"convert", "--output-dir", "batch", "empty.92i", "high.92i", "gone.92i"} << 1
        << errLine("empty.92i", "The file is empty.")
               + errLine("gone.92i", QStringLiteral("The file cannot be opened (%1).").arg(SystemReason(ENOENT)))
               + QStringLiteral("corvane-convert: 1 converted, 2 failed\n")
        << QString();
}

void ConverterInputsTest::badInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QString, out);

    const auto before = Snapshot(m_dir.path());
    const ProcessRun run = RunProgram(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    // Compared before the exit status, so that a failing row shows the converter's own message
    // first.
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    // A substring test: rows with an empty out accept any stdout.
    QVERIFY2(run.out.contains(out), qPrintable(run.out));

    // Only a conversion that worked writes, and only its own output.
    auto after = Snapshot(m_dir.path());
    // Tested before the plain convert case, since a batch's first argument is "convert" too. The
    // folder is deleted from disk as well as from the snapshot, because init() removes only the
    // single output.
    if (arguments.contains(u"--output-dir")) {
        QCOMPARE(QDir(file("batch")).entryList(QDir::Files), QStringList{"high.92i"});
        QVERIFY(QDir(file("batch")).removeRecursively());
        after.remove("batch");
        after.remove("batch/high.92i");
    } else if (arguments.first() == u"convert") {
        QCOMPARE(after.contains(Output), exitCode == 0);
        after.remove(Output);
    }
    // With the expected output taken out, the folder must be as before: inputs unchanged and no
    // temporary left over.
    QCOMPARE(after, before);
}

void ConverterInputsTest::unreadableFile_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("info") << "info";
    QTest::newRow("convert") << "convert";
}

void ConverterInputsTest::unreadableFile()
{
    QFETCH(QString, command);

    // Root reads any file, so the converter runs as nobody.
    const UnprivilegedFolder dir(QStringLiteral(CONVERTER_PATH), {"--version"});
    QVERIFY(dir.isValid());
    // Skips the row where the converter cannot be run without privileges, as the refusal below
    // depends on that.
    QSKIP_UNLESS_UNPRIVILEGED(dir);

    QVERIFY(CopyFixture("codec/16x2.92i", dir.filePath("locked.92i")));
    // An empty permission set takes away reading even from the file's owner.
    QVERIFY(QFile::setPermissions(dir.filePath("locked.92i"), {}));
    QStringList arguments{command, "locked.92i"};
    if (command == u"convert")
        arguments << Output;
    const ProcessRun run = RunProgram(QStringLiteral(CONVERTER_PATH), arguments, dir.path(), {.unprivileged = true});
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.err, errLine("locked.92i", QStringLiteral("The file cannot be opened (%1).").arg(SystemReason(EACCES))));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY(!QFileInfo::exists(dir.filePath(Output)));
}

void ConverterInputsTest::cutEvoFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kept");   // bytes of the whole file kept; < 0: that many fewer
    const QString evo = QStringLiteral("TI-84 Evo");
    QTest::newRow("Evo, in its map's first key") << "8ci2" << evo << 30;
    QTest::newRow("Evo, in its data") << "8ci2" << evo << 5000;
    QTest::newRow("Evo, in its checksum") << "8ci2" << evo << -1;
    QTest::newRow("TI-85, in its picture") << "85i" << QStringLiteral("TI-85") << 500;
}

// A TI-84 Evo or TI-85 file cut short: info and convert both say what is
// wrong with it, in one sentence, not that a group is empty.
void ConverterInputsTest::cutEvoFile()
{
    QFETCH(QString, suffix);
    QFETCH(QString, model);
    QFETCH(int, kept);

    const QString whole = file(QStringLiteral("whole.") + suffix);
    if (!QFileInfo::exists(whole)) {
        QVERIFY(QFileInfo::exists(file(QStringLiteral("small.92i")))
                || CopyFixture("codec/16x2.92i", file(QStringLiteral("small.92i"))));
        const ProcessRun made = RunProgram(QStringLiteral(CONVERTER_PATH), {"convert", "small.92i", whole}, m_dir.path());
        QVERIFY2(made.finished && made.exitCode == 0, qPrintable(made.err));
    }
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QByteArray cut = bytes.left(kept < 0 ? bytes.size() + kept : kept);
    const QString name = QStringLiteral("cut.") + suffix;
    QVERIFY(WriteBytes(file(name), cut));
    const QString reason = QStringLiteral("the file is too short for its picture (%1 of ").arg(cut.size());

    const ProcessRun info = RunProgram(QStringLiteral(CONVERTER_PATH), {"info", name}, m_dir.path());
    QVERIFY2(info.finished, qPrintable(info.failure));
    QCOMPARE(info.exitCode, 1);
    QVERIFY2(info.out.contains(QStringLiteral("Model : %1\n").arg(model)), qPrintable(info.out));
    QVERIFY2(info.out.contains(QStringLiteral("\nCheck : ") + reason), qPrintable(info.out));

    const ProcessRun convert = RunProgram(QStringLiteral(CONVERTER_PATH), {"convert", name, Output}, m_dir.path());
    QVERIFY2(convert.finished, qPrintable(convert.failure));
    QCOMPARE(convert.exitCode, 1);
    QVERIFY2(convert.err.startsWith(errLine(name, QStringLiteral("The picture cannot be read: ") + reason).chopped(1)),
             qPrintable(convert.err));
    QVERIFY2(!convert.err.contains(QStringLiteral("..")), qPrintable(convert.err));
    QVERIFY(!QFileInfo::exists(file(Output)));
}

// No display is needed: this main creates a QCoreApplication only.
QTEST_GUILESS_MAIN(ConverterInputsTest)
#include "tst_converterinputs.moc"
