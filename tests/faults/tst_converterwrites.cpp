// Outputs the converter cannot write, one at a time and in a batch, as a TI
// picture, a bitmap and a PNG: exit 1, one line on stderr naming the file
// and the reason, the old file byte for byte and nothing left beside it.
#include "faultsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Needed so that a WriteFault can travel in a QVariant, which is how a test table stores a column
// and QFETCH reads it back.
Q_DECLARE_METATYPE(WriteFault)

class ConverterWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void failedWrites_data();
    void failedWrites();
    void readOnlyFolderWritableFile_data();
    void readOnlyFolderWritableFile();
};

// Builds 30 rows: five kinds of failure for each of three suffixes, once with an explicit output
// name and once through --output-dir. The limit column is 0 in rows that are not about file size.
void ConverterWritesTest::failedWrites_data()
{
    QTest::addColumn<WriteFault>("fault");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("limit");    // bytes, for WriteFault::SizeLimit
    // Text that must occur somewhere in the line on stderr, not the whole message: the system's
    // wording for an errno, or just the word "directory".
    QTest::addColumn<QString>("reason");

    const QString large = QStringLiteral("codec/239x103-random.92i");
    const QString small = QStringLiteral("codec/16x2.92i");
    for (const bool batch : {false, true}) {
        const char *mode = batch ? "batch" : "single";
        for (const char *suffix : {"92i", "bmp", "png"}) {
            QTest::addRow("read-only folder, %s, %s", suffix, mode)
                << WriteFault::ReadOnlyFolder << suffix << batch << large << qint64(0) << SystemReason(EACCES);
            QTest::addRow("a directory, %s, %s", suffix, mode)
                << WriteFault::Directory << suffix << batch << large << qint64(0) << "directory";
            QTest::addRow("/dev/full, %s, %s", suffix, mode)
                << WriteFault::DevFull << suffix << batch << large << qint64(0) << SystemReason(ENOSPC);
            // A 239 x 103 picture takes 30 bytes a row, 3,090 in all as a TI picture, so a limit
            // of 512 bytes stops the write partway.
            QTest::addRow("size limit, %s, %s", suffix, mode)
                << WriteFault::SizeLimit << suffix << batch << large << qint64(512) << SystemReason(EFBIG);
            // Small enough to sit in a write buffer until the end.
            QTest::addRow("size limit, small picture, %s, %s", suffix, mode)
                << WriteFault::SizeLimit << suffix << batch << small << qint64(32) << SystemReason(EFBIG);
        }
    }
}

// Arranges one fault around the output, runs the converter against it, then compares the target
// folder with its state just before the run and checks the message and the exit code.
void ConverterWritesTest::failedWrites()
{
    QFETCH(WriteFault, fault);
    QFETCH(QString, suffix);
    QFETCH(bool, batch);
    QFETCH(QString, source);
    QFETCH(qint64, limit);
    QFETCH(QString, reason);

    const UnprivilegedFolder dir(QStringLiteral(CONVERTER_PATH), {"--version"});
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    QVERIFY(work.mkdir(QStringLiteral("target")));
    // A batch names its output after the input.
    const QString stem = fault == WriteFault::DevFull ? QStringLiteral("full") : QStringLiteral("old");
    const QString input = stem + QStringLiteral(".92i");
    // Relative on purpose: the converter runs in dir, and the same string is expected back at the
    // start of its message. A batch asked for bmp turns old.92i into target/old.bmp, so both forms
    // name the same output.
    const QString output = QStringLiteral("target/") + stem + u'.' + suffix;
    QVERIFY(CopyFixture(source, work.filePath(input)));
    const QString target = work.filePath(QStringLiteral("target"));
    const QString arranged = ArrangeWriteFault(fault, target, work.filePath(output));
    QVERIFY2(arranged.isEmpty(), qPrintable(arranged));
    // Declared after dir, so it runs before dir is destroyed, also when a check fails or the test
    // is skipped and the function returns early.
    const auto restore = qScopeGuard([&] { OpenToEveryone(target); });

    // Only the read-only folder needs an unprivileged child, because root is not held back by
    // permission bits.
    const ChildLimits limits{.unprivileged = fault == WriteFault::ReadOnlyFolder, .fileSizeLimit = limit};
    if (limits.unprivileged)
        QSKIP_UNLESS_UNPRIVILEGED(dir);
    const QStringList arguments = batch ? QStringList{"convert", "--to", suffix, "--output-dir", "target", input}
                                        : QStringList{"convert", input, output};
    // Taken after the fault is arranged, so that the arrangement itself does not count as a
    // change. A leftover temporary would show up as an extra entry.
    const auto before = Snapshot(target);
    const ProcessRun run = RunProgram(QStringLiteral(CONVERTER_PATH), arguments, dir.path(), limits);
    QVERIFY2(run.finished, qPrintable(run.failure));

    QCOMPARE(Snapshot(target), before);
    QVERIFY(DevFullIntact());
    const QString prefix = QStringLiteral("corvane-convert: %1: ").arg(output);
    // One newline, and that at the very end, means exactly one line. A batch of a single input
    // therefore must not add a summary line.
    QVERIFY2(run.err.startsWith(prefix) && run.err.count(u'\n') == 1 && run.err.endsWith(u'\n'),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("cannot be written")) && run.err.contains(reason), qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);
}

// Six rows: three suffixes, each with an explicit output name and as a batch.
void ConverterWritesTest::readOnlyFolderWritableFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("batch");
    for (const bool batch : {false, true}) {
        for (const char *suffix : {"92i", "bmp", "png"})
            QTest::addRow("%s, %s", suffix, batch ? "batch" : "single") << suffix << batch;
    }
}

// A folder that takes no new files still lets a writable file in it be
// saved over: in place, since there is nowhere to put a temporary.
void ConverterWritesTest::readOnlyFolderWritableFile()
{
    QFETCH(QString, suffix);
    QFETCH(bool, batch);

    const UnprivilegedFolder dir(QStringLiteral(CONVERTER_PATH), {"--version"});
    QVERIFY(dir.isValid());
    QSKIP_UNLESS_UNPRIVILEGED(dir);
    const QDir work(dir.path());
    QVERIFY(work.mkdir(QStringLiteral("target")) && work.mkdir(QStringLiteral("open")));
    QVERIFY(OpenToEveryone(work.filePath(QStringLiteral("open"))));
    // Qt gives each class of user one hex digit, so 0x7777 is read, write and execute for
    // everyone.
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("open")), QFileDevice::Permissions(0x7777)));
    QVERIFY(CopyFixture(QStringLiteral("codec/16x2.92i"), work.filePath(QStringLiteral("pic.92i"))));
    const QString output = QStringLiteral("target/pic.") + suffix;
    // The old content is a larger picture than the new one. Were the file overwritten without
    // being cut to length, the old tail would remain and the comparison with the other folder
    // would fail.
    QVERIFY(CopyFixture(QStringLiteral("codec/239x103-random.92i"), work.filePath(output)));
    QVERIFY(QFile::setPermissions(work.filePath(output), QFileDevice::Permissions(0x6666)));
    // Read and enter, but no write, for everyone: entries can be neither added nor removed, while
    // a file already there can still be opened for writing. This comes after the fixture is copied
    // in, which itself needs a writable folder.
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("target")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::ExeOther));
    // Makes the folder writable again on every way out of the function, before dir is destroyed.
    const auto restore = qScopeGuard([&] { OpenToEveryone(work.filePath(QStringLiteral("target"))); });

    // Both runs differ only in the folder, so their outputs share the name pic plus suffix and can
    // be compared directly.
    const auto arguments = [&](const QString &folder) {
        return batch ? QStringList{"convert", "--to", suffix, "--output-dir", folder, "pic.92i"}
                     : QStringList{"convert", "pic.92i", folder + QStringLiteral("/pic.") + suffix};
    };
    const ChildLimits nobody{.unprivileged = true};
    const ProcessRun run = RunProgram(QStringLiteral(CONVERTER_PATH), arguments("target"), dir.path(), nobody);
    QVERIFY2(run.finished, qPrintable(run.failure));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);

    // Byte for byte what a folder that takes new files gets.
    const ProcessRun usual = RunProgram(QStringLiteral(CONVERTER_PATH), arguments("open"), dir.path(), nobody);
    QVERIFY2(usual.finished && usual.exitCode == 0, qPrintable(usual.failure + usual.err));
    QFile written(work.filePath(output));
    QFile expected(work.filePath(QStringLiteral("open/pic.") + suffix));
    QVERIFY(written.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected.readAll());
    // Hidden entries are listed too, so a temporary with a leading dot would be noticed.
    QCOMPARE(QDir(work.filePath(QStringLiteral("target"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("pic.") + suffix});
}

QTEST_GUILESS_MAIN(ConverterWritesTest)
#include "tst_converterwrites.moc"
