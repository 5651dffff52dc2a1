#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build into a fresh prefix and looks at what arrived.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void desktopEntryIsValid();
    void mimeTypeIsRecognised_data();
    void mimeTypeIsRecognised();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    QProcess update;
    update.start(QStringLiteral("update-mime-database"), {installed(QStringLiteral("share/mime"))});
    QVERIFY(update.waitForFinished(30000));
    QVERIFY2(update.exitCode() == 0, update.readAllStandardError().constData());

    // Qt reads file types from XDG_DATA_HOME; it has to be set before the first look-up.
    qputenv("XDG_DATA_HOME", installed(QStringLiteral("share")).toLocal8Bit());
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("viewer") << "bin/corvane";
    QTest::newRow("converter") << "bin/corvane-convert";
    QTest::newRow("desktop entry") << "share/applications/corvane.desktop";
    QTest::newRow("file type") << "share/mime/packages/corvane.xml";
    QTest::newRow("icon") << "share/icons/hicolor/32x32/apps/corvane.png";
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(path));
    if (path.startsWith(QLatin1String("bin/")))
        QVERIFY(info.isExecutable());
    if (path.endsWith(QLatin1String(".png")))
        QCOMPARE(QImage(info.filePath()).size(), QSize(32, 32));
}

void TestInstall::desktopEntryIsValid()
{
    const QString entry = installed(QStringLiteral("share/applications/corvane.desktop"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate did not run");
    QCOMPARE(validate.exitCode(), 0);
    // It prints hints as well as errors; an accepted entry gets neither.
    QCOMPARE(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *line : {"Exec=corvane %f\n", "Icon=corvane\n", "MimeType=image/x-ti92-picture;\n"})
        QVERIFY2(text.contains(line), line);
}

void TestInstall::mimeTypeIsRecognised_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");

    QByteArray picture("**TI92**");
    picture.append(0x48 - picture.size(), '\0').append(char(0x10)).append(32, '\0');
    QTest::newRow("by name") << "a.92i" << QByteArray();
    QTest::newRow("by name, upper case") << "A.92I" << QByteArray();
    QTest::newRow("by content") << "picture" << picture;
}

void TestInstall::mimeTypeIsRecognised()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);

    QTemporaryDir files;
    const QString path = files.filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(path).name(), QStringLiteral("image/x-ti92-picture"));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
