#include "childprocess.h"
#include "clitestsupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// The converter loads Qt (QtCore and QtGui, with its image module) and the
// link libraries (with its link program) only when a run needs them: a TI
// picture, a PNG, a JPEG or a plain bitmap into a bitmap, PBM, PNG or a TI
// file loads no Qt library at all. What the dynamic linker loads is read
// from its own report, of the converter and of every program it starts.

namespace {

// The converter runs in a temporary folder, so CORVANE_TEST_DATA has to be an absolute path for
// this file to be found.
QString picturePath()
{
    return QStringLiteral(CORVANE_TEST_DATA "/codec/239x103-random.92i");
}

struct Traced
{
    int exitCode = -1;    // -1 when it did not end by itself
    QString err;
    QStringList loaded;   // the libraries and modules the run loaded
    QStringList paths;    // the same, as the dynamic linker named them
    QStringList neededBy; // for each, the file that asked for it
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
    static const QRegularExpression opened(
        QStringLiteral("^\\s*\\d+:\\s+file=(\\S+)\\s+\\[\\d+\\];\\s+(?:needed|dynamically loaded) by (\\S+)"));
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = opened.match(line); match.hasMatch()) {
            run.loaded << QFileInfo(match.captured(1)).fileName();
            run.paths << match.captured(1);
            run.neededBy << QFileInfo(match.captured(2)).fileName();
        }
        else if (!line.contains(QRegularExpression(QStringLiteral("^\\s*\\d+:"))))
            run.err += line + u'\n';
    }
    return run;
}

// Comparing only the start leaves the version out: "libQt6Core" finds libQt6Core.so.6. An empty
// list gives false.
bool loadedAny(const QStringList &loaded, const QString &prefix)
{
    return std::any_of(loaded.cbegin(), loaded.cend(), [&](const QString &name) { return name.startsWith(prefix); });
}

// Where a converter that is not the build tree's says its module is missing.
QString notInstalled(const char *label, const char *file)
{
    return QStringLiteral("%1 (%2) is not installed (there is no %3/%2)")
        .arg(QLatin1String(label), QLatin1String(file), QStringLiteral(INSTALLED_MODULES));
}

bool copyReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainRunsLoadNoQt_data();
    void plainRunsLoadNoQt();
    void linkCommandsLoadNoQt_data();
    void linkCommandsLoadNoQt();
    void imagesLoadTheImageModule_data();
    void imagesLoadTheImageModule();
    void modulesOnlyFromTheirOwnFolder_data();
    void modulesOnlyFromTheirOwnFolder();
    void modulesOfAnotherBuildAreRefused_data();
    void modulesOfAnotherBuildAreRefused();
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
    // A kind the converter's own readers leave to Qt's.
    QVERIFY(photo.save(file(QStringLiteral("photo.ppm"))));
    QImage lines(40, 30, QImage::Format_Mono);
    lines.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    lines.fill(0);
    for (int x = 0; x < lines.width(); ++x)
        lines.setPixel(x, x % lines.height(), 1);
    QVERIFY(lines.save(file(QStringLiteral("lines.bmp"))));
    QVERIFY(lines.save(file(QStringLiteral("lines.pbm"))));
}

void TestModules::plainRunsLoadNoQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString picture = picturePath();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")};
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("formats") << QStringList{QStringLiteral("formats")};
    QTest::newRow("info") << QStringList{QStringLiteral("info"), picture};
    for (const char *kind : {"png", "bmp", "pbm", "9xi", "v2i"})
        QTest::addRow("92i to %s", kind) << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QLatin1String(kind),
                                                         QStringLiteral("-o"), QStringLiteral("-"), picture};
    QTest::newRow("92i to png, scaled") << QStringList{QStringLiteral("convert"), QStringLiteral("--scale"), QStringLiteral("3"),
                                                       QStringLiteral("--to"), QStringLiteral("png"), QStringLiteral("-o"),
                                                       QStringLiteral("-"), picture};
    QTest::newRow("1-bit bmp to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                                     QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("lines.bmp")};
    QTest::newRow("pbm to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                               QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("lines.pbm")};
    QTest::newRow("a batch of two") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("bmp"),
                                                   QStringLiteral("--output-dir"), QStringLiteral("batch"), picture,
                                                   QStringLiteral("lines.bmp")};
    QTest::newRow("thumbnail shrunk") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("64"),
                                                     picture, QStringLiteral("thumb.png")};
    QTest::newRow("thumbnail at its size") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("256"),
                                                          picture, QStringLiteral("thumb.png")};
    // PNG and JPEG are read, the picture rules and the CE's colours made,
    // without Qt's readers.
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
    for (const char *image : {"photo.jpg", "lines.bmp", "lines.pbm"}) {
        QTest::addRow("info of %s", image) << QStringList{QStringLiteral("info"), QLatin1String(image)};
        QTest::addRow("thumbnail of %s", image) << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"),
                                                               QStringLiteral("16"), QLatin1String(image),
                                                               QStringLiteral("thumb.png")};
    }
    QTest::newRow("a batch of images to png") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("png"),
                                                             QStringLiteral("--output-dir"), QStringLiteral("batch"),
                                                             QStringLiteral("photo.jpg"), QStringLiteral("lines.pbm")};
    QTest::newRow("a batch into a group") << QStringList{QStringLiteral("convert"), QStringLiteral("-o"), QStringLiteral("-"),
                                                         QStringLiteral("--to"), QStringLiteral("92g"), picture,
                                                         QStringLiteral("photo.png"), QStringLiteral("photo.jpg")};
}

void TestModules::plainRunsLoadNoQt()
{
    QFETCH(QStringList, arguments);
    QDir(m_dir.path()).mkpath(QStringLiteral("batch"));
    QFile::remove(file(QStringLiteral("thumb.png")));
    const Traced run = traced(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The dynamic linker did report what it loaded.
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("libc.so")), qPrintable(run.loaded.join(u' ')));
    for (const QString &unwanted : {QStringLiteral("libQt6"), QStringLiteral("corvane-imaging"),
                                    QStringLiteral("corvane-link"), QStringLiteral("libticalcs")})
        QVERIFY2(!loadedAny(run.loaded, unwanted), qPrintable(run.loaded.join(u' ')));
    QDir(file(QStringLiteral("batch"))).removeRecursively();
}

void TestModules::linkCommandsLoadNoQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A cable that is not plugged in: the link program starts, looks and
    // says so, without a calculator or the machine's one virtual cable.
    QTest::newRow("probe") << QStringList{QStringLiteral("probe"), QStringLiteral("--cable"), QStringLiteral("silverlink")};
    QTest::newRow("screenshot") << QStringList{QStringLiteral("screenshot"), QStringLiteral("--cable"),
                                               QStringLiteral("silverlink"), QStringLiteral("shot.92i")};
}

// The link commands, the converter and its link program both, load no Qt.
void TestModules::linkCommandsLoadNoQt()
{
    QFETCH(QStringList, arguments);
    const Traced run = traced(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    QVERIFY2(run.exitCode >= 0, qPrintable(run.err));
#ifdef CORVANE_LINK
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("libticalcs")), qPrintable(run.loaded.join(u' ')));
#endif
    for (const QString &unwanted : {QStringLiteral("libQt6"), QStringLiteral("corvane-imaging")})
        QVERIFY2(!loadedAny(run.loaded, unwanted), qPrintable(run.loaded.join(u' ')));
    QFile::remove(file(QStringLiteral("shot.92i")));
}

void TestModules::imagesLoadTheImageModule_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString picture = picturePath();
    QTest::newRow("ppm to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                               QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("photo.ppm")};
    QTest::newRow("ppm to 8ci, fitted") << QStringList{QStringLiteral("convert"), QStringLiteral("--fit"), QStringLiteral("--to"),
                                                       QStringLiteral("8ci"), QStringLiteral("-o"), QStringLiteral("-"),
                                                       QStringLiteral("photo.ppm")};
    QTest::newRow("thumbnail of a ppm") << QStringList{QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("16"),
                                                       QStringLiteral("photo.ppm"), QStringLiteral("thumb.png")};
    QTest::newRow("info of a ppm") << QStringList{QStringLiteral("info"), QStringLiteral("photo.ppm")};
    const QString gif = QStringLiteral(CORVANE_TEST_DATA "/cli/three-frames.gif");
    QTest::newRow("gif to 92i") << QStringList{QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                               QStringLiteral("-o"), QStringLiteral("-"), gif};
    QTest::newRow("a gif's frame") << QStringList{QStringLiteral("convert"), QStringLiteral("--frame"), QStringLiteral("3"),
                                                  QStringLiteral("--to"), QStringLiteral("png"), QStringLiteral("-o"),
                                                  QStringLiteral("-"), gif};
}

void TestModules::imagesLoadTheImageModule()
{
    QFETCH(QStringList, arguments);
    QFile::remove(file(QStringLiteral("thumb.png")));
    const Traced run = traced(QStringLiteral(CONVERTER_PATH), arguments, m_dir.path());
    // info says what a PPM holds, which the module reads.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("corvane-imaging")), qPrintable(run.loaded.join(u' ')));
    QVERIFY2(loadedAny(run.loaded, QStringLiteral("libQt6Gui")), qPrintable(run.loaded.join(u' ')));
    QVERIFY2(!loadedAny(run.loaded, QStringLiteral("libticalcs")), qPrintable(run.loaded.join(u' ')));
    // Qt comes in through the module alone: the program asks for none of it.
    for (qsizetype i = 0; i < run.loaded.size(); ++i) {
        if (run.loaded.at(i).startsWith(QLatin1String("libQt6")))
            QVERIFY2(run.neededBy.at(i) != QLatin1String("corvane-convert"), qPrintable(run.loaded.at(i)));
    }
    const auto first = [&](const QString &prefix) {
        return std::find_if(run.loaded.cbegin(), run.loaded.cend(), [&](const QString &name) { return name.startsWith(prefix); })
               - run.loaded.cbegin();
    };
    QVERIFY2(first(QStringLiteral("corvane-imaging")) < first(QStringLiteral("libQt6Core")), qPrintable(run.loaded.join(u' ')));
}

void TestModules::modulesOnlyFromTheirOwnFolder_data()
{
    QTest::addColumn<bool>("copy");   // a copy of the converter, or a link to the build tree's

    QTest::newRow("a copy, modules planted beside it") << true;
    QTest::newRow("a link to the build tree's converter") << false;
}

// Only the build tree's converter takes modules from beside itself, and a
// link to it is the same program; a copy anywhere else looks in the one
// installed folder alone, and modules planted beside it or in the library
// folder beside its bin/ are never loaded. One whose modules are not where
// it looks still does what it can alone, and says of the rest why not,
// picture by picture.
void TestModules::modulesOnlyFromTheirOwnFolder()
{
    QFETCH(bool, copy);
    QTemporaryDir alone;
    QVERIFY(alone.isValid());
    const QDir root(alone.path());
    const QString modulesFolder = root.filePath(QStringLiteral("bin/" MODULES_FROM_BIN));
    QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(modulesFolder));
    const QString program = root.filePath(QStringLiteral("bin/corvane-convert"));
    QVERIFY(copy ? QFile::copy(QStringLiteral(CONVERTER_PATH), program)
                 : QFile::link(QStringLiteral(CONVERTER_PATH), program));
    const QStringList built = QDir(QFileInfo(QStringLiteral(IMAGE_MODULE)).path())
                                  .entryList({QStringLiteral("corvane-*.so")}, QDir::Files);
    QVERIFY(built.contains(QStringLiteral("corvane-imaging.so")));
    for (const QString &module : built) {
        const QString from = QFileInfo(QStringLiteral(IMAGE_MODULE)).dir().filePath(module);
        QVERIFY(QFile::copy(from, root.filePath(QStringLiteral("bin/") + module)));
        QVERIFY(QFile::copy(from, QDir(modulesFolder).filePath(module)));
    }

    const Traced batch = traced(program, {QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("pbm"),
                                          QStringLiteral("--output-dir"), alone.path(), picturePath(),
                                          file(QStringLiteral("photo.ppm"))}, alone.path());
    for (const QString &path : batch.paths)
        QVERIFY2(!path.startsWith(alone.path()), qPrintable(path));
    QVERIFY(QFile::exists(alone.filePath(QStringLiteral("239x103-random.pbm"))));
    if (!copy) {
        QVERIFY2(batch.exitCode == 0, qPrintable(batch.err));
        QVERIFY2(batch.paths.contains(QFileInfo(QStringLiteral(IMAGE_MODULE)).canonicalFilePath())
                     || batch.paths.contains(QStringLiteral(IMAGE_MODULE)),
                 qPrintable(batch.paths.join(u' ')));
        return;
    }
    QCOMPARE(batch.exitCode, 1);
    QVERIFY(!QFile::exists(alone.filePath(QStringLiteral("photo.pbm"))));
    // Where the installed folder holds a module of its own, that one is asked.
    const bool installed = QFile::exists(QStringLiteral(INSTALLED_MODULES "/corvane-imaging.so"));
    const QString missing = QStringLiteral("photo.ppm: The picture cannot be converted: %1.")
                                .arg(notInstalled("the image module", "corvane-imaging.so"));
    QVERIFY2(installed || batch.err.contains(missing), qPrintable(batch.err));

    const Traced send = traced(program, {QStringLiteral("send"), QStringLiteral("--cable"), QStringLiteral("virtual"),
                                         picturePath()}, alone.path());
    QCOMPARE(send.exitCode, 1);
    for (const QString &path : send.paths)
        QVERIFY2(!path.startsWith(alone.path()), qPrintable(path));
#ifdef CORVANE_LINK
    QVERIFY2(send.err.contains(QStringLiteral("the link program (corvane-link)")), qPrintable(send.err));
#endif
}

void TestModules::modulesOfAnotherBuildAreRefused_data()
{
    QTest::addColumn<QString>("module");   // the file put where the converter takes its image module
    QTest::addColumn<QString>("refusal");  // empty: it is used

    QTest::newRow("this build's") << IMAGE_MODULE << "";
    const QString another = QStringLiteral("the image module (corvane-imaging.so) is from another version of Corvane");
    QTest::newRow("another interface version") << FOREIGN_MODULES "/other-version.so" << another + u'.';
    QTest::newRow("an answer of another size") << FOREIGN_MODULES "/other-size.so" << another + u'.';
    QTest::newRow("no entry point, as before versions")
        << FOREIGN_MODULES "/no-entry.so" << another + QStringLiteral(" (it has no corvane_module).");
    QTest::newRow("no shared object") << "" << "the image module (corvane-imaging.so) cannot be loaded (";
}

// A module of another build is refused before any of its code is called,
// where it once made convert and formats die of SIGSEGV.
void TestModules::modulesOfAnotherBuildAreRefused()
{
    QFETCH(QString, module);
    QFETCH(QString, refusal);
    const QString program = QStringLiteral(FOREIGN_CONVERTER);
    const QString placed = QFileInfo(program).dir().filePath(QStringLiteral("corvane-imaging.so"));
    if (module.isEmpty())
        QVERIFY(WriteBytes(placed, "not a shared object\n"));
    else
        QVERIFY(copyReplacing(module, placed));

    const Traced convert = traced(program, {QStringLiteral("convert"), QStringLiteral("--to"), QStringLiteral("92i"),
                                            QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("photo.ppm")},
                                  m_dir.path());
    QVERIFY2(convert.exitCode == (refusal.isEmpty() ? 0 : 1), qPrintable(convert.err));
    QVERIFY2(convert.err.contains(refusal), qPrintable(convert.err));
    // info says what the picture is, or that the module cannot.
    const Traced info = traced(program, {QStringLiteral("info"), QStringLiteral("photo.ppm")}, m_dir.path());
    QVERIFY2(info.exitCode == (refusal.isEmpty() ? 0 : 1), qPrintable(info.err));
    QFile::remove(placed);
}

// The last argument of each row has to be the output file, because the test removes it before the
// run and measures it afterwards.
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
    QFile::remove(file(arguments.last()));
    const TracedCalls traced = TraceCalls(QStringLiteral(CONVERTER_PATH), arguments,
                                          QStringLiteral("fsync,fdatasync,syncfs,sync_file_range"), m_dir.path());
    if (!traced.unavailable.isEmpty())
        QSKIP(qPrintable(traced.unavailable));
    QCOMPARE(traced.exitCode, 0);
    QVERIFY(QFileInfo(file(arguments.last())).size() > 0);
    QVERIFY2(traced.calls.contains(QStringLiteral("sync")) == synced, qPrintable(traced.calls));
}

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
