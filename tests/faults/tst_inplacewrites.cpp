// A file in a folder that takes no new files is written over in place,
// there being nowhere to put a temporary. When the new content does not
// fit (the disk is full, or the file-size limit is lower), the save fails
// before the first old byte is touched: the old file stays byte for byte,
// on exFAT through FUSE (which reserves no space ahead) as on the test's
// own folder, for the converter and the viewer alike.
#include "faultsupport.h"
#include "viewerreport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum class Saver { Convert, ConvertBatch, Viewer };
enum class Fault { FullStick, LimitOnStick, LimitHere };

// Small enough for the old file (99 bytes) to be written, far below any
// of the new ones (3 KB and more).
constexpr qint64 SizeLimit = 1024;

// Whether the file system at folder reserves space ahead (fallocate).
bool reserves(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/reserved"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool reserved = ::fallocate(fd, 0, 0, 4096) == 0;
    ::close(fd);
    ::unlink(path.constData());
    return reserved;
}

} // namespace

Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Fault)

class InPlaceWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void newContentDoesNotFit_data();
    void newContentDoesNotFit();
};

void InPlaceWritesTest::newContentDoesNotFit_data()
{
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("suffix");

    const std::pair<Fault, const char *> faults[] = {
        {Fault::FullStick, "full exFAT"},
        {Fault::LimitOnStick, "size limit, exFAT"},
        {Fault::LimitHere, "size limit, the test's folder"},
    };
    for (const auto &[fault, where] : faults) {
        for (const char *suffix : {"92i", "bmp", "png"})
            QTest::addRow("convert, %s, %s", suffix, where) << Saver::Convert << fault << suffix;
        QTest::addRow("convert --output-dir, png, %s", where) << Saver::ConvertBatch << fault << "png";
        for (const char *suffix : {".92I", ".bmp"})
            QTest::addRow("viewer's Save, %s, %s", suffix, where) << Saver::Viewer << fault << suffix;
    }
}

void InPlaceWritesTest::newContentDoesNotFit()
{
    QFETCH(Saver, saver);
    QFETCH(Fault, fault);
    QFETCH(QString, suffix);

    const bool viewer = saver == Saver::Viewer;
    const UnprivilegedFolder dir(QString::fromUtf8(viewer ? VIEWER_CHILD : CONVERTER_PATH),
                                 {viewer ? "probe" : "--version"});
    QVERIFY(dir.isValid());
    QSKIP_UNLESS_UNPRIVILEGED(dir);
    const bool onStick = fault != Fault::LimitHere;
    std::optional<ExfatMount> stick;
    QString closed = dir.filePath(QStringLiteral("closed"));
    if (onStick) {
        // Clusters of 512 bytes: the old file's one holds none of the new content.
        stick.emplace(dir.path(), ExfatLayout{.megabytes = 4, .clusterBytes = 512, .closedFolders = true});
        if (!stick->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT stick: ") + stick->unavailable()));
        closed = stick->path() + QStringLiteral("/closed");
    }
    QVERIFY(QDir().mkdir(closed));
    const QString name = QStringLiteral("old") + (viewer ? QString() : QStringLiteral(".")) + suffix;
    const QString old = closed + u'/' + name;
    QVERIFY(CopyFixture(QStringLiteral("codec/16x2.92i"), old));
    const QString input = dir.filePath(QStringLiteral("old.92i"));
    QVERIFY(CopyFixture(QStringLiteral("codec/239x103-random.92i"), input));
    if (onStick) {
        // A stick in use has been asked to reserve space before, and FUSE
        // remembers that it cannot: later asks fail at once, before any
        // limit is looked at.
        QVERIFY2(!reserves(stick->path()), "exFAT through FUSE reserves space ahead here");
        // The stick's own rights: folders root's alone, files anyone's.
        if (fault == Fault::FullStick)
            QVERIFY2(FillFileSystem(stick->path()), "the stick could not be filled");
    } else {
        QVERIFY(QFile::setPermissions(old, QFileDevice::Permissions(0x6666)));
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }
    const auto restore = qScopeGuard([&] {
        if (!onStick)
            OpenToEveryone(closed);
    });
    const auto before = Snapshot(closed);

    const ChildLimits limits{.unprivileged = true, .fileSizeLimit = fault == Fault::FullStick ? 0 : SizeLimit};
    const QString reason = SystemReason(fault == Fault::FullStick ? ENOSPC : EFBIG);
    if (viewer) {
        const ProcessRun run = RunProgram(QStringLiteral(VIEWER_CHILD), {"save", old}, dir.path(), limits);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.failure + run.err));
        QString error;
        const ViewerReport report = ViewerReport::fromJson(run.out.toUtf8(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ViewerExpected expected;
        expected.reason = QStringList{QStringLiteral("cannot be written"), reason};
        expected.canvas = QSize(239, 103);
        expected.loadl = QStringLiteral("");
        VerifyViewer(report, old, expected);
    } else {
        const QStringList arguments = saver == Saver::ConvertBatch
            ? QStringList{"convert", "--to", suffix, "--output-dir", closed, input}
            : QStringList{"convert", input, old};
        const ProcessRun run = RunProgram(QStringLiteral(CONVERTER_PATH), arguments, dir.path(), limits);
        QVERIFY2(run.finished, qPrintable(run.failure));
        QCOMPARE(run.err, QStringLiteral("corvane-convert: %1: The file cannot be written (%2).\n").arg(old, reason));
        QCOMPARE(run.exitCode, 1);
    }
    // The old file as it was, and nothing beside it.
    QCOMPARE(Snapshot(closed), before);
}

QTEST_MAIN(InPlaceWritesTest)
#include "tst_inplacewrites.moc"
