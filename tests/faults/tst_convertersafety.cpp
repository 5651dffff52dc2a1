// The converter never destroys a file of the user's and no input can make
// it crash, run away or hang: outputs that are inputs, two outputs on one
// file of a folder that ignores case, groups built to exhaust memory, and
// a batch interrupted by a real signal.
#include "faultsupport.h"
#include "testfiles.h"
#include "tifilesoracle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace {

const QString Converter = QStringLiteral(CONVERTER_PATH);

// A small colour picture, the kind a black-and-white conversion ruins.
QImage colourPhoto()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 255 - x * 3));
    return image;
}

QImage blackWhite(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x * 7 + y * 3 + seed) % 5 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}



// A folder holding in/n00.92i ... in/n19.92i, one picture, and an empty
// out; arguments is the batch of them all into out.
struct TwentyInputs
{
    TwentyInputs()
    {
        const QString first = work.filePath("in/n00.92i");
        if (!dir.isValid() || !work.mkdir("in") || !work.mkdir("out")
            || !WriteWithTifiles(first, "n", "main", blackWhite(24, 6, 2)).isEmpty())
            return;
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("in/n%1.92i").arg(i, 2, 10, QChar(u'0'));
            if (i > 0 && !QFile::copy(first, work.filePath(name)))
                return;
            arguments << name;
        }
        ready = true;
    }

    QTemporaryDir dir;
    QDir work{dir.path()};
    QStringList arguments{"convert", "--to", "bmp", "--output-dir", "out"};
    bool ready = false;
};

// A TI-92 group of n entries that all name the one picture after the
// table, rows x cols of alternating bits.
QByteArray groupBomb(int n, int rows, int cols)
{
    const int bpr = (cols + 7) / 8;
    QByteArray body;
    const int dataSize = bpr * rows + 5;
    body.append(char(dataSize >> 8)).append(char(dataSize)).append('\0').append(char(rows)).append('\0').append(char(cols));
    body.append(QByteArray(bpr * rows, '\x55')).append('\xDF');
    unsigned sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    const QByteArray data = QByteArray(4, '\0') + body + char(sum & 0xFF) + char((sum >> 8) & 0xFF);
    const quint32 dataAt = 0x3C + 16 * n + 6;
    const auto le32 = [](quint32 v) {
        const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };

    QByteArray file("**TI92**\x01\x00", 10);
    file += QByteArray("main").leftJustified(8, '\0') + QByteArray("g").leftJustified(40, '\0');
    file.append(char(n & 0xFF)).append(char(n >> 8));
    for (int i = 0; i < n; ++i)
        file += le32(dataAt) + QByteArray("p" + QByteArray::number(i)).leftJustified(8, '\0') + QByteArray("\x10\0\0\0", 4);
    file += le32(dataAt + quint32(data.size())) + "\xA5\x5A" + data;
    return file;
}


} // namespace

class ConverterSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void outputIsAnInput_data();
    void outputIsAnInput();
    void folderThatIgnoresCase_data();
    void folderThatIgnoresCase();
    void manyFilesInOneFolder_data();
    void manyFilesInOneFolder();
    void fileMadeWhileStaged_data();
    void fileMadeWhileStaged();
    void groupBuiltToExhaustMemory_data();
    void groupBuiltToExhaustMemory();
    void interruptedBatch_data();
    void interruptedBatch();
    void processorTimeOfAThumbnail_data();
    void processorTimeOfAThumbnail();

private:
    QTemporaryDir m_work;
};

void ConverterSafetyTest::initTestCase()
{
    QVERIFY(m_work.isValid());
}

void ConverterSafetyTest::outputIsAnInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("refusals");   // lines on stderr

    QTest::newRow("a bitmap onto itself") << QStringList{"convert", "p1.bmp", "p1.bmp"} << 1;
    QTest::newRow("a PNG onto itself") << QStringList{"convert", "p2.png", "p2.png"} << 1;
    QTest::newRow("a TI picture onto itself") << QStringList{"convert", "s1.92i", "s1.92i"} << 1;
    QTest::newRow("through a symbolic link") << QStringList{"convert", "p1.bmp", "link.bmp"} << 1;
    QTest::newRow("through ..") << QStringList{"convert", "p1.bmp", "sub/../p1.bmp"} << 1;
    QTest::newRow("through a hard link") << QStringList{"convert", "p2.png", "hard.png"} << 1;
    QTest::newRow("a batch onto its own input") << QStringList{"convert", "--to", "bmp", "--output-dir", ".", "p1.bmp"} << 1;
    QTest::newRow("a batch onto its folder through a link")
        << QStringList{"convert", "--to", "png", "--output-dir", "here", "p2.png"} << 1;
    // a.92i would become ./a.bmp before a.bmp is read.
    QTest::newRow("a batch onto a later input")
        << QStringList{"convert", "--to", "bmp", "--output-dir", ".", "a.92i", "a.bmp"} << 2;
}

void ConverterSafetyTest::outputIsAnInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, refusals);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    QVERIFY(colourPhoto().save(work.filePath("p1.bmp"), "BMP"));
    QVERIFY(colourPhoto().save(work.filePath("p2.png"), "PNG"));
    QCOMPARE(WriteWithTifiles(work.filePath("s1.92i"), "sunset", "trips", blackWhite(30, 20, 1)), QString());
    QCOMPARE(WriteWithTifiles(work.filePath("a.92i"), "a", "main", blackWhite(16, 4, 2)), QString());
    QVERIFY(colourPhoto().save(work.filePath("a.bmp"), "BMP"));
    QVERIFY(QFile::link("p1.bmp", work.filePath("link.bmp")));
    QVERIFY(QFile::link(".", work.filePath("here")));
    QVERIFY(::link(QFile::encodeName(work.filePath("p2.png")).constData(),
                   QFile::encodeName(work.filePath("hard.png")).constData()) == 0);
    QVERIFY(work.mkdir("sub"));
    const auto before = Snapshot(dir.path());

    const ProcessRun run = RunProgram(Converter, arguments, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, 1);
    // The refusals, and for a batch of several inputs its summary.
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral("Not written: ")).size(), refusals);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QStringLiteral("Not written: ")) || line.endsWith(QStringLiteral(" converted, 2 failed")),
                 qPrintable(line));
    QVERIFY2(run.err.contains(QStringLiteral("would replace the input")), qPrintable(run.err));
    // Byte for byte, and nothing made beside them.
    QCOMPARE(Snapshot(dir.path()), before);
}

void ConverterSafetyTest::folderThatIgnoresCase_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("kept");        // what the one output must be made from
    QTest::addColumn<QString>("refused");     // the label of the second, refused output

    QTest::newRow("two inputs, one name in two cases")
        << QStringList{"convert", "--to", "png", "--output-dir", "D", "Photo.png", "photo.92i"}
        << "Photo.png" << "photo.92i";
    QTest::newRow("a group holding Pic and pic")
        << QStringList{"convert", "--to", "png", "--output-dir", "D", "pics.92g"} << "pics.92g: Pic"
        << "pics.92g: pic";
}

// exFAT through FUSE, as a USB stick is mounted: the second output would
// replace the first under another spelling of its name.
void ConverterSafetyTest::folderThatIgnoresCase()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kept);
    QFETCH(QString, refused);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ExfatMount stick(dir.path());
    if (!stick.unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no folder that ignores case: ") + stick.unavailable()));
    const QDir work(stick.path());
    QVERIFY(blackWhite(20, 10, 1).save(work.filePath("Photo.png"), "PNG"));
    QCOMPARE(WriteWithTifiles(work.filePath("photo.92i"), "photo", "main", blackWhite(24, 6, 2)), QString());
    const QList<OracleVariable> pictures = {
        {"main", "Pic", 0x10, OraclePictureData(blackWhite(20, 10, 1))},
        {"main", "pic", 0x10, OraclePictureData(blackWhite(24, 6, 2))},
    };
    QCOMPARE(OracleWrite(work.filePath("pics.92g"), OracleModel::Ti92, pictures), 0);
    const auto inputs = Snapshot(stick.path());

    const ProcessRun run = RunProgram(Converter, arguments, stick.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, 1);
    const QStringList refusals = run.err.split(u'\n').filter(QStringLiteral("Not written: "));
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().startsWith(QStringLiteral("corvane-convert: %1: Not written: ").arg(refused)),
             qPrintable(run.err));
    QVERIFY2(refusals.first().contains(QStringLiteral("already made from %1").arg(kept)), qPrintable(run.err));

    // One output, the first one's picture, and the inputs as they were.
    const QStringList made = EntriesOf(work.filePath("D"));
    QCOMPARE(made.size(), 1);
    QCOMPARE(QImage(work.filePath("D/" + made.first())).convertToFormat(QImage::Format_RGB32),
             blackWhite(20, 10, 1));
    auto after = Snapshot(stick.path());
    after.remove("D");
    after.remove("D/" + made.first());
    QCOMPARE(after, inputs);
}

void ConverterSafetyTest::manyFilesInOneFolder_data()
{
    QTest::addColumn<QString>("arranged");
    QTest::addColumn<QStringList>("failures");   // what stderr tells of each, in order

    QTest::newRow("an old output name that is an input by a hard link")
        << "hard" << QStringList{"n15.92i: Not written: out/n15.bmp would replace the input in/n17.92i."};
    QTest::newRow("an input that is a link to where an output goes")
        << "dangling"
        << QStringList{"n12.92i: Not written: out/n12.bmp would replace the input in/n19.92i.", "n19.92i: "};
    QTest::newRow("an old output name that is a link to an input")
        << "symlink" << QStringList{"n09.92i: Not written: out/n09.bmp would replace the input in/n03.92i."};
    QTest::newRow("an unrelated old file") << "unrelated" << QStringList{};
}

// Twenty inputs from one folder into one output folder: enough that the
// inputs are not each looked at before the run, nor every output name
// before it is written. A file an output would replace is still known for
// what it is, and an input's link for where it leads.
void ConverterSafetyTest::manyFilesInOneFolder()
{
    QFETCH(QString, arranged);
    QFETCH(QStringList, failures);

    TwentyInputs batch;
    QVERIFY(batch.ready);
    const QDir &work = batch.work;
    const auto encoded = [&](const char *name) { return QFile::encodeName(work.filePath(name)); };
    if (arranged == u"hard") {
        QVERIFY(::link(encoded("in/n17.92i").constData(), encoded("out/n15.bmp").constData()) == 0);
    } else if (arranged == u"dangling") {
        QVERIFY(QFile::remove(work.filePath("in/n19.92i")));
        QVERIFY(QFile::link("../out/n12.bmp", work.filePath("in/n19.92i")));
    } else if (arranged == u"symlink") {
        QVERIFY(QFile::link("../in/n03.92i", work.filePath("out/n09.bmp")));
    } else {
        QVERIFY(WriteBytes(work.filePath("out/n11.bmp"), "not a picture"));
    }
    const auto inputs = Snapshot(work.filePath("in"));

    const ProcessRun run = RunProgram(Converter, batch.arguments, work.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, failures.isEmpty() ? 0 : 1);
    QStringList told = run.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(told.takeLast(), QStringLiteral("corvane-convert: %1 converted, %2 failed")
                                  .arg(QString::number(20 - failures.size()), QString::number(failures.size())));
    QCOMPARE(told.size(), failures.size());
    for (qsizetype i = 0; i < told.size(); ++i)
        QVERIFY2(told.at(i).startsWith(QStringLiteral("corvane-convert: in/") + failures.at(i)), qPrintable(run.err));
    QCOMPARE(Snapshot(work.filePath("in")), inputs);
    // Every other output is there, the unrelated file replaced by one.
    const QStringList made = EntriesOf(work.filePath("out"));
    QCOMPARE(made.size(), arranged == u"dangling" ? 18 : 20);
    QCOMPARE(QImage(work.filePath("out/n11.bmp")).convertToFormat(QImage::Format_RGB32), blackWhite(24, 6, 2));
}

void ConverterSafetyTest::fileMadeWhileStaged_data()
{
    QTest::addColumn<QString>("made");

    QTest::newRow("a name looked up on its own") << "n03.bmp";
    QTest::newRow("a name the folder's listing had free") << "n15.bmp";
}

// Another program makes a file under an output's name after the converter
// found none there, while the output waits to be put in place: the file
// is kept as it is, and that output alone fails.
void ConverterSafetyTest::fileMadeWhileStaged()
{
    QFETCH(QString, made);

    TwentyInputs batch;
    QVERIFY(batch.ready);
    const QDir &work = batch.work;
    const QString first = work.filePath("in/n00.92i");
    // Standard input last: the converter waits there with all twenty staged.
    QProcess converter;
    converter.setWorkingDirectory(work.path());
    converter.start(Converter, batch.arguments << QStringLiteral("-"));
    QVERIFY2(converter.waitForStarted(), qPrintable(converter.errorString()));
    const QString out = QFileInfo(work.filePath("out")).canonicalFilePath();
    QVERIFY(QTest::qWaitFor([&] { return StagedIn(converter.processId(), out) >= 20; }, 20000));

    QVERIFY(WriteBytes(work.filePath("out/" + made), "someone else's"));
    converter.write(ReadBytes(first));
    converter.closeWriteChannel();
    QVERIFY(converter.waitForFinished(20000));
    QCOMPARE(converter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(converter.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(converter.readAllStandardError());
    const QStringList told = err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(told.size(), 2);
    QVERIFY2(told.first().startsWith(QStringLiteral("corvane-convert: out/%1: ").arg(made)), qPrintable(err));
    QCOMPARE(told.last(), QStringLiteral("corvane-convert: 20 converted, 1 failed"));
    QCOMPARE(ReadBytes(work.filePath("out/" + made)), QByteArray("someone else's"));
    QCOMPARE(EntriesOf(work.filePath("out")).size(), 21);   // with pic.bmp, from standard input
}

void ConverterSafetyTest::groupBuiltToExhaustMemory_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    for (const char *file : {"bomb.92g", "bomb255.92g"}) {
        QTest::addRow("65,535 entries on one picture, %s, info", file) << file << QStringList{"info", file} << 1;
        QTest::addRow("65,535 entries on one picture, %s, convert", file)
            << file << QStringList{"convert", "--output-dir", "out", file} << 1;
    }
    // 400 distinct pictures of 255 x 255: 100 MB of canvas if all were held at once.
    QTest::newRow("400 pictures of 255 x 255, info") << "many.92g" << QStringList{"info", "many.92g"} << 0;
    QTest::newRow("400 pictures of 255 x 255, convert")
        << "many.92g" << QStringList{"convert", "--fit", "--to", "pbm", "--output-dir", "out", "many.92g"} << 0;
}

// Bounded by one picture's memory and a moment's work, whatever the table
// says, in processor time, which a loaded machine does not stretch; the
// programs run under a 100 MiB address space, libraries included.
void ConverterSafetyTest::groupBuiltToExhaustMemory()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    const QDir work(m_work.path());
    if (!QFile::exists(work.filePath(file))) {
        QVERIFY(WriteBytes(work.filePath("bomb.92g"), groupBomb(65535, 103, 239)));
        QVERIFY(WriteBytes(work.filePath("bomb255.92g"), groupBomb(65535, 255, 255)));
        QList<OracleVariable> many;
        for (int i = 0; i < 400; ++i)
            many.append({"main", QStringLiteral("p%1").arg(i), 0x10, OraclePictureData(blackWhite(255, 255, i))});
        QCOMPARE(OracleWrite(work.filePath("many.92g"), OracleModel::Ti92, many), 0);
    }
    QDir(work.filePath("out")).removeRecursively();

#ifdef CORVANE_SANITIZED
    // AddressSanitizer reserves terabytes of address space for itself.
    const ChildLimits limits;
    const qint64 allowedMs = 10000;
#else
    const ChildLimits limits{.addressSpace = qint64(100) << 20};
    const qint64 allowedMs = file == u"many.92g" ? 5000 : 1000;
#endif
    const ProcessRun run = RunProgram(Converter, arguments, m_work.path(), limits);
    QVERIFY2(run.finished, qPrintable(run.failure));
    QVERIFY2(run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err.left(300))));
    QVERIFY2(run.cpuMs < allowedMs, qPrintable(QStringLiteral("%1 ms of processor time").arg(run.cpuMs)));
    if (file == u"many.92g" && arguments.first() == u"convert")
        QCOMPARE(QDir(work.filePath("out")).entryList(QDir::Files).size(), 400);
    if (file != u"many.92g") {
        const QString told = arguments.first() == u"info" ? run.out : run.err;
        QVERIFY2(told.contains(QStringLiteral("the data of p0 and p1 overlap")), qPrintable(told.left(300)));
    }
}

void ConverterSafetyTest::interruptedBatch_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("onExfat");

    for (const bool exfat : {false, true}) {
        const char *where = exfat ? "exFAT" : "the test's folder";
        QTest::addRow("SIGINT, %s", where) << int(SIGINT) << exfat;
        QTest::addRow("SIGTERM, %s", where) << int(SIGTERM) << exfat;
        QTest::addRow("SIGKILL, %s", where) << int(SIGKILL) << exfat;
    }
}

// An interrupt at each moment of a batch: while its first outputs are
// staged, between two commits, while outputs go into place, late in the
// run. Every output there is complete, and no temporary is left (SIGKILL
// cannot be caught, so there one may stay, but hidden and named like no
// picture). The converter runs with room for 40 open temporaries, as under
// a low `ulimit -n`, so that a few inputs make several batches.
void ConverterSafetyTest::interruptedBatch()
{
    QFETCH(int, signal);
    QFETCH(bool, onExfat);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<ExfatMount> stick;
    QString folder = dir.path();
    if (onExfat) {
        stick.emplace(dir.path());
        if (!stick->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT folder: ") + stick->unavailable()));
        folder = stick->path();
    }
    const QString out = QDir(folder).filePath("out");
    const QDir in(dir.path());
    const QImage picture = blackWhite(239, 103, 3);
    QCOMPARE(WriteWithTifiles(in.filePath("p0.92i"), "p0", "main", picture), QString());
    const QByteArray input = ReadBytes(in.filePath("p0.92i"));
    constexpr int Batch = 40;
    constexpr int Inputs = 3 * Batch + 10;
    QStringList names;
    for (int i = 0; i < Inputs; ++i) {
        names << QStringLiteral("p%1.92i").arg(i);
        QVERIFY(i == 0 || WriteBytes(in.filePath(names.last()), input));
    }

    // Standard input, never closed, stands among the inputs where the
    // converter must wait: up to there, what it has done is all it does.
    struct Moment
    {
        const char *what;
        int stdinAt;
        int inPlace;   // outputs in place when the signal is sent
        int staged;    // temporaries held open then
        bool exact;    // nothing can happen between the sight and the signal
    };
    const Moment moments[] = {
        {"first outputs staged", 12, 0, 12, true},
        {"between two commits", Batch + 12, Batch, 12, true},
        {"first output in place", Inputs, 1, 0, false},
        {"late in the run", Inputs, 2 * Batch + 1, 0, false},
    };
    for (const Moment &moment : moments) {
        QVERIFY(!QFileInfo::exists(out) || QDir(out).removeRecursively());
        QVERIFY(QDir().mkpath(out));
        const QString outPath = QFileInfo(out).canonicalFilePath();
        QStringList arguments{"convert", "--output-dir", out};
        arguments << names.mid(0, moment.stdinAt) << QStringLiteral("-") << names.mid(moment.stdinAt);
        QProcess converter;
        converter.setWorkingDirectory(dir.path());
        ApplyChildLimits(converter, {.openFiles = 64 + Batch});
        converter.start(Converter, arguments);
        QVERIFY2(converter.waitForStarted(), qPrintable(converter.errorString()));
        const qint64 pid = converter.processId();
        QVERIFY(pid > 0);
        const auto inPlace = [&] {
            const QStringList made = EntriesOf(out);
            return std::count_if(made.cbegin(), made.cend(), [](const QString &name) { return !name.startsWith(u'.'); });
        };
        const bool reached = QTest::qWaitFor(
            [&] { return inPlace() >= moment.inPlace && StagedIn(pid, outPath) >= moment.staged; }, 20000);
        QVERIFY2(reached, moment.what);
        QVERIFY2(converter.state() == QProcess::Running, converter.readAllStandardError().constData());
        ::kill(pid_t(pid), signal);
        QVERIFY(converter.waitForFinished(20000));

        // Ended by the signal itself: a shell reports 128 + its number.
        QCOMPARE(converter.exitStatus(), QProcess::CrashExit);
        QCOMPARE(converter.exitCode(), signal);
        const QStringList left = EntriesOf(out);
        int whole = 0;
        for (const QString &name : left) {
            if (name.startsWith(u'.') && signal == SIGKILL) {
                QVERIFY2(!name.endsWith(QStringLiteral(".92i"), Qt::CaseInsensitive), qPrintable(name));
                continue;
            }
            QVERIFY2(!name.startsWith(u'.'), qPrintable(QStringLiteral("left behind: ") + name));
            // Whole, as libtifiles reads it: sizes, checksum and pixels.
            const TifilesPicture written = ReadWithTifiles(out + u'/' + name);
            QVERIFY2(written.error.isEmpty() && written.checksumOk, qPrintable(name + u' ' + written.error));
            QCOMPARE(written.picture.convertToFormat(QImage::Format_RGB32), picture);
            ++whole;
        }
        if (moment.exact)
            QCOMPARE(whole, moment.inPlace);
        else
            QVERIFY2(whole >= moment.inPlace && whole <= 3 * Batch, moment.what);
    }
}

void ConverterSafetyTest::processorTimeOfAThumbnail_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("limited");

    const QString picture = QStringLiteral(CORVANE_TEST_DATA "/codec/239x103-random.92i");
    QTest::newRow("thumbnail") << QStringList{"thumbnail", "-s", "128", picture, "thumb.png"} << true;
    // What a user asked for takes as long as it takes.
    QTest::newRow("convert") << QStringList{"convert", picture, "out.png"} << false;
}

// A file manager runs the thumbnailer on every file of its kinds, one
// after another: it sets itself a processor-time limit of a few seconds
// before it reads its input, so that no decoder, whatever it meets, holds
// the queue. The limits the run sets are read from the system calls it makes.
void ConverterSafetyTest::processorTimeOfAThumbnail()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, limited);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TracedCalls traced = TraceCalls(Converter, arguments, QStringLiteral("setrlimit,prlimit64,openat"), dir.path());
    if (!traced.unavailable.isEmpty())
        QSKIP(qPrintable(traced.unavailable));
    const QString &calls = traced.calls;
    QVERIFY2(traced.exitCode == 0, qPrintable(calls));

    static const QRegularExpression cpu(QStringLiteral("(?:prlimit64\\(0, |setrlimit\\()RLIMIT_CPU, \\{rlim_cur=(\\d+), rlim_max=(\\d+)\\}"));
    const QRegularExpressionMatch set = cpu.match(calls);
    QCOMPARE(set.hasMatch(), limited);
    if (!limited)
        return;
    const int soft = set.captured(1).toInt();
    QVERIFY2(soft >= 1 && soft <= 10 && set.captured(2).toInt() <= soft + 1, qPrintable(set.captured(0)));
    const qsizetype input = calls.indexOf(QStringLiteral("239x103-random.92i"));
    QVERIFY2(input > set.capturedStart(), qPrintable(calls));
}

QTEST_MAIN(ConverterSafetyTest)
#include "tst_convertersafety.moc"
