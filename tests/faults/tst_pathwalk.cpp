// Where the writers find that a path leads: the same file the kernel
// finds (realpath(3) is the judge where the whole path exists), the name a
// dangling link would create, too many links, and another user's link in
// a sticky shared folder refused by the name it was met under, wherever
// on the way it stands.
#include "faultsupport.h"
#include "io/pathwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr uid_t AnotherUid = 65534;

bool symlinked(const char *to, const char *name)
{
    return ::symlink(to, name) == 0;
}

// A tree of real folders and links of every kind:
//   a/b/file, a/b/up -> .., a/rel -> b/file, abs -> $WORK/a/b,
//   chain -> rel2, rel2 -> a/rel, loop1 <-> loop2, dangling -> a/b/new,
//   danglingdir -> nowhere/x
bool placeTree(const QString &work)
{
    const QDir dir(work);
    return dir.mkpath("a/b") && QFile(dir.filePath("a/b/file")).open(QIODevice::WriteOnly) && symlinked("..", "a/b/up")
        && symlinked("b/file", "a/rel") && symlinked(QFile::encodeName(dir.filePath("a/b")).constData(), "abs")
        && symlinked("rel2", "chain") && symlinked("a/rel", "rel2") && symlinked("loop2", "loop1") && symlinked("loop1", "loop2")
        && symlinked("a/b/new", "dangling") && symlinked("nowhere/x", "danglingdir");
}

QString realPath(const QString &path)
{
    char resolved[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), resolved) ? QFile::decodeName(resolved) : QString();
}

} // namespace

class PathWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void asTheKernelFinds_data();
    void asTheKernelFinds();
    void notThere_data();
    void notThere();
    void sharedFolder_data();
    void sharedFolder();
};

void PathWalkTest::asTheKernelFinds_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {"a/b/file", "./a//b/./file", "a/b/../b/file", "a/rel", "chain", "abs/file",
                             "abs/up/rel", "a/b/up/b/up/rel", "abs/../../a/b/file", "$WORK/chain", ".", "a/b"})
        QTest::newRow(path) << path;
}

void PathWalkTest::asTheKernelFinds()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InFolder in(dir.path());
    QVERIFY(in.ok() && placeTree(dir.path()));
    path.replace(QStringLiteral("$WORK"), dir.path());

    const WalkedPath walked = WalkPath(QFile::encodeName(path).toStdString());
    QCOMPARE(walked.error, 0);
    QCOMPARE(QString::fromStdString(walked.refusedLink), QString());
    const QString found = QFile::decodeName(walked.path.c_str());
    QVERIFY2(!QFileInfo(found).isSymLink(), qPrintable(found));
    QCOMPARE(realPath(found), realPath(path));
}

void PathWalkTest::notThere_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("leadsTo");   // as the walk gives it
    QTest::addColumn<int>("error");

    QTest::newRow("a new name") << "a/b/new" << "a/b/new" << 0;
    QTest::newRow("a dangling link") << "dangling" << "a/b/new" << 0;
    QTest::newRow("a dangling link into a folder not there") << "danglingdir" << "nowhere/x" << 0;
    QTest::newRow("a name in a folder not there") << "nowhere/x/y" << "nowhere/x/y" << 0;
    QTest::newRow("a new name through a link to a folder") << "abs/new" << "$WORK/a/b/new" << 0;
    QTest::newRow("links in a loop") << "loop1" << "" << ELOOP;
    QTest::newRow("a name under links in a loop") << "loop1/x" << "" << ELOOP;
}

void PathWalkTest::notThere()
{
    QFETCH(QString, path);
    QFETCH(QString, leadsTo);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InFolder in(dir.path());
    QVERIFY(in.ok() && placeTree(dir.path()));
    // The kernel's own names for the work folder: a temporary one may be
    // reached through a link itself.
    leadsTo.replace(QStringLiteral("$WORK"), realPath(dir.path()));

    const WalkedPath walked = WalkPath(QFile::encodeName(path).toStdString());
    QCOMPARE(walked.error, error);
    QCOMPARE(QFile::decodeName(walked.path.c_str()), leadsTo);
}

void PathWalkTest::sharedFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("linkOwner");     // of shared/link, shared/dir and shared/chain
    QTest::addColumn<int>("folderOwner");   // of shared, a sticky folder anyone may write to
    QTest::addColumn<QString>("refused");   // the link named, or empty when followed

    const int root = 0;
    const int other = int(AnotherUid);
    QTest::newRow("another user's link") << "shared/link" << other << root << "shared/link";
    QTest::newRow("another user's link to a folder, a name under it") << "shared/dir/new" << other << root
                                                                       << "shared/dir";
    QTest::newRow("another user's link met on the way through the user's own")
        << "mine/x" << other << root << "shared/chain";
    QTest::newRow("another user's link by an absolute path") << "$WORK/shared/link" << other << root
                                                            << "$WORK/shared/link";
    QTest::newRow("the user's own link") << "shared/link" << root << root << "";
    QTest::newRow("the folder owner's link") << "shared/link" << other << other << "";
    QTest::newRow("a name beside another user's link") << "shared/plain" << other << root << "";
}

void PathWalkTest::sharedFolder()
{
    QFETCH(QString, path);
    QFETCH(int, linkOwner);
    QFETCH(int, folderOwner);
    QFETCH(QString, refused);

    if (::geteuid() != 0)
        QSKIP("only root can make a link that another user owns");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InFolder in(dir.path());
    QVERIFY(in.ok() && placeTree(dir.path()));
    QVERIFY(QDir(dir.path()).mkdir("shared") && ::chmod("shared", 01777) == 0);
    QVERIFY(::chown("shared", uid_t(folderOwner), gid_t(folderOwner)) == 0);
    // mine/x -> ../shared/chain, the user's own link outside the shared folder.
    QVERIFY(QDir(dir.path()).mkdir("mine") && symlinked("../shared/chain", "mine/x"));
    QVERIFY(QFile(QStringLiteral("shared/plain")).open(QIODevice::WriteOnly));
    for (const auto &[name, to] : {std::pair{"shared/link", "../a/b/file"}, std::pair{"shared/dir", "../a/b"},
                                   std::pair{"shared/chain", "../a/b/file"}}) {
        QVERIFY(symlinked(to, name));
        if (::lchown(name, uid_t(linkOwner), gid_t(linkOwner)) != 0)
            QSKIP("a link cannot be given to another user here");
    }
    path.replace(QStringLiteral("$WORK"), dir.path());
    refused.replace(QStringLiteral("$WORK"), dir.path());

    const WalkedPath walked = WalkPath(QFile::encodeName(path).toStdString());
    QCOMPARE(QFile::decodeName(walked.refusedLink.c_str()), refused);
    if (refused.isEmpty())
        QCOMPARE(realPath(QFile::decodeName(walked.path.c_str())), realPath(path));
    else
        QCOMPARE(QString::fromStdString(walked.path), QString());
}

QTEST_GUILESS_MAIN(PathWalkTest)
#include "tst_pathwalk.moc"
