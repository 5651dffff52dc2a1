#include "clitestsupport.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

// The converter loads QtGui (with its image module) and the link
// libraries (with its link module) only when a run needs them: a TI
// picture into a bitmap, PBM, PNG or another TI file starts with QtCore
// alone. What the dynamic linker loads is read from its own report.

namespace {

QString picturePath()
{
    return QStringLiteral(CORVANE_TEST_DATA "/codec/239x103-random.92i");
}

struct Traced
{
    int exitCode = -1;
    QString err;
    QStringList loaded;   // the libraries and modules the run loaded
};

Traced traced(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    Traced run;
    run.exitCode = process.exitCode();
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    static const QRegularExpression opened(QStringLiteral("^\\s*\\d+:\\s+file=(\\S+)\\s+\\[\\d+\\];\\s+(?:needed|dynamically loaded) by"));
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = opened.match(line); match.hasMatch())
            run.loaded << QFileInfo(match.captured(1)).fileName();
        else if (!line.contains(QRegularExpression(QStringLiteral("^\\s*\\d+:"))))
            run.err += line + u'\n';
    }
    return run;
}

bool loadedAny(const QStringList &loaded, const QString &prefix)
{
    return std::any_of(loaded.cbegin(), loaded.cend(), [&](const QString &name) { return name.startsWith(prefix); });
}

} // namespace

class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainRunsNeedNoQtGui_data();
    void plainRunsNeedNoQtGui();
    void imagesLoadTheImageModule_data();
    void imagesLoadTheImageModule();
    void missingModulesAreSaidPerPicture();
    void onlyCachesSkipTheDisk_data();
    void onlyCachesSkipTheDisk();

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
};

void TestModules::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage photo(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 6, y * 8, 128));
    QVERIFY(photo.save(file(QStringLiteral("photo.png"))));
    QVERIFY(photo.save(file(QStringLiteral("photo.jpg"))));
    QImage lines(40, 30, QImage::Format_Mono);
    lines.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    lines.fill(0);
    for (int x = 0; x < lines.width(); ++x)
        lines.setPixel(x, x % lines.height(), 1);
    QVERIFY(lines.save(file(QStringLiteral("lines.bmp"))));
}

void TestModules::plainRunsNeedNoQtGui_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString picture = picturePath();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")};
    QTest::newRow("info") << QStringList{QStringLiteral("info"), picture};
    for (const char *kind : {"png", "bmp", "pbm", "9xi", "v2i"})
        QTest::addRow("92i to %s", kind) << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QLatin1String(kind),
                                                         QStringLiteral("-o"), QStringLiteral("-"), picture};
    QTest::newRow("92i to png, scaled") << QStringList{QStringLiteral("convert"), QStringLiteral("--scale"), QStringLiteral("3"),
                                                       QStringLiteral("--to"), QStringLiteral("png"), QStringLiteral("-o"),
                                                       QStringLiteral("-"), picture};
    QTest::newRow("1-bit bmp to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                                     QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("lines.bmp")};
    QTest::newRow("a batch of two") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("bmp"),
                                                   QStringLiteral("--output-dir"), QStringLiteral("batch"), picture,
                                                   QStringLiteral("lines.bmp")};
    QTest::newRow("thumbnail shrunk") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("64"),
                                                     picture, QStringLiteral("thumb.png")};
    QTest::newRow("thumbnail at its size") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("256"),
                                                          picture, QStringLiteral("thumb.png")};
}

void TestModules::plainRunsNeedNoQtGui()
{
    QFETCH(QStringList, arguments);
    QDir(m_dir.path()).mkpath(QStringLiteral("batch"));
    QFile::remove(file(QStringLiteral("thumb.png")));
    const Traced run = traced(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("libQt6Core")), qPrintable(run.loaded.join(u' ')));
    for (const QString &unwanted : {QStringLiteral("libQt6Gui"), QStringLiteral("corvane-imaging"),
                                    QStringLiteral("corvane-link"), QStringLiteral("libticalcs")})
        QVERIFY2(!loadedAny(run.loaded, unwanted), qPrintable(run.loaded.join(u' ')));
    QDir(file(QStringLiteral("batch"))).removeRecursively();
}

void TestModules::imagesLoadTheImageModule_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString picture = picturePath();
    QTest::newRow("png to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                               QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("photo.png")};
    QTest::newRow("jpeg to 8xi") << QStringList{QStringLiteral("convert"), QStringLiteral("--fit"), QStringLiteral("--to"),
                                                QStringLiteral("8xi"), QStringLiteral("-o"), QStringLiteral("-"),
                                                QStringLiteral("photo.jpg")};
    QTest::newRow("92i into a CE picture") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("8ci"),
                                                          QStringLiteral("-o"), QStringLiteral("-"), picture};
    QTest::newRow("thumbnail of a png") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("16"),
                                                       QStringLiteral("photo.png"), QStringLiteral("thumb.png")};
    QTest::newRow("info of a png") << QStringList{QStringLiteral("info"), QStringLiteral("photo.png")};
}

void TestModules::imagesLoadTheImageModule()
{
    QFETCH(QStringList, arguments);
    QFile::remove(file(QStringLiteral("thumb.png")));
    const Traced run = traced(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    // info says a PNG is no TI file: exit 1, and the module was asked.
    QVERIFY2(run.exitCode == (arguments.first() == u"info" ? 1 : 0), qPrintable(run.err));
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("corvane-imaging")), qPrintable(run.loaded.join(u' ')));
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("libQt6Gui")), qPrintable(run.loaded.join(u' ')));
    QVERIFY2(!loadedAny(run.loaded, QStringLiteral("libticalcs")), qPrintable(run.loaded.join(u' ')));
}

// A converter whose modules are not where it looks still does what it
// can alone, and says of the rest why not, picture by picture.
void TestModules::missingModulesAreSaidPerPicture()
{
    QTemporaryDir alone;
    QVERIFY(alone.isValid());
    QVERIFY(QDir(alone.path()).mkpath(QStringLiteral("bin")));
    const QString program = alone.filePath(QStringLiteral("bin/corvane-convert"));
    QVERIFY(QFile::copy(QStringLiteral(CONVERTER_PATH), program));

    const Traced batch = traced(program, {QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("pbm"),
                                          QStringLiteral("--output-dir"), alone.path(), picturePath(),
                                          file(QStringLiteral("photo.png"))}, alone.path());
    QCOMPARE(batch.exitCode, 1);
    QVERIFY(QFile::exists(alone.filePath(QStringLiteral("239x103-random.pbm"))));
    QVERIFY(!QFile::exists(alone.filePath(QStringLiteral("photo.pbm"))));
    QVERIFY2(batch.err.contains(QStringLiteral("photo.png: The image cannot be read (the image module: corvane-imaging.so is not installed).")),
             qPrintable(batch.err));

    const Traced send = traced(program, {QStringLiteral("send"), QStringLiteral("--cable"), QStringLiteral("virtual"),
                                         picturePath()}, alone.path());
    QCOMPARE(send.exitCode, 1);
    QVERIFY2(send.err.contains(QStringLiteral("corvane-link is not installed")), qPrintable(send.err));
}

void TestModules::onlyCachesSkipTheDisk_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("synced");
    const QString picture = picturePath();
    QTest::newRow("convert") << QStringList{QStringLiteral("convert"), picture, QStringLiteral("kept.png")} << true;
    QTest::newRow("thumbnail") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("128"), picture,
                                              QStringLiteral("thumb.png")} << false;
}

// A picture the user asked for is on the disk before the converter ends;
// a file manager's thumbnail is only whole.
void TestModules::onlyCachesSkipTheDisk()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, synced);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed (scripts/install-deps.sh test)");
    QFile::remove(file(arguments.last()));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // LeakSanitizer cannot look at a process that is traced (an ASan
    // build ends with a fatal error instead); the calls traced are the same.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                      QStringLiteral("trace=fsync,fdatasync,syncfs,sync_file_range"),
                                      QStringLiteral(CONVERTER_PATH)} + arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString calls = QString::fromUtf8(process.readAllStandardError());
    QVERIFY(QFileInfo(file(arguments.last())).size() > 0);
    QVERIFY2(calls.contains(QStringLiteral("sync")) == synced, qPrintable(calls));
}

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
