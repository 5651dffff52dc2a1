/*
 * Runs the build tree's CMake install twice before the tests, once into a throwaway live prefix
 * and once through DESTDIR into a staging folder, then checks the results. The tests read these
 * two trees and the output of the first install, so nothing works unless initTestCase has passed.
 * Programs under test and the desktop's checking tools are started through one helper that gives
 * back an exit code and the merged output. Type look-ups also depend on the data folder variables
 * that initTestCase sets for this process.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Compared with what the look-up tools answer and with the metainfo's media types.
// desktopCachesLiveOnly spells the same type out in its own literal, so a change here has to be
// made there too.
const QString PictureType = QStringLiteral("image/x-ti92-picture");

// What the desktop's tools build from the installed files.
const QStringList Caches{QStringLiteral("share/mime/mime.cache"),
                         QStringLiteral("share/applications/mimeinfo.cache"),
                         QStringLiteral("share/icons/hicolor/icon-theme.cache")};

struct Run
{
    // Stays -1 for a program that did not start, crashed or ran out of time. A Unix exit code lies
    // between 0 and 255, so a test that expects 1 cannot mistake a crash for an orderly refusal.
    int exitCode = -1;
    QByteArray output;   // standard output and error together
};

// Blocks until the program ends. Without a third argument the child gets this process's
// environment as it is at the call, which after initTestCase includes the changed data folders.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // With one channel a test can look for a message without knowing which stream carries it, and
    // a failed check prints all that the program said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished is false for a program that never started as well as for one still running
    // after 60 seconds; a crash shows only in the exit status. Qt's own error text is added
    // because such a program may have printed nothing.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAll() + process.errorString().toUtf8()};
    return {process.exitCode(), process.readAll()};
}

} // namespace

// Installs the build into fresh prefixes, as a user would into a live one and
// as a package build would into a staging folder, and looks at what arrived.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void elsewhereIsSaidAtInstall();
    void convertersElsewhereTakeNoModuleBesideThem_data();
    void convertersElsewhereTakeNoModuleBesideThem();
    void iconSizes_data();
    void iconSizes();
    void scalableIcon();
    void desktopCachesLiveOnly();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void mimeTypeIsRecognised_data();
    void mimeTypeIsRecognised();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    // The staged install, under the prefix the build was configured for.
    QString staged(const QString &relative) const
    {
        // DESTDIR is put in front of the whole absolute prefix, so the two are joined as plain
        // text: with /usr as the prefix, share/x is looked for in <staging>/usr/share/x. An empty
        // name gives the prefix folder itself, which convertersElsewhereTakeNoModuleBesideThem
        // uses as its root.
        return QDir(m_staging.path() + QStringLiteral(CONFIGURED_PREFIX)).filePath(relative);
    }
    // The live prefix's file types, and no one else's.
    QProcessEnvironment desktopEnvironment() const;

    // The three folders are removed with the test object, so they outlast every test. Tests share
    // the installed trees and write their own files to temporary folders of their own.
    QTemporaryDir m_prefix;
    QTemporaryDir m_staging;
    QTemporaryDir m_emptyHome;
    QByteArray m_liveOutput;   // what the install into m_prefix said
};

// Qt Test runs this before the other slots and runs none of them if it fails, so they can take
// both installs for granted.
void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid() && m_staging.isValid() && m_emptyHome.isValid());
    QProcessEnvironment live = QProcessEnvironment::systemEnvironment();
    // A DESTDIR inherited from the caller, such as a package build, would be put in front of the
    // live prefix too and send the files somewhere else.
    live.remove(QStringLiteral("DESTDIR"));
    const Run install = run(QStringLiteral(CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                             QStringLiteral("--prefix"), m_prefix.path()}, live);
    QVERIFY2(install.exitCode == 0, install.output.constData());
    // Kept for elsewhereIsSaidAtInstall, which looks in it for the notice about a prefix other
    // than the configured one.
    m_liveOutput = install.output;

    // As a package's build stages it: under the prefix it was configured for.
    QProcessEnvironment staged = live;
    staged.insert(QStringLiteral("DESTDIR"), m_staging.path());
    const Run stage = run(QStringLiteral(CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                           QStringLiteral("--prefix"), QStringLiteral(CONFIGURED_PREFIX)}, staged);
    // An install to the configured prefix has no reason to give the notice about another prefix.
    // The whole output is searched for the word, including the paths CMake lists.
    QVERIFY2(stage.exitCode == 0 && !stage.output.contains("configured"), stage.output.constData());

    // Qt reads file types from the data folders; set before its first look-up.
    const QProcessEnvironment desktop = desktopEnvironment();
    // This process needs the variables as well, since QMimeDatabase looks types up here and not in
    // a child.
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
        qputenv(name, desktop.value(QLatin1String(name)).toLocal8Bit());
}

QProcessEnvironment TestInstall::desktopEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty home keeps file types that the user running the tests has added from changing the
    // answers.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_emptyHome.path());
    // Earlier folders take precedence, so the live prefix comes before the system's own types in
    // /usr/share.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
    // xdg-mime asks the desktop it finds; with none it reads the database itself.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        environment.remove(QLatin1String(name));
    return environment;
}

void TestInstall::installedFiles_data()
{
    // Paths are relative to the prefix, so that one row serves both the live and the staged tree.
    QTest::addColumn<QString>("path");
    QTest::newRow("viewer") << "bin/corvane";
    QTest::newRow("converter") << "bin/corvane-convert";
    QTest::newRow("image module") << CORVANE_MODULE_DIR "/corvane-imaging.so";
#ifdef CORVANE_LINK
    QTest::newRow("link program") << CORVANE_MODULE_DIR "/corvane-link";
#endif
    QTest::newRow("desktop entry") << "share/applications/org.corvane.corvane.desktop";
    QTest::newRow("file type") << "share/mime/packages/corvane.xml";
    QTest::newRow("metainfo") << "share/metainfo/org.corvane.corvane.metainfo.xml";
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    for (const QString &where : {installed(path), staged(path)}) {
        const QFileInfo info(where);
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // Only the programs in bin/ must carry the execute permission; for the other rows it is
        // enough to be a file.
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }
}

// The programs look for their modules in the configured prefix alone: an
// install elsewhere says so and what to do, and a package's staged install
// elsewhere, which would make a package of programs without their
// modules, is refused before anything is installed.
void TestInstall::elsewhereIsSaidAtInstall()
{
    // The advice has to name the very folder that was asked for. The path is encoded as file names
    // are, because it is compared with raw program output.
    const QByteArray advice = "-DCMAKE_INSTALL_PREFIX=" + QFile::encodeName(m_prefix.path());
    QVERIFY2(m_liveOutput.contains("configured for the prefix " CONFIGURED_PREFIX) && m_liveOutput.contains(advice),
             m_liveOutput.constData());

    QTemporaryDir package;
    QVERIFY(package.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), package.path());
    const QString elsewhere = QStringLiteral(CONFIGURED_PREFIX) + QStringLiteral("/elsewhere");
    const Run stage = run(QStringLiteral(CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                           QStringLiteral("--prefix"), elsewhere}, environment);
    // A non-zero code alone could also mean that CMake failed or never ran, so the two texts below
    // have to confirm the refusal.
    QVERIFY2(stage.exitCode != 0, stage.output.constData());
    QVERIFY2(stage.output.contains("-DCMAKE_INSTALL_PREFIX=" + QFile::encodeName(elsewhere)), stage.output.constData());
    QVERIFY2(stage.output.contains("Nothing was installed."), stage.output.constData());
    // Hidden entries and folders count too: even an empty folder left behind would show that the
    // install had begun.
    QCOMPARE(QDir(package.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestInstall::convertersElsewhereTakeNoModuleBesideThem_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("installed under another prefix") << true;
    QTest::newRow("staged for a package") << false;
}

// A converter installed anywhere but the configured prefix, with its
// modules in the library folder beside its bin/, loads none of them: it
// asks the configured prefix's folder alone, and converts what it can
// without.
void TestInstall::convertersElsewhereTakeNoModuleBesideThem()
{
    QFETCH(bool, live);
    const QString root = live ? m_prefix.path() : staged(QString());
    const QString converter = QDir(root).filePath(QStringLiteral("bin/corvane-convert"));
    // The module must really be there beside the converter, or finding that it was not loaded
    // would prove nothing.
    QVERIFY(QFileInfo(QDir(root).filePath(CORVANE_MODULE_DIR "/corvane-imaging.so")).isFile());
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(qRgb(90, 140, 200));
    QTemporaryDir work;
    // A kind only Qt's readers, in the image module, take.
    QVERIFY(work.isValid() && photo.save(work.filePath(QStringLiteral("photo.ppm"))));
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    // Makes glibc's dynamic linker report each file it loads on standard error, which run() merges
    // into the output searched below.
    traced.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const Run convert = run(converter, {QStringLiteral("convert"), work.filePath(QStringLiteral("photo.ppm")),
                                        work.filePath(QStringLiteral("photo.92i"))}, traced);
    QCOMPARE(convert.exitCode, 1);
    // Matches the start of a path, so lib64 or any folder below lib is caught as well as lib
    // itself.
    QVERIFY2(!convert.output.contains(QFile::encodeName(root + QStringLiteral("/lib"))), convert.output.constData());
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("photo.92i"))));
    // The message names the missing file in the configured prefix, so it is expected only on a
    // machine that has no module there.
    if (!QFileInfo::exists(QStringLiteral(INSTALLED_MODULES "/corvane-imaging.so")))
        QVERIFY2(convert.output.contains("the image module (corvane-imaging.so) is not installed (there is no "
                                         INSTALLED_MODULES "/corvane-imaging.so)"),
                 convert.output.constData());
    // What it needs no module for it still does.
    const Run alone = run(converter, {QStringLiteral("convert"), QStringLiteral(CLI_DATA_DIR "/ti92-10x2.92i"),
                                      work.filePath(QStringLiteral("plot.pbm"))});
    QVERIFY2(alone.exitCode == 0, alone.output.constData());
#ifdef CORVANE_LINK
    // The link program is held to the same rule: nothing may come from the library folder beside
    // bin/, and the error has to name the program that could not be used.
    const Run probe = run(converter, {QStringLiteral("send"), QStringLiteral("--cable"), QStringLiteral("silverlink"),
                                      QStringLiteral(CLI_DATA_DIR "/ti92-10x2.92i")}, traced);
    QCOMPARE(probe.exitCode, 1);
    QVERIFY2(!probe.output.contains(QFile::encodeName(root + QStringLiteral("/lib"))), probe.output.constData());
    QVERIFY2(probe.output.contains("the link program (corvane-link)"), probe.output.constData());
#endif
}

void TestInstall::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::iconSizes()
{
    QFETCH(int, size);
    // A single arg() fills both places of %1, so 48 gives 48x48.
    const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/org.corvane.corvane.png").arg(size));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    // Not a blank square: the calculator alone covers half of it.
    int drawn = 0;
    // A pixel counts when it is neither fully transparent nor pure white, so an empty icon and a
    // plain white square both give 0.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            drawn += qAlpha(icon.pixel(x, y)) > 0 && (icon.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    }
    // Two fifths leaves some room below the half that the calculator covers. At 16x16 the limit is
    // 256 * 2 / 5 = 102 in whole numbers, so at least 103 pixels must be drawn.
    QVERIFY2(drawn > size * size * 2 / 5, qPrintable(QString::number(drawn)));
}

void TestInstall::scalableIcon()
{
    QFile file(installed(QStringLiteral("share/icons/hicolor/scalable/apps/org.corvane.corvane.svg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    QVERIFY(svg.readNextStartElement());
    QCOMPARE(svg.name(), QStringLiteral("svg"));
    QCOMPARE(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    // Counts these three elements at any depth; groups, paths and other elements add nothing. At
    // least 21 are needed.
    int shapes = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement
            && QStringList{"rect", "polygon", "polyline"}.contains(svg.name().toString()))
            ++shapes;
    }
    // atEnd() is also true once the reader has hit an error, so only this check tells a broken
    // file from one read to its end.
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QVERIFY(shapes > 20);
}

void TestInstall::desktopCachesLiveOnly()
{
    // Each of these indexes a whole data folder, whatever installed its contents, so they belong
    // to the machine and not to one package.
    for (const QString &cache : Caches) {
        QVERIFY2(QFileInfo(installed(cache)).isFile(), qPrintable(cache));
        QVERIFY2(!QFileInfo::exists(m_staging.filePath(QStringLiteral("usr/") + cache)), qPrintable(cache));
    }
    QFile handlers(installed(QStringLiteral("share/applications/mimeinfo.cache")));
    QVERIFY(handlers.open(QIODevice::ReadOnly));
    // The entry has to follow the equals sign directly, which makes it the first handler listed
    // for the type.
    QVERIFY(handlers.readAll().contains("image/x-ti92-picture=org.corvane.corvane.desktop;"));
}

void TestInstall::desktopEntryIsValid()
{
    const QString entry = installed(QStringLiteral("share/applications/org.corvane.corvane.desktop"));
    // Without the tool run() gives -1 and the test fails; it is not skipped as the look-ups in
    // mimeTypeIsRecognised are.
    const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
    // It prints hints as well as errors; an accepted entry gets neither.
    QVERIFY2(validate.exitCode == 0 && validate.output.isEmpty(), validate.output.constData());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The newline belongs to the match: Icon=org.corvane.corvane.png would contain the name but
    // not pass.
    for (const char *line : {"Exec=corvane %f\n", "Icon=org.corvane.corvane\n"})
        QVERIFY2(text.contains(line), line);
}

void TestInstall::metainfoIsValid()
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/org.corvane.corvane.metainfo.xml"));
    // With --no-net the validator leaves web addresses unchecked, so the result does not depend on
    // a connection.
    const Run validate = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    QVERIFY2(validate.exitCode == 0, validate.output.constData());

    // It names what was installed beside it.
    QFile file(metainfo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList launchables, binaries, mediatypes;
    QString id;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        // readElementText() also moves the reader past the closing tag. A later id element would
        // replace an earlier one, while the other kinds are collected in document order.
        if (name == u"id")
            id = xml.readElementText();
        else if (name == u"launchable")
            launchables << xml.readElementText();
        else if (name == u"binary")
            binaries << xml.readElementText();
        else if (name == u"mediatype")
            mediatypes << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(QFileInfo(metainfo).fileName(), id + QStringLiteral(".metainfo.xml"));
    // Compares the whole list, so a second launchable fails just as a missing one does.
    QCOMPARE(launchables, QStringList{id + QStringLiteral(".desktop")});
    for (const QString &binary : binaries)
        QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + binary)).isExecutable(), qPrintable(binary));
    // The loop above passes on an empty list; the count makes sure that there were programs to
    // check.
    QCOMPARE(binaries.size(), 2);
    QVERIFY(mediatypes.contains(PictureType));
}

void TestInstall::mimeTypeIsRecognised_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");

    QFile fixture(QStringLiteral(CLI_DATA_DIR "/ti92-10x2.92i"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray picture = fixture.readAll();
    // Bytes that say nothing by themselves: the name alone must tell.
    const QByteArray neutral("\x01\x02\x03\x04 not a picture \x05\x06\x07", 23);
    // Nine rows, three for each tool. The first two can be told by name only, the second of them
    // in capitals, and the third has no extension, so its content has to tell.
    for (const char *tool : {"QMimeDatabase", "gio", "xdg-mime"}) {
        QTest::addRow("%s, a.92i", tool) << tool << "a.92i" << neutral;
        QTest::addRow("%s, A.92I", tool) << tool << "A.92I" << neutral;
        QTest::addRow("%s, no extension", tool) << tool << "picture" << picture;
    }
}

void TestInstall::mimeTypeIsRecognised()
{
    QFETCH(QString, tool);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);

    QTemporaryDir files;
    const QString path = files.filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out what is still buffered; the look-ups below open the file by its path and
    // have to find the content there.
    file.close();

    QString type;
    if (tool == u"QMimeDatabase") {
        type = QMimeDatabase().mimeTypeForFile(path).name();
    } else {
        // These tools belong to the desktop and not to the build, so a machine without one skips
        // its rows.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed here")));
        const QStringList arguments = tool == u"gio"
            ? QStringList{QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), path}
            : QStringList{QStringLiteral("query"), QStringLiteral("filetype"), path};
        const Run query = run(tool, arguments, desktopEnvironment());
        QVERIFY2(query.exitCode == 0, query.output.constData());
        // xdg-mime prints the type alone, while gio ends with a line such as
        // "standard::content-type: image/x-ti92-picture". The last word after trimming is the type
        // in both.
        type = QString::fromUtf8(query.output).trimmed().section(u' ', -1);
    }
    QCOMPARE(type, PictureType);
}

// QImage reads and writes files without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
