// No run of the converter loses a file of the user's, whatever way it is
// reached: standard input or output opened by the shell on an input or an
// output, an output name as long as the folder allows, and a batch ended
// by any signal that ends a process.
#include "commandtest.h"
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

#include <csignal>
#include <optional>

namespace {

const QString Converter = QStringLiteral(CONVERTER_PATH);

QStringList hidden(const QString &dir)
{
    return EntriesOf(dir).filter(QRegularExpression(QStringLiteral("^\\.")));
}

} // namespace

class ConverterLossTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void standardStreamOnAFile_data();
    void standardStreamOnAFile();
    void longOutputName_data();
    void longOutputName();
    void batchEndedBySignal_data();
    void batchEndedBySignal();

private:
    QTemporaryDir m_work;
    std::optional<ExfatMount> m_stick;
};

void ConverterLossTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    // One stick for every row that needs one; each row has its own folder on it.
    m_stick.emplace(m_work.path(), ExfatLayout{.megabytes = 96});
}

void ConverterLossTest::standardStreamOnAFile_data()
{
    QTest::addColumn<QString>("command");   // for /bin/sh, the converter as "$0"
    QTest::addColumn<QString>("refusal");

    const QString stdoutOnInput = QStringLiteral("Not written: standard output would replace the input a.92i.");
    QTest::newRow("stdout opened read-write on the input")
        << R"("$0" convert a.92i --to pbm --output - 1<>a.92i)" << stdoutOnInput;
    QTest::newRow("stdout appending to the input") << R"("$0" convert a.92i --to pbm --output - >>a.92i)" << stdoutOnInput;
    QTest::newRow("stdout appending to a Z80 input") << R"("$0" convert z.8xi --to pbm --output - >>z.8xi)"
                                                      << "Not written: standard output would replace the input z.8xi.";
    QTest::newRow("a group to stdout appending to an input")
        << R"("$0" convert --to 92g --output - a.92i z.8xi >>z.8xi)"
        << "Not written: standard output would replace the input z.8xi.";
    QTest::newRow("info appending to the file it checks") << R"("$0" info a.92i >>a.92i)" << stdoutOnInput;
    QTest::newRow("stdin and stdout on one file") << R"("$0" convert - --to pbm --output - <a.92i 1<>a.92i)"
                                                  << "Not written: standard output would replace the input on standard input.";
    QTest::newRow("stdin is the output") << R"("$0" convert - --to png --output a.92i <a.92i)"
                                         << "Not written: a.92i would replace the input on standard input.";
    QTest::newRow("stdin is the output of a batch") << R"("$0" convert --output-dir . - <pic.92i)"
                                                    << "Not written: ./pic.92i would replace the input on standard input.";
}

// The shell opens the file before the converter starts; the converter
// knows it by what it is and refuses before a byte is written.
void ConverterLossTest::standardStreamOnAFile()
{
    QFETCH(QString, command);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    QCOMPARE(WriteWithTifiles(work.filePath("a.92i"), "a", "main", BlackOnly(TestPattern(30, 20))), QString());
    QVERIFY(QFile::copy(work.filePath("a.92i"), work.filePath("pic.92i")));
    QCOMPARE(OracleWrite(work.filePath("z.8xi"), OracleModel::Ti83Plus,
                         {{"", "Pic1", 0x07, QByteArray(2, '\0') + QByteArray(756, '\x0F')}}), 0);
    const auto before = Snapshot(dir.path());

    const ProcessRun run = RunProgram(QStringLiteral("/bin/sh"), {"-c", command, Converter}, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
    QCOMPARE(Snapshot(dir.path()), before);
}

void ConverterLossTest::longOutputName_data()
{
    QTest::addColumn<int>("length");   // of the output's name, in bytes
    QTest::addColumn<bool>("batch");   // through --output-dir rather than one output
    QTest::addColumn<bool>("onExfat");

    for (const bool exfat : {false, true}) {
        const char *where = exfat ? "exFAT" : "the test's folder";
        for (const int length : {248, 255}) {
            QTest::addRow("%d bytes, one output, %s", length, where) << length << false << exfat;
            QTest::addRow("%d bytes, a batch, %s", length, where) << length << true << exfat;
        }
    }
}

// An old output whose name is as long as the folder allows is replaced,
// like any other, and nothing is left beside it.
void ConverterLossTest::longOutputName()
{
    QFETCH(int, length);
    QFETCH(bool, batch);
    QFETCH(bool, onExfat);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path() + QStringLiteral("/out");
    if (onExfat) {
        if (!m_stick->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT folder: ") + m_stick->unavailable()));
        folder = m_stick->path() + QStringLiteral("/long%1%2").arg(length).arg(batch);
    }
    QVERIFY(QDir().mkpath(folder));
    const QDir in(dir.path());
    const QDir out(folder);
    // The input's name gives the batch's output name: same stem, ".png".
    const QString stem(length - 4, u'p');
    const QString input = batch ? stem + QStringLiteral(".92i") : QStringLiteral("in.92i");
    QCOMPARE(WriteWithTifiles(in.filePath(input), "pic", "main", BlackOnly(TestPattern(40, 20))), QString());
    const QString output = out.filePath(stem + QStringLiteral(".png"));
    QVERIFY(BlackOnly(TestPattern(10, 10)).save(output, "PNG"));
    const QByteArray inputBytes = ReadBytes(in.filePath(input));

    const QStringList arguments = batch ? QStringList{"convert", "--to", "png", "--output-dir", folder, input}
                                        : QStringList{"convert", input, output};
    const ProcessRun run = RunProgram(Converter, arguments, dir.path());
    QVERIFY2(run.finished, qPrintable(run.failure));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(QImage(output).convertToFormat(QImage::Format_RGB32), BlackOnly(TestPattern(40, 20)));
    QCOMPARE(EntriesOf(folder), QStringList{stem + QStringLiteral(".png")});
    QCOMPARE(ReadBytes(in.filePath(input)), inputBytes);
}

void ConverterLossTest::batchEndedBySignal_data()
{
    QTest::addColumn<int>("signal");

    // Every signal whose default action ends the process, those that dump
    // a core among them; SIGINT, SIGTERM and SIGKILL have their own rounds
    // in the safety table. A signal sent to the process, not a real fault.
    const std::pair<const char *, int> ending[] = {
        {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM}, {"SIGPIPE", SIGPIPE}, {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGPOLL", SIGPOLL}, {"SIGPWR", SIGPWR}, {"SIGSTKFLT", SIGSTKFLT}, {"SIGTRAP", SIGTRAP},
        {"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS}, {"SIGFPE", SIGFPE},
        {"SIGILL", SIGILL}, {"SIGSYS", SIGSYS}, {"SIGXCPU", SIGXCPU},
        {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
    };
    for (const auto &[name, number] : ending)
        QTest::newRow(name) << number;
}

// exFAT has no unnamed files, so a batch there holds hidden temporaries:
// the signal comes while the converter holds a dozen, waiting for standard
// input, never closed, as its next input. None is left once the converter
// is gone, which has ended by that very signal, and nothing is in place.
void ConverterLossTest::batchEndedBySignal()
{
    QFETCH(int, signal);

    if (!m_stick->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no exFAT folder: ") + m_stick->unavailable()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = m_stick->path() + QStringLiteral("/signal%1").arg(signal);
    const QDir in(dir.path());
    const QImage picture = BlackOnly(TestPattern(239, 103));
    QCOMPARE(WriteWithTifiles(in.filePath("p0.92i"), "p0", "main", picture), QString());
    const QByteArray input = ReadBytes(in.filePath("p0.92i"));
    QStringList arguments{"convert", "--output-dir", out};
    constexpr int Staged = 12;
    for (int i = 0; i < Staged; ++i) {
        const QString name = QStringLiteral("p%1.92i").arg(i);
        QVERIFY(i == 0 || QFile::copy(in.filePath("p0.92i"), in.filePath(name)));
        arguments << name;
    }
    arguments << QStringLiteral("-");

    QProcess converter;
    converter.setWorkingDirectory(dir.path());
    // Under AddressSanitizer its runtime would take the fault signals for
    // its own report; what the converter does with them is what counts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS"))
                                                          + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigfpe=0"));
    converter.setProcessEnvironment(environment);
    converter.start(Converter, arguments);
    QVERIFY2(converter.waitForStarted(), qPrintable(converter.errorString()));
    // Taken while it runs: once QProcess has reaped a child its id reads 0,
    // and kill(0, ...) would signal this test's whole process group.
    const pid_t pid = pid_t(converter.processId());
    QVERIFY(pid > 0);
    QVERIFY(QTest::qWaitFor([&] { return hidden(out).size() == Staged; }, 20000));
    QVERIFY2(converter.state() == QProcess::Running, converter.readAllStandardError().constData());
    ::kill(pid, signal);
    QVERIFY(converter.waitForFinished(20000));

    QCOMPARE(converter.exitStatus(), QProcess::CrashExit);
    QCOMPARE(converter.exitCode(), signal);
    QCOMPARE(EntriesOf(out), QStringList());
    QCOMPARE(ReadBytes(in.filePath("p0.92i")), input);
    QDir(out).removeRecursively();
}

QTEST_MAIN(ConverterLossTest)
#include "tst_converterloss.moc"
