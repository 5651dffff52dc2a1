// The converter's batches of outputs, on the test's own folder (unnamed
// temporaries where the system has them) and on exFAT through FUSE (named
// ones): nothing under an output's name before commit, every output whole
// after it, a failure for the output it concerns alone, nothing left of a
// batch that is never committed, and never more held at once than the
// process may open or register.
#include "corebridge.h"
#include "faultsupport.h"
#include "testfiles.h"
#include "io/outputbatch.h"
#include "io/writesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A batch staged as the tests name their files and contents.
CodecStatus stage(OutputBatch &batch, const QString &path, const QByteArray &bytes)
{
    return batch.stage(CoreText(path), CoreBytes(bytes));
}

QByteArray contentOf(int i)
{
    return QByteArray("output ") + QByteArray::number(i) + QByteArray(i % 5000, char('a' + i % 26));
}



// The folder to work in: the test's own, or an exFAT stick mounted in it.
class Place
{
public:
    explicit Place(bool exfat)
    {
        if (!m_dir.isValid()) {
            m_unavailable = QStringLiteral("no temporary folder");
            return;
        }
        m_path = m_dir.path();
        if (exfat) {
            m_stick.emplace(m_dir.path());
            m_unavailable = m_stick->unavailable();
            m_path = m_stick->path();
        }
        m_path += QStringLiteral("/out");
        if (m_unavailable.isEmpty() && !QDir().mkpath(m_path))
            m_unavailable = QStringLiteral("cannot make the output folder");
    }

    QString unavailable() const { return m_unavailable; }
    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + u'/' + name; }

private:
    QTemporaryDir m_dir;
    std::optional<ExfatMount> m_stick;
    QString m_path;
    QString m_unavailable;
};

// The soft limit on open files, lowered for one test and put back.
class OpenFilesLimit
{
public:
    explicit OpenFilesLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        struct rlimit lowered = m_old;
        lowered.rlim_cur = soft;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFilesLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    bool set() const { return m_set; }

private:
    struct rlimit m_old{};
    bool m_set = false;
};

} // namespace

class OutputBatchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { GuardWrites(); }

    void wholeAfterCommit_data();
    void wholeAfterCommit();
    void failureConcernsOneOutput_data() { wholeAfterCommit_data(); }
    void failureConcernsOneOutput();
    void nothingLeftUncommitted_data() { wholeAfterCommit_data(); }
    void nothingLeftUncommitted();
    void boundedByOpenFiles();
    void boundedByRegisteredNames();
    void devicesInPlace();
};

void OutputBatchTest::wholeAfterCommit_data()
{
    QTest::addColumn<bool>("exfat");
    QTest::newRow("the test's folder") << false;
    QTest::newRow("exFAT") << true;
}

void OutputBatchTest::wholeAfterCommit()
{
    QFETCH(bool, exfat);
    const Place place(exfat);
    if (!place.unavailable().isEmpty())
        QSKIP(qPrintable(place.unavailable()));
    // Some outputs replace files that are there, read-only to others.
    for (int i = 0; i < 150; i += 10) {
        QVERIFY(WriteBytes(place.file(QStringLiteral("p%1.bmp").arg(i)), "old"));
        QVERIFY(QFile::setPermissions(place.file(QStringLiteral("p%1.bmp").arg(i)),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }

    OutputBatch batch;
    for (int i = 0; i < 150; ++i)
        QVERIFY(stage(batch, place.file(QStringLiteral("p%1.bmp").arg(i)), contentOf(i)).ok());
    for (int i = 0; i < 150; ++i) {
        const QString path = place.file(QStringLiteral("p%1.bmp").arg(i));
        if (i % 10 == 0)
            QCOMPARE(ReadBytes(path), QByteArray("old"));
        else
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }

    const std::vector<OutputBatch::Outcome> outcomes = batch.commit();
    QVERIFY(batch.isEmpty());
    QCOMPARE(outcomes.size(), std::size_t(150));
    for (int i = 0; i < 150; ++i) {
        const QString path = place.file(QStringLiteral("p%1.bmp").arg(i));
        QCOMPARE(QtText(outcomes.at(std::size_t(i)).path), path);
        QVERIFY2(outcomes.at(std::size_t(i)).status.ok(), outcomes.at(std::size_t(i)).status.detail.c_str());
        QCOMPARE(ReadBytes(path), contentOf(i));
        // exFAT keeps no permissions to keep.
        if (i % 10 == 0 && !exfat)
            QCOMPARE(QFile::permissions(path) & 0x0FFF, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    }
    QCOMPARE(EntriesOf(place.path()).size(), 150);
}

// A folder where a file should go, a folder that is not there, and a
// name that becomes a folder between staging and commit: each fails
// alone, and the outputs around them are made.
void OutputBatchTest::failureConcernsOneOutput()
{
    QFETCH(bool, exfat);
    const Place place(exfat);
    if (!place.unavailable().isEmpty())
        QSKIP(qPrintable(place.unavailable()));
    QVERIFY(QDir(place.path()).mkdir(QStringLiteral("a folder.bmp")));

    OutputBatch batch;
    QVERIFY(stage(batch, place.file(QStringLiteral("first.bmp")), "first").ok());
    const CodecStatus onFolder = stage(batch, place.file(QStringLiteral("a folder.bmp")), "x");
    QCOMPARE(onFolder.error, CodecError::CannotWrite);
    QCOMPARE(QtText(onFolder.detail), SystemReason(EISDIR));
    const CodecStatus inMissing = stage(batch, place.file(QStringLiteral("missing/x.bmp")), "x");
    QCOMPARE(inMissing.error, CodecError::CannotWrite);
    QCOMPARE(QtText(inMissing.detail), SystemReason(ENOENT));
    QVERIFY(stage(batch, place.file(QStringLiteral("late folder.bmp")), "late").ok());
    QVERIFY(stage(batch, place.file(QStringLiteral("last.bmp")), "last").ok());
    QVERIFY(QDir(place.path()).mkdir(QStringLiteral("late folder.bmp")));

    const std::vector<OutputBatch::Outcome> outcomes = batch.commit();
    QCOMPARE(outcomes.size(), std::size_t(3));
    QVERIFY(outcomes.at(0).status.ok());
    QCOMPARE(QtText(outcomes.at(1).path), place.file(QStringLiteral("late folder.bmp")));
    QCOMPARE(outcomes.at(1).status.error, CodecError::CannotWrite);
    QVERIFY(outcomes.at(2).status.ok());
    QCOMPARE(ReadBytes(place.file(QStringLiteral("first.bmp"))), QByteArray("first"));
    QCOMPARE(ReadBytes(place.file(QStringLiteral("last.bmp"))), QByteArray("last"));
    QVERIFY(QFileInfo(place.file(QStringLiteral("late folder.bmp"))).isDir());
    QCOMPARE(EntriesOf(place.path()),
             (QStringList{"a folder.bmp", "first.bmp", "last.bmp", "late folder.bmp"}));
}

void OutputBatchTest::nothingLeftUncommitted()
{
    QFETCH(bool, exfat);
    const Place place(exfat);
    if (!place.unavailable().isEmpty())
        QSKIP(qPrintable(place.unavailable()));
    QVERIFY(WriteBytes(place.file(QStringLiteral("kept.92i")), "kept"));
    {
        OutputBatch batch;
        for (int i = 0; i < 50; ++i)
            QVERIFY(stage(batch, place.file(QStringLiteral("p%1.92i").arg(i)), contentOf(i)).ok());
        QVERIFY(stage(batch, place.file(QStringLiteral("kept.92i")), "replaced").ok());
    }
    QCOMPARE(EntriesOf(place.path()), QStringList{"kept.92i"});
    QCOMPARE(ReadBytes(place.file(QStringLiteral("kept.92i"))), QByteArray("kept"));
}

// An unnamed temporary is an open file: a batch takes no more of them
// than the limit on open files leaves room for.
void OutputBatchTest::boundedByOpenFiles()
{
    const Place place(false);
    QVERIFY(place.unavailable().isEmpty());
    const OpenFilesLimit limit(100);
    QVERIFY(limit.set());
    OutputBatch batch;
    int staged = 0;
    while (!batch.full() && staged < 1000) {
        QVERIFY(stage(batch, place.file(QStringLiteral("p%1").arg(staged)), contentOf(staged)).ok());
        ++staged;
    }
    QCOMPARE(staged, 100 - 64);
    const std::vector<OutputBatch::Outcome> outcomes = batch.commit();
    QCOMPARE(outcomes.size(), std::size_t(staged));
    QVERIFY(!batch.full());
    QCOMPARE(EntriesOf(place.path()).size(), staged);
}

// A named temporary holds one of the names an interrupt removes (256 in
// all): a batch takes no more than 192 of them.
void OutputBatchTest::boundedByRegisteredNames()
{
    const Place place(true);
    if (!place.unavailable().isEmpty())
        QSKIP(qPrintable(place.unavailable()));
    OutputBatch batch;
    int staged = 0;
    while (!batch.full() && staged < 1000) {
        QVERIFY(stage(batch, place.file(QStringLiteral("p%1").arg(staged)), "x").ok());
        ++staged;
    }
    QCOMPARE(staged, 192);
    // Each hidden under its own name until the commit.
    const QStringList hidden = EntriesOf(place.path());
    QCOMPARE(hidden.size(), 192);
    QVERIFY(std::all_of(hidden.cbegin(), hidden.cend(), [](const QString &name) { return name.startsWith(u'.'); }));
    QCOMPARE(batch.commit().size(), std::size_t(192));
    QCOMPARE(EntriesOf(place.path()).size(), 192);
}

void OutputBatchTest::devicesInPlace()
{
    OutputBatch batch;
    QVERIFY(stage(batch, QStringLiteral("/dev/null"), "nothing").ok());
    const CodecStatus full = stage(batch, QStringLiteral("/dev/full"), "nothing");
    QCOMPARE(QtText(full.detail), SystemReason(ENOSPC));
    const std::vector<OutputBatch::Outcome> outcomes = batch.commit();
    QCOMPARE(outcomes.size(), std::size_t(1));
    QVERIFY(outcomes.at(0).status.ok());
    struct stat st{};
    QVERIFY(::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
    QVERIFY(DevFullIntact());
}

QTEST_GUILESS_MAIN(OutputBatchTest)
#include "tst_outputbatch.moc"
