// Links another user planted in a sticky folder anyone may write to (as
// /tmp): no output goes through one, nor makes a file where a dangling one
// leads. Every writer refuses, naming the link, and the files it leads to
// stay as they were. The rule is the kernel's own for such links, so the
// user's own links there and those of the folder's owner are followed.
//
// Making a link that another user owns takes root; elsewhere the test
// skips, saying so.
#include "commandtest.h"
#include "faultsupport.h"
#include "viewerreport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#ifdef SIMCALC_PATH
#include "linktestsupport.h"
#endif

namespace {

const QString Converter = QStringLiteral(CONVERTER_PATH);

enum class Writer { Convert, ConvertBatch, Thumbnail, Receive, ViewerSave, ViewerSaveDialog };
// Where the planted link leads: a file of the user's, a name in the
// user's folder that is not there yet, or that folder itself.
enum class Planted { ToAFile, Dangling, ToAFolder };
// Whose the link is, and the folder it is in.
enum class Owner { AnotherUser, TheUser, TheFolderOwner };

// The output a writer makes, in the shared folder; the first name in it
// is the planted link.
QString outputOf(Writer writer, Planted planted)
{
    const QString folder = planted == Planted::ToAFolder ? QStringLiteral("shared/dir/") : QStringLiteral("shared/");
    switch (writer) {
    case Writer::ConvertBatch:
        return folder + QStringLiteral("in.png");
    case Writer::Receive:
        return folder + QStringLiteral("in.89i");
    case Writer::ViewerSave:
    case Writer::ViewerSaveDialog:
        return folder + QStringLiteral("out.bmp");
    default:
        return folder + QStringLiteral("out.png");
    }
}

QStringList argumentsOf(Writer writer, const QString &output)
{
    const QString folder = output.section(u'/', 0, -2);
    switch (writer) {
    case Writer::Convert:
        return {"convert", "in.92i", output};
    case Writer::ConvertBatch:
        return {"convert", "--to", "png", "--output-dir", folder, "in.92i"};
    case Writer::Thumbnail:
        return {"thumbnail", "-s", "128", "in.92i", output};
    case Writer::Receive:
        return {"receive", "--cable", "virtual", "--output-dir", folder, "in"};
    default:
        return {};
    }
}

// What the program said, less the summary of suppressed leaks that a
// sanitizer's build adds at its end (libticalcs' known one, on receive).
QString saidBy(const ProcessRun &run)
{
    const qsizetype note = run.err.indexOf(QStringLiteral("\n-----------------------------------------------------\nSuppressions used:"));
    return note < 0 ? run.err : run.err.left(note + 1);
}

// The viewer's Save in this process, on the picture of in.92i.
ViewerReport saveInViewer(Writer writer, const QString &work, const QString &path)
{
    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(work + QStringLiteral("/in.92i")); });
    QList<ModalScript::Action> actions{PressOk()};
    if (writer == Writer::ViewerSaveDialog)
        actions.prepend(ChooseFile(path));
    ModalScript script(actions);
    if (writer == Writer::ViewerSaveDialog)
        window.form.savePicture();
    else
        window.form.savePictureFile(path);
    return ViewerReport::of(window.form, script.seen());
}

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(Owner)

class ForeignLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void plantedLink_data();
    void plantedLink();
};

void ForeignLinksTest::plantedLink_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<Owner>("owner");

    const std::pair<Writer, const char *> writers[] = {
        {Writer::Convert, "convert"},
        {Writer::ConvertBatch, "convert --output-dir"},
        {Writer::Thumbnail, "thumbnail"},
        {Writer::Receive, "receive --output-dir"},
        {Writer::ViewerSave, "viewer's Save"},
        {Writer::ViewerSaveDialog, "viewer's Save As dialog"},
    };
    for (const auto &[writer, name] : writers) {
        QTest::addRow("%s, another user's link to a file", name) << writer << Planted::ToAFile << Owner::AnotherUser;
        QTest::addRow("%s, another user's dangling link", name) << writer << Planted::Dangling << Owner::AnotherUser;
    }
    QTest::newRow("convert, another user's link to a folder")
        << Writer::Convert << Planted::ToAFolder << Owner::AnotherUser;
    QTest::newRow("viewer's Save, another user's link to a folder")
        << Writer::ViewerSave << Planted::ToAFolder << Owner::AnotherUser;
    QTest::newRow("convert, the user's own link") << Writer::Convert << Planted::ToAFile << Owner::TheUser;
    QTest::newRow("convert, the folder owner's link") << Writer::Convert << Planted::ToAFile << Owner::TheFolderOwner;
    QTest::newRow("convert, the folder owner's dangling link")
        << Writer::Convert << Planted::Dangling << Owner::TheFolderOwner;
}

void ForeignLinksTest::plantedLink()
{
    QFETCH(Writer, writer);
    QFETCH(Planted, planted);
    QFETCH(Owner, owner);

    if (::geteuid() != 0)
        QSKIP("only root can make a link that another user owns");
#ifndef SIMCALC_PATH
    if (writer == Writer::Receive)
        QSKIP("built without the link to a calculator");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    QVERIFY(CopyFixture(QStringLiteral("codec/16x2.92i"), work.filePath("in.92i")));
    // The user's own folder, and a file in it no picture should replace.
    QVERIFY(work.mkdir("mine"));
    const QString thesis = work.filePath("mine/thesis.tex");
    QVERIFY(WriteBytes(thesis, "\\documentclass{article} the work of a year"));
    // The shared folder, as /tmp is: sticky, anyone may make files there.
    QVERIFY(work.mkdir("shared"));
    const QByteArray shared = QFile::encodeName(work.filePath("shared"));
    QVERIFY(::chmod(shared.constData(), 01777) == 0);
    if (owner == Owner::TheFolderOwner)
        QVERIFY(::chown(shared.constData(), NobodyUid, NobodyUid) == 0);

    const QString output = outputOf(writer, planted);
    const QString linkName = planted == Planted::ToAFolder ? QStringLiteral("shared/dir") : output;
    const QString leadsTo = planted == Planted::ToAFile   ? thesis
                            : planted == Planted::Dangling ? work.filePath("mine/made.png")
                                                           : work.filePath("mine");
    QVERIFY(QFile::link(leadsTo, work.filePath(linkName)));
    if (owner != Owner::TheUser) {
        const QByteArray link = QFile::encodeName(work.filePath(linkName));
        if (::lchown(link.constData(), NobodyUid, NobodyUid) != 0)
            QSKIP(qPrintable(QStringLiteral("a link cannot be given to uid %1 here").arg(NobodyUid)));
    }
#ifdef SIMCALC_PATH
    std::optional<SimulatedCalculator> calculator;
    if (writer == Writer::Receive) {
        // The picture goes to the calculator first, to come back.
        QCOMPARE(RunProgram(Converter, {"convert", "in.92i", "in.89i"}, work.path()).exitCode, 0);
        calculator.emplace(QStringLiteral("ti89"), QStringList(), QString());
        const ProcessRun sent = RunProgram(Converter, {"send", "--cable", "virtual", "in.89i"}, work.path());
        QVERIFY2(sent.exitCode == 0, qPrintable(sent.err));
    }
#endif
    const auto mine = Snapshot(work.filePath("mine"));
    const auto sharedBefore = Snapshot(work.filePath("shared"));

    const bool viewer = writer == Writer::ViewerSave || writer == Writer::ViewerSaveDialog;
    const bool refused = owner == Owner::AnotherUser;
    const auto told = [](const QString &link) {
        return QStringLiteral("%1 is another user's link in a folder anyone may write to").arg(link);
    };
    if (viewer) {
        const QString path = work.filePath(output);
        const ViewerReport report = saveInViewer(writer, work.path(), path);
        ViewerExpected expected;
        if (refused)
            expected.reason = QStringList{QStringLiteral("cannot be written"), told(work.filePath(linkName))};
        expected.canvas = QSize(16, 2);
        expected.picture = PictureFixture(QStringLiteral("codec/16x2.pbm"));
        expected.text1 = QStringLiteral("TI Variable : pic\nTI Folder : main\nRows :  2\nCols :  16\nSize :  11 bytes");
        VerifyViewer(report, path, expected);
    } else {
        const ProcessRun run = RunProgram(Converter, argumentsOf(writer, output), work.path());
        QVERIFY2(run.finished, qPrintable(run.failure));
        if (refused) {
            QCOMPARE(saidBy(run), QStringLiteral("corvane-convert: %1: The file cannot be written (%2).\n").arg(output, told(linkName)));
            QCOMPARE(run.exitCode, 1);
        } else {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
    }

    if (refused) {
        // The user's files as they were, the link as it was planted, nothing made.
        QCOMPARE(Snapshot(work.filePath("mine")), mine);
        QCOMPARE(Snapshot(work.filePath("shared")), sharedBefore);
    } else {
        // Followed: the picture is where the link leads, the link still there.
        const QString made = planted == Planted::ToAFile ? thesis : leadsTo;
        QVERIFY(ReadBytes(made).startsWith("\x89PNG"));
        QCOMPARE(QFileInfo(work.filePath(linkName)).symLinkTarget(), leadsTo);
    }
}

QTEST_MAIN(ForeignLinksTest)
#include "tst_foreignlinks.moc"
