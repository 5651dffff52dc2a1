// The installed programs as software centres and Debian's checks meet
// them: the menu entry and the icons named by the application's id, which
// the metainfo file carries with its releases, developer and homepage, and
// which AppStream's own validator finds nothing to say about, even when
// pedantic; the programs and modules built hardened (bound at start,
// position independent, the C library's checked calls).
#include "installedtree.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.corvane.corvane");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of every element of the name, with its type attribute when it has one.
QMultiMap<QString, QString> elements(const QByteArray &xml)
{
    QMultiMap<QString, QString> found;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << reader.name().toString();
            const QString type = reader.attributes().value(QStringLiteral("type")).toString();
            const QString version = reader.attributes().value(QStringLiteral("version")).toString();
            const QString key = path.join(u'/') + (type.isEmpty() ? QString() : u'@' + type);
            if (!version.isEmpty())
                found.insert(key + QStringLiteral("#version"), version);
            if (path.size() > 1 && (path.constLast() == u"id" || path.constLast() == u"url"
                                    || path.constLast() == u"name" || path.constLast() == u"launchable")) {
                found.insert(key, reader.readElementText());
                path.removeLast();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    return found;
}

} // namespace

class TestSoftwareCentre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namedByTheApplicationId();
    void metainfoHasWhatCentresShow();
    void validatorHasNothingToSay();
    void programsHardened_data();
    void programsHardened();

private:
    InstalledTree m_tree;
    QByteArray m_metainfo;
};

void TestSoftwareCentre::initTestCase()
{
    const QByteArray failed = m_tree.install();
    QVERIFY2(failed.isEmpty(), failed.constData());
    m_metainfo = readAll(m_tree.path(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId)));
    QVERIFY(!m_metainfo.isEmpty());
}

void TestSoftwareCentre::namedByTheApplicationId()
{
    const QMultiMap<QString, QString> found = elements(m_metainfo);
    QCOMPARE(found.value(QStringLiteral("component/id")), AppId);
    QCOMPARE(found.values(QStringLiteral("component/launchable@desktop-id")), QStringList{AppId + QStringLiteral(".desktop")});

    const QString entry = m_tree.path(QStringLiteral("share/applications/%1.desktop").arg(AppId));
    const QByteArray text = readAll(entry);
    QVERIFY2(!text.isEmpty(), qPrintable(entry));
    QVERIFY(text.contains("\nIcon=" + AppId.toUtf8() + '\n'));
    // The window is matched to its entry by its class.
    QVERIFY(text.contains("\nStartupWMClass=corvane\n"));
    const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.exitCode == 0 && validate.out.isEmpty() && validate.err.isEmpty(), validate.out + validate.err);

    // The icon theme has the id in every size, and nothing under the old name.
    QStringList sizes;
    QStringList others;
    for (QDirIterator it(m_tree.path(QStringLiteral("share/icons/hicolor")), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo icon(it.next());
        if (icon.dir().dirName() != u"apps")
            continue;
        if (icon.completeBaseName() == AppId)
            sizes << icon.dir().absolutePath().section(u'/', -2, -2);
        else
            others << icon.fileName();
    }
    sizes.sort();
    QCOMPARE(sizes, (QStringList{QStringLiteral("128x128"), QStringLiteral("16x16"), QStringLiteral("24x24"),
                                 QStringLiteral("256x256"), QStringLiteral("32x32"), QStringLiteral("48x48"),
                                 QStringLiteral("64x64"), QStringLiteral("scalable")}));
    QVERIFY2(others.isEmpty(), qPrintable(others.join(u", ")));
    QVERIFY(!QFileInfo::exists(m_tree.path(QStringLiteral("share/applications/corvane.desktop"))));
}

void TestSoftwareCentre::metainfoHasWhatCentresShow()
{
    const QMultiMap<QString, QString> found = elements(m_metainfo);
    QCOMPARE(found.values(QStringLiteral("component/releases/release#version")), QStringList{QStringLiteral(PROJECT_VERSION)});
    QVERIFY(!found.value(QStringLiteral("component/developer/name")).isEmpty());
    QVERIFY(found.value(QStringLiteral("component/url@homepage")).startsWith(QStringLiteral("https://")));
}

void TestSoftwareCentre::validatorHasNothingToSay()
{
    const ToolRun validate = RunTool(QStringLiteral("appstreamcli"),
                                     {QStringLiteral("validate"), QStringLiteral("--pedantic"), QStringLiteral("--no-net"),
                                      m_tree.path(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId))});
    QVERIFY2(validate.exitCode == 0, validate.out + validate.err);
    // Every issue is a line "X: id:line: tag ...". AppStream before 1.0
    // does not know <developer> yet, which 1.0 asks for in place of
    // <developer_name>: only that is let pass, and only there.
    const ToolRun version = RunTool(QStringLiteral("appstreamcli"), {QStringLiteral("--version")});
    const bool before1 = QRegularExpression(QStringLiteral(R"(version: 0\.)")).match(QString::fromUtf8(version.out)).hasMatch();
    QStringList issues;
    static const QRegularExpression issue(QStringLiteral(R"(^[EWIP]: \S+: (\S+)(.*)$)"), QRegularExpression::MultilineOption);
    for (auto it = issue.globalMatch(QString::fromUtf8(validate.out + validate.err)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (before1 && m.captured(1) == u"unknown-tag" && m.captured(2).trimmed() == u"developer")
            continue;
        issues << m.captured(0);
    }
    QVERIFY2(issues.isEmpty(), qPrintable(issues.join(u'\n')));
}

void TestSoftwareCentre::programsHardened_data()
{
    QTest::addColumn<QString>("path");
    // Whether its own code makes calls that the C library checks once
    // fortified: the module's few calls may all be of sizes known only
    // when it runs, so that none takes a checked form; its flags are the
    // programs' all the same, and its stack is guarded.
    QTest::addColumn<bool>("checkedCalls");
    QTest::newRow("viewer") << "bin/corvane" << true;
    QTest::newRow("converter") << "bin/corvane-convert" << true;
    QTest::newRow("image module") << CORVANE_MODULE_DIR "/corvane-imaging.so" << false;
}

void TestSoftwareCentre::programsHardened()
{
    QFETCH(QString, path);
    QFETCH(bool, checkedCalls);
#ifndef CORVANE_HARDENED
    QSKIP("built with the sanitizers, which check the C library's calls themselves");
#endif
    const QString file = m_tree.path(path);
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    const ToolRun dynamic = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    QVERIFY2(dynamic.out.contains("BIND_NOW") || QRegularExpression(QStringLiteral(R"(FLAGS_1\)\s+Flags:.*\bNOW\b)"))
                                                      .match(QString::fromUtf8(dynamic.out)).hasMatch(),
             "not bound at start (-z now)");
    const ToolRun header = RunTool(QStringLiteral("readelf"), {QStringLiteral("-h"), QStringLiteral("-W"), file});
    QVERIFY2(header.out.contains("DYN ("), "not position independent");
    const ToolRun segments = RunTool(QStringLiteral("readelf"), {QStringLiteral("-l"), QStringLiteral("-W"), file});
    QVERIFY2(segments.out.contains("GNU_RELRO"), "no read-only relocations (-z relro)");
    // Fortified: some of the C library's calls go through their checked forms.
    const ToolRun symbols = RunTool(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"), file});
    QVERIFY2(symbols.out.contains("__stack_chk_fail"), "no guarded stack (-fstack-protector-strong)");
    if (checkedCalls)
        QVERIFY2(QRegularExpression(QStringLiteral(R"(\b__\w+_chk\b)")).match(QString::fromUtf8(symbols.out)).hasMatch(),
                 "no checked C library calls (_FORTIFY_SOURCE)");
}

QTEST_GUILESS_MAIN(TestSoftwareCentre)
#include "tst_softwarecentre.moc"
