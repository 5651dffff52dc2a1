// The output guard's decisions, asked directly: an output that is an
// input of the run, or a file the run already made, is refused under
// every name it goes by (the same path, "..", a link to it or its folder,
// a hard link, a bind mount, another case where the folder ignores case,
// a file the shell opened as standard input or output); anything else is
// free. Each case is asked alone and among a crowd large enough that the
// guard lists folders instead of looking at each name: the answer must
// not change.
#include "corebridge.h"
#include "faultsupport.h"
#include "testfiles.h"
#include "io/outputguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The guard, asked as the tests name their files: paths, labels and
// refusals in QString, as the converter's report holds them.
class Guard
{
public:
    void protectInput(const QString &path) { m_guard.protectInput(CoreText(path)); }
    void protectOpenInput(int fd, const QString &label) { m_guard.protectOpenInput(fd, CoreText(label)); }
    std::optional<QString> refusal(const QString &path) { return text(m_guard.refusal(CoreText(path))); }
    std::optional<QString> refusalOfOpen(int fd, const QString &shown)
    {
        return text(m_guard.refusalOfOpen(fd, CoreText(shown)));
    }
    void staged(const QString &path, const QString &label) { m_guard.staged(CoreText(path), CoreText(label)); }
    void written(const QString &path, const QString &label) { m_guard.written(CoreText(path), CoreText(label)); }
    bool foundNothingAt(const QString &path) const { return m_guard.foundNothingAt(CoreText(path)); }
    void dropped(const QString &path) { m_guard.dropped(CoreText(path)); }

private:
    static std::optional<QString> text(const std::optional<std::string> &refusal)
    {
        return refusal ? std::optional<QString>(QtText(*refusal)) : std::nullopt;
    }

    OutputGuard m_guard;
};

// What a run did with an output before the one asked about.
enum class Fate { Written, Staged, Dropped };

struct Earlier
{
    QString path;
    QString label;
    Fate fate = Fate::Written;
};

// Enough inputs in one folder, and outputs asked of each, for the guard
// to read listings instead of looking at names one by one.
constexpr int CrowdInputs = 24;
constexpr int CrowdOutputs = 12;

bool placeCrowd(const QDir &work)
{
    for (int i = 0; i < CrowdInputs; ++i) {
        if (!WriteBytes(work.filePath(QStringLiteral("f%1.92i").arg(i)), "crowd"))
            return false;
    }
    return true;
}

void joinCrowd(Guard &guard)
{
    for (int i = 0; i < CrowdInputs; ++i)
        guard.protectInput(QStringLiteral("f%1.92i").arg(i));
}

// Outputs of the crowd in each folder a row asks about, made as a batch
// makes them; false when one was refused.
bool askCrowd(Guard &guard)
{
    for (const QString &folder : {QStringLiteral("."), QStringLiteral("out")}) {
        for (int i = 0; i < CrowdOutputs; ++i) {
            const QString output = folder + QStringLiteral("/g%1.png").arg(i);
            if (guard.refusal(output))
                return false;
            guard.staged(output, QStringLiteral("f%1.92i").arg(i));
            guard.written(output, QStringLiteral("f%1.92i").arg(i));
        }
    }
    return true;
}

void tell(Guard &guard, const QList<Earlier> &earlier)
{
    for (const Earlier &output : earlier) {
        QVERIFY2(!guard.refusal(output.path), qPrintable(output.path));
        guard.staged(output.path, output.label);
        if (output.fate == Fate::Written) {
            QVERIFY(WriteBytes(output.path, "made"));
            guard.written(output.path, output.label);
        } else if (output.fate == Fate::Dropped) {
            guard.dropped(output.path);
        }
    }
}

QString replacesInput(const QString &output, const QString &input)
{
    return QStringLiteral("Not written: %1 would replace the input %2.").arg(output, input);
}

QString alreadyMade(const QString &output, const QString &from)
{
    return QStringLiteral("Not written: %1 was already made from %2.").arg(output, from);
}

} // namespace

Q_DECLARE_METATYPE(Earlier)

class OutputGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void standardStreams_data();
    void standardStreams();
    void bindMount();
    void folderThatIgnoresCase_data();
    void folderThatIgnoresCase();
};

void OutputGuardTest::decision_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QList<Earlier>>("earlier");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("refusal");   // empty: free

    struct Row
    {
        const char *name;
        QStringList inputs;
        QList<Earlier> earlier;
        QString output;
        QString refusal;
    };
    const QString absolute = QStringLiteral("$WORK/a.92i");
    const QList<Earlier> madeP{{"out/p.png", "a.92i"}};
    const Row rows[] = {
        {"the input by its own name", {"a.92i"}, {}, "a.92i", replacesInput("a.92i", "a.92i")},
        {"the input through ./", {"a.92i"}, {}, "./a.92i", replacesInput("./a.92i", "a.92i")},
        {"the input through ..", {"a.92i"}, {}, "sub/../a.92i", replacesInput("sub/../a.92i", "a.92i")},
        {"the input by its absolute path", {"a.92i"}, {}, absolute, replacesInput(absolute, "a.92i")},
        {"the input through a link to it", {"a.92i"}, {}, "link.92i", replacesInput("link.92i", "a.92i")},
        {"the input through a link to its folder", {"a.92i"}, {}, "here/a.92i", replacesInput("here/a.92i", "a.92i")},
        {"the input by a hard link", {"a.92i"}, {}, "hard.92i", replacesInput("hard.92i", "a.92i")},
        {"an input named by a link, by the file's own name", {"link.92i"}, {}, "a.92i",
         replacesInput("a.92i", "link.92i")},
        {"an input that is a dangling link, where it leads", {"dangling.92i"}, {}, "out/new.png",
         replacesInput("out/new.png", "dangling.92i")},
        {"an old output name that is a link to an input", {"a.92i"}, {}, "outlink.png",
         replacesInput("outlink.png", "a.92i")},
        {"another input's neighbour", {"a.92i"}, {}, "b.92i", {}},
        {"an unrelated old file", {"a.92i"}, {}, "out/old.png", {}},
        {"a name nothing has", {"a.92i"}, {}, "out/new.png", {}},
        {"an output already made", {"a.92i"}, madeP, "out/p.png", alreadyMade("out/p.png", "a.92i")},
        {"an output already made, by another spelling", {"a.92i"}, madeP, "./out//p.png",
         alreadyMade("./out//p.png", "a.92i")},
        {"an output already made, through a link to its folder", {"a.92i"}, madeP, "here/out/p.png",
         alreadyMade("here/out/p.png", "a.92i")},
        {"an output already made, by a link to it", {"a.92i"}, madeP, "plink.png",
         alreadyMade("plink.png", "a.92i")},
        {"an output on its way", {"a.92i"}, {{"out/p.png", "a.92i", Fate::Staged}}, "out/p.png",
         alreadyMade("out/p.png", "a.92i")},
        {"an output that never got there", {"a.92i"}, {{"out/p.png", "a.92i", Fate::Dropped}}, "out/p.png", {}},
        {"an output staged through a link, by where the link leads", {"a.92i"},
         {{"plink.png", "b.92i", Fate::Staged}}, "out/p.png", alreadyMade("out/p.png", "b.92i")},
    };
    for (const bool crowd : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s%s", row.name, crowd ? ", among many" : "")
                << row.inputs << row.earlier << row.output << row.refusal;
        }
    }
}

void OutputGuardTest::decision()
{
    QFETCH(QStringList, inputs);
    QFETCH(QList<Earlier>, earlier);
    QFETCH(QString, output);
    QFETCH(QString, refusal);
    const bool crowd = QString::fromLatin1(QTest::currentDataTag()).endsWith(u", among many");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    const InFolder in(work.path());
    QVERIFY(in.ok());
    QVERIFY(WriteBytes("a.92i", "input a") && WriteBytes("b.92i", "input b"));
    QVERIFY(work.mkdir("sub") && work.mkdir("out") && WriteBytes("out/old.png", "old"));
    QVERIFY(::link("a.92i", "hard.92i") == 0);
    QVERIFY(QFile::link("a.92i", "link.92i") && QFile::link(".", "here"));
    QVERIFY(QFile::link("out/new.png", "dangling.92i") && QFile::link("a.92i", "outlink.png"));
    QVERIFY(QFile::link("out/p.png", "plink.png"));
    QVERIFY(!crowd || placeCrowd(work));
    output.replace(QStringLiteral("$WORK"), work.path());
    refusal.replace(QStringLiteral("$WORK"), work.path());

    Guard guard;
    if (crowd)
        joinCrowd(guard);
    for (const QString &input : inputs)
        guard.protectInput(input);
    QVERIFY(!crowd || askCrowd(guard));
    tell(guard, earlier);

    QCOMPARE(guard.refusal(output).value_or(QString()), refusal);
    // What the writer of a free output then takes on trust instead of
    // looking again.
    struct stat st{};
    const bool nothing = ::lstat(QFile::encodeName(output).constData(), &st) != 0 && errno == ENOENT;
    if (refusal.isEmpty())
        QCOMPARE(guard.foundNothingAt(output), nothing);
}

void OutputGuardTest::standardStreams_data()
{
    QTest::addColumn<QString>("stdinOn");    // empty: a pipe
    QTest::addColumn<int>("stdoutFlags");    // how the shell opened it; -1: a pipe
    QTest::addColumn<QString>("stdoutOn");
    QTest::addColumn<QString>("output");     // a file output besides, or empty
    QTest::addColumn<QString>("refusal");

    const int rw = O_RDWR;
    const int append = O_WRONLY | O_APPEND | O_CREAT;
    const int truncate = O_WRONLY | O_CREAT;   // > without O_TRUNC: the guard is asked first
    const QString stdinInput = QStringLiteral("on standard input");
    QTest::newRow("1<> the input") << "" << rw << "a.92i" << "" << replacesInput("standard output", "a.92i");
    QTest::newRow(">> the input") << "" << append << "a.92i" << "" << replacesInput("standard output", "a.92i");
    QTest::newRow(">> the input by a hard link") << "" << append << "hard.92i" << ""
                                                 << replacesInput("standard output", "a.92i");
    QTest::newRow("> another file") << "" << truncate << "other.pbm" << "" << "";
    QTest::newRow("a pipe") << "" << -1 << "" << "" << "";
    QTest::newRow("< a file, the output that file") << "a.92i" << -1 << "" << "a.92i"
                                                    << replacesInput("a.92i", stdinInput);
    QTest::newRow("< a file, the output a link to it") << "a.92i" << -1 << "" << "link.92i"
                                                       << replacesInput("link.92i", stdinInput);
    QTest::newRow("< a file, >> the same file") << "a.92i" << append << "a.92i" << ""
                                                << replacesInput("standard output", stdinInput);
    QTest::newRow("< a file, another output") << "a.92i" << -1 << "" << "b.92i" << "";
    QTest::newRow("< a pipe, an output") << "" << -1 << "" << "b.92i" << "";
}

// The shell opens standard input and output before the run starts; the
// guard knows them by the file they are, given as descriptors.
void OutputGuardTest::standardStreams()
{
    QFETCH(QString, stdinOn);
    QFETCH(int, stdoutFlags);
    QFETCH(QString, stdoutOn);
    QFETCH(QString, output);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InFolder in(dir.path());
    QVERIFY(in.ok());
    QVERIFY(WriteBytes("a.92i", "input a") && WriteBytes("b.92i", "input b"));
    QVERIFY(::link("a.92i", "hard.92i") == 0 && QFile::link("a.92i", "link.92i"));

    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const int stdinFd = stdinOn.isEmpty() ? pipeEnds[0] : ::open(QFile::encodeName(stdinOn).constData(), O_RDONLY);
    const int stdoutFd = stdoutFlags < 0 ? pipeEnds[1]
                                         : ::open(QFile::encodeName(stdoutOn).constData(), stdoutFlags, 0644);
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : {pipeEnds[0], pipeEnds[1], stdinFd, stdoutFd})
            ::close(fd);
    });
    QVERIFY(stdinFd >= 0 && stdoutFd >= 0);

    Guard guard;
    if (stdinOn.isEmpty())
        guard.protectInput("a.92i");
    guard.protectOpenInput(stdinFd, QStringLiteral("on standard input"));
    const std::optional<QString> told = output.isEmpty() ? guard.refusalOfOpen(stdoutFd, QStringLiteral("standard output"))
                                                         : guard.refusal(output);
    QCOMPARE(told.value_or(QString()), refusal);
}

// A bind mount shows one folder at two paths with no link between them:
// only what the files are tells them apart.
void OutputGuardTest::bindMount()
{
    if (::geteuid() != 0)
        QSKIP("only root can bind a folder elsewhere");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir work(dir.path());
    QVERIFY(work.mkdir("real") && work.mkdir("bound") && work.mkdir("real/out"));
    QVERIFY(WriteBytes(work.filePath("real/a.92i"), "input a"));
    const QByteArray real = QFile::encodeName(work.filePath("real"));
    const QByteArray bound = QFile::encodeName(work.filePath("bound"));
    if (::mount(real.constData(), bound.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP(qPrintable(QStringLiteral("no bind mount here: ") + SystemReason(errno)));
    const auto unmount = qScopeGuard([&] { ::umount2(bound.constData(), MNT_DETACH); });
    const InFolder in(work.path());
    QVERIFY(in.ok());

    Guard guard;
    guard.protectInput("real/a.92i");
    QCOMPARE(guard.refusal("bound/a.92i").value_or(QString()), replacesInput("bound/a.92i", "real/a.92i"));
    tell(guard, {{"real/out/p.png", "real/a.92i"}});
    QCOMPARE(guard.refusal("bound/out/p.png").value_or(QString()), alreadyMade("bound/out/p.png", "real/a.92i"));
    QCOMPARE(guard.refusal("bound/out/q.png").value_or(QString()), QString());
}

void OutputGuardTest::folderThatIgnoresCase_data()
{
    QTest::addColumn<bool>("onStick");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<Earlier>>("earlier");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("refusal");

    for (const bool stick : {true, false}) {
        const char *where = stick ? "exFAT" : "a folder of exact names";
        const auto refusedThere = [stick](const QString &text) { return stick ? text : QString(); };
        QTest::addRow("the input in another case, %s", where)
            << stick << "Photo.png" << QList<Earlier>() << "PHOTO.png"
            << refusedThere(replacesInput("PHOTO.png", "Photo.png"));
        QTest::addRow("an output made in another case, %s", where)
            << stick << "Photo.png" << QList<Earlier>{{"D/Pic.png", "pics.92g: Pic"}} << "D/pic.png"
            << refusedThere(alreadyMade("D/pic.png", "pics.92g: Pic"));
        QTest::addRow("an output on its way, in another case, %s", where)
            << stick << "Photo.png" << QList<Earlier>{{"D/Pic.png", "pics.92g: Pic", Fate::Staged}} << "D/PIC.png"
            << refusedThere(alreadyMade("D/PIC.png", "pics.92g: Pic"));
        // exFAT folds the case of more than A to Z.
        QTest::addRow("the input in another case, beyond ASCII, %s", where)
            << stick << "\u00C9t\u00E9.png" << QList<Earlier>() << "\u00C9T\u00C9.png"
            << refusedThere(replacesInput("\u00C9T\u00C9.png", "\u00C9t\u00E9.png"));
        QTest::addRow("another name, %s", where) << stick << "Photo.png" << QList<Earlier>() << "Photos.png" << "";
    }
}

// exFAT through FUSE, as a USB stick is mounted: two spellings of one file
// do not even share an inode number there, so names are compared without
// case where the folder itself says it ignores it.
void OutputGuardTest::folderThatIgnoresCase()
{
    QFETCH(bool, onStick);
    QFETCH(QString, input);
    QFETCH(QList<Earlier>, earlier);
    QFETCH(QString, output);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<ExfatMount> stick;
    QString folder = dir.path();
    if (onStick) {
        stick.emplace(dir.path(), ExfatLayout{.megabytes = 4});
        if (!stick->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no exFAT stick: ") + stick->unavailable()));
        folder = stick->path();
    }
    const InFolder in(folder);
    QVERIFY(in.ok());
    QVERIFY(WriteBytes(input, "input") && QDir().mkdir("D"));

    Guard guard;
    guard.protectInput(input);
    tell(guard, earlier);
    QCOMPARE(guard.refusal(output).value_or(QString()), refusal);
}

QTEST_GUILESS_MAIN(OutputGuardTest)
#include "tst_outputguard.moc"
