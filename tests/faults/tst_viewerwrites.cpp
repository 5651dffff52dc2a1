// Saves that cannot succeed, as .92I and as .bmp: the viewer names the file
// and the reason, the old file stays byte for byte and nothing is left
// beside it. A file-size limit and a read-only folder (which stops root
// only when it is not root) need a child process of the viewer.
#include "faultsupport.h"
#include "tifilesoracle.h"
#include "viewerreport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Each row puts one write fault on a folder, has the viewer save into it, and boils the outcome
// down to a ViewerReport. The report is taken from a window in this process or parsed from the
// JSON a child prints, so one VerifyViewer call judges both. The order is fixed: arrange the
// fault, take a snapshot, save, compare with the snapshot. The second test is the opposite case, a
// save that must succeed although its folder accepts no new file, and it reads the written picture
// back.
Q_DECLARE_METATYPE(WriteFault)

class ViewerWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void failedSaves_data();
    void failedSaves();
    void readOnlyFolderWritableFile_data();
    void readOnlyFolderWritableFile();
};

void ViewerWritesTest::failedSaves_data()
{
    QTest::addColumn<WriteFault>("fault");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("viaDialog");
    QTest::addColumn<QString>("source");    // a picture loaded first; empty: the blank canvas
    QTest::addColumn<qint64>("limit");      // bytes, for WriteFault::SizeLimit
    QTest::addColumn<QString>("reason");

    const QString accessDenied = SystemReason(EACCES);
    const QString noSpace = SystemReason(ENOSPC);
    const QString tooLarge = SystemReason(EFBIG);
    // Five faults for each suffix make ten rows; the three after the loop repeat some of them
    // through the dialog.
    for (const char *suffix : {".92I", ".bmp"}) {
        QTest::addRow("read-only folder, %s", suffix) << WriteFault::ReadOnlyFolder << suffix << false << ""
                                                      << qint64(0) << accessDenied;
        // This reason is spelled out, as it does not come from an errno value like the others.
        QTest::addRow("a directory, %s", suffix) << WriteFault::Directory << suffix << false << "" << qint64(0)
                                                 << "directory";
        QTest::addRow("/dev/full, %s", suffix) << WriteFault::DevFull << suffix << false << "" << qint64(0)
                                               << noSpace;
        // 3185 bytes of TI-92 picture or 74 KB of bitmap against 512.
        QTest::addRow("size limit, %s", suffix) << WriteFault::SizeLimit << suffix << false << "" << qint64(512)
                                                << tooLarge;
        // 99 and 150 bytes: small enough to sit in a write buffer.
        QTest::addRow("size limit, small picture, %s", suffix) << WriteFault::SizeLimit << suffix << false
                                                               << "codec/16x2.92i" << qint64(64) << tooLarge;
    }
    QTest::newRow("/dev/full, Save As dialog") << WriteFault::DevFull << ".92I" << true << "" << qint64(0) << noSpace;
    // The 16 x 2 bitmap takes 54 bytes of headers and two rows of 48, 150 in all, so a limit of 64
    // stops it.
    QTest::newRow("size limit, Save As dialog") << WriteFault::SizeLimit << ".bmp" << true << "codec/16x2.92i"
                                                << qint64(64) << tooLarge;
    QTest::newRow("read-only folder, Save As dialog") << WriteFault::ReadOnlyFolder << ".92I" << true << ""
                                                      << qint64(0) << accessDenied;
}

void ViewerWritesTest::failedSaves()
{
    QFETCH(WriteFault, fault);
    QFETCH(QString, suffix);
    QFETCH(bool, viaDialog);
    QFETCH(QString, source);
    QFETCH(qint64, limit);
    QFETCH(QString, reason);

    const UnprivilegedFolder dir(QStringLiteral(VIEWER_CHILD), {"probe"});
    QVERIFY(dir.isValid());
    // The target is a folder of its own inside dir, so the source picture beside it stays out of
    // the snapshot.
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(target));
    // For example target/full.92I for DevFull, and target/old.bmp for a bitmap under another
    // fault.
    const QString path = target + (fault == WriteFault::DevFull ? QStringLiteral("/full") : QStringLiteral("/old")) + suffix;
    QString sourcePath;
    if (!source.isEmpty()) {
        sourcePath = dir.filePath(QStringLiteral("source.92i"));
        QVERIFY(CopyFixture(source, sourcePath));
    }
    const QString arranged = ArrangeWriteFault(fault, target, path);
    QVERIFY2(arranged.isEmpty(), qPrintable(arranged));
    // Runs on early returns and skips too, and before dir is destroyed, since a folder left
    // read-only could keep its contents from being removed.
    const auto restore = qScopeGuard([&] { OpenToEveryone(target); });
    // Taken after the fault is arranged, as arranging changes the folder itself; the comparison
    // then sees only what the save did.
    const auto before = Snapshot(target);

    ViewerReport report;
    if (fault == WriteFault::ReadOnlyFolder || fault == WriteFault::SizeLimit) {
        const ChildLimits limits{.unprivileged = fault == WriteFault::ReadOnlyFolder, .fileSizeLimit = limit};
        // Only the read-only rows depend on giving up privileges, so the size limit rows still run
        // where that is impossible.
        if (limits.unprivileged)
            QSKIP_UNLESS_UNPRIVILEGED(dir);
        QStringList arguments{viaDialog ? "save-dialog" : "save", path};
        if (!sourcePath.isEmpty())
            arguments << sourcePath;
        const ProcessRun run = RunProgram(QStringLiteral(VIEWER_CHILD), arguments, dir.path(), limits);
        // A refused save still ends the child with 0, as the refusal is in its report; another
        // code means the child itself failed.
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.failure + run.err));
        QString error;
        report = ViewerReport::fromJson(run.out.toUtf8(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        TestWindow window;
        if (!sourcePath.isEmpty())
            RunQuietly([&] { window.form.loadPictureFile(sourcePath); });
        // Answers are used in the order the windows open: the file name first, if the dialog is
        // used, then OK on the message.
        QList<ModalScript::Action> actions{PressOk()};
        if (viaDialog)
            actions.prepend(ChooseFile(path));
        // Built after the source is loaded, so it covers the save alone.
        ModalScript script(actions);
        if (viaDialog)
            window.form.savePicture();
        else
            window.form.savePictureFile(path);
        // Taken inside this block, while the window and the script still exist.
        report = ViewerReport::of(window.form, script.seen());
    }

    QCOMPARE(Snapshot(target), before);
    QVERIFY(DevFullIntact());

    ViewerExpected expected;
    expected.reason = QStringList{QStringLiteral("cannot be written"), reason};
    // A failed save must leave the canvas as it was: the blank 239 x 103, or the 16 x 2 picture
    // loaded before.
    expected.canvas = source.isEmpty() ? QSize(239, 103) : QSize(16, 2);
    expected.picture = source.isEmpty() ? QImage() : PictureFixture(QStringLiteral("codec/16x2.pbm"));
    if (!source.isEmpty())
        expected.text1 = QStringLiteral("TI Variable : pic\nTI Folder : main\nRows :  2\nCols :  16\nSize :  11 bytes");
    // No figure stays behind after a failed save.
    expected.loadl = QStringLiteral("");
    VerifyViewer(report, path, expected);
}

// The suffix also decides how the saved file is read back.
void ViewerWritesTest::readOnlyFolderWritableFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("TI-92 picture") << ".92I";
    QTest::newRow("bitmap") << ".bmp";
}

// A writable file in a folder that takes no new files is saved over in
// place, as there is nowhere to put a temporary.
void ViewerWritesTest::readOnlyFolderWritableFile()
{
    QFETCH(QString, suffix);

    const UnprivilegedFolder dir(QStringLiteral(VIEWER_CHILD), {"probe"});
    QVERIFY(dir.isValid());
    // Root could create files in the folder regardless, and the test would then prove nothing.
    QSKIP_UNLESS_UNPRIVILEGED(dir);
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(target));
    const QString path = target + QStringLiteral("/old") + suffix;
    const QString source = dir.filePath(QStringLiteral("source.92i"));
    QVERIFY(CopyFixture(QStringLiteral("codec/16x2.92i"), source));
    // The old file holds a larger picture than the one saved over it, so writing in place also has
    // to shorten it. In the .bmp row its content is no bitmap, only something to overwrite.
    QVERIFY(CopyFixture(QStringLiteral("codec/239x103-random.92i"), path));
    // Qt's flags are hexadecimal digits, not octal: 0x6666 is read and write for owner, user,
    // group and others.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    // Readable and enterable but not writable, and set last, because the copy above had to create
    // a file here.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const auto restore = qScopeGuard([&] { OpenToEveryone(target); });

    const ProcessRun run = RunProgram(QStringLiteral(VIEWER_CHILD), {"save", path, source}, dir.path(),
                                      {.unprivileged = true});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.failure + run.err));
    QString error;
    const ViewerReport report = ViewerReport::fromJson(run.out.toUtf8(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(report.windows.isEmpty(), "a save that worked shows nothing");

    const QImage expected = PictureFixture(QStringLiteral("codec/16x2.pbm"));
    if (suffix == u".92I") {
        const TifilesPicture saved = ReadWithTifiles(path);
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        QVERIFY(saved.checksumOk);
        // The variable is named after the file saved to, not after the "pic" of the source.
        QCOMPARE(saved.varName, QStringLiteral("old"));
        // QImage's comparison also looks at the pixel format, hence the conversion.
        QCOMPARE(saved.picture.convertToFormat(QImage::Format_RGB32), expected);
    } else {
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
    }
    // Hidden entries are listed as well, so a leftover temporary whose name starts with a dot
    // would be noticed.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("old") + suffix});
}

QTEST_MAIN(ViewerWritesTest)
#include "tst_viewerwrites.moc"
