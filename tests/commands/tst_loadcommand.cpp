// Load picture through the real Open dialog, and the same loads by
// dropping the file on the window.
#include "commandtest.h"
#include "testfiles.h"
#include "tifilesoracle.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Writes sample pictures once into a temporary folder, then loads them into a fresh window and
// checks the canvas, Text1, the messages and the pointer. Rows built by addRoutes come in pairs,
// one per Route, and load() turns the route into a scripted Open dialog or a drop on the window.
// The ModalScript has to exist before a load starts, because dialogs and messages are answered
// while the loading call is still running. MarkWindow first leaves a pixel and a text behind, so
// that kept, cleared and replaced contents can be told apart.
enum class Route { Dialog, Drop };
// Qt Test stores table cells as variants, so Route is declared as a metatype for addColumn<Route>
// and QFETCH.
Q_DECLARE_METATYPE(Route)

namespace {

const QString Previous = QStringLiteral("previous text");

QImage SixteenByTwo()
{
    // Bitmap bytes 0x80, 0x01, 0xFF, 0x00.
    QImage image = WhiteImage(16, 2);
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 0)})
        image.setPixel(p, qRgb(0, 0, 0));
    for (int x = 0; x < 8; ++x)
        image.setPixel(x, 1, qRgb(0, 0, 0));
    return image;
}

// Something on the canvas and in Text1 that a load must keep or replace.
void MarkWindow(TestWindow &window)
{
    window.canvas().plotBlack(3, 4);
    window.text1()->setPlainText(Previous);
}

} // namespace

// Qt Test runs initTestCase once before the other slots, and calls a slot ending in _data first to
// build the rows for the slot of the same name. The tests share the files in m_dir but only read
// them, and each makes its own TestWindow, so they do not depend on their order.
class LoadCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loads_data();
    void loads();
    void refusesTooLarge_data();
    void refusesTooLarge();
    void unknownType_data();
    void unknownType();
    void failures_data();
    void failures();
    void cancelChangesNothing();
    void openDialogSetUp();
    void dropTakesOneLocalFile_data();
    void dropTakesOneLocalFile();
    void dropOnInformationBoxLoads();

private:
    // Only builds the path and does not look whether the file exists; the rows with gone.bmp and
    // gone.92I rely on that.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Loads by the route, answering each message with OK; the messages seen.
    QList<ModalSeen> load(TestWindow &window, Route route, const QString &path, int messages);
    // Adds one row per route. The callback runs once for each row and must append the values for
    // the columns after "route", in the order they were declared.
    void addRoutes(const char *name, std::function<void(QTestData &)> columns);

    // The folder and the files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void LoadCommandTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 239 x 103 is the largest bitmap that loads. The files wide.bmp (240 x 10) and tall.bmp (239
    // x 104) each pass the limit by one pixel in a single direction, so width and height are
    // tested apart.
    QVERIFY(TestPattern(239, 103).save(file("max.bmp"), "BMP"));
    QVERIFY(TestPattern(16, 8).save(file("PIC.bmp"), "BMP"));
    QVERIFY(TestPattern(240, 10).save(file("wide.bmp"), "BMP"));
    QVERIFY(TestPattern(239, 104).save(file("tall.bmp"), "BMP"));
    // The helper hands back a text, and an empty one is the success case. Comparing instead of
    // verifying prints that text when the writing fails.
    QCOMPARE(WriteWithTifiles(file("pic.92i"), "pic", "main", SixteenByTwo()), QString());
    QCOMPARE(WriteWithTifiles(file("BIG.92I"), "big", "main", BlackOnly(TestPattern(250, 120))), QString());
    // The same bytes under a misleading name and under none, for the rows that show the name does
    // not decide. QFile::copy refuses to overwrite, so the target names must be new in the folder.
    QVERIFY(QFile::copy(file("pic.92i"), file("PIC.TXT")));
    QVERIFY(QFile::copy(file("pic.92i"), file("picture")));
    for (const char *name : {"cut-short.bmp", "not-a-bitmap.bmp", "too-short.92I", "cut-short.8ci2"})
        QVERIFY(QFile::copy(CommandsFixture(name), file(name)));
    for (const char *name : {"pattern-lossless.webp", "pattern.tiff"})
        QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/images/") + QLatin1String(name), file(name)));
    QByteArray noise(300, '\0');
    // A fixed formula instead of random numbers gives the same file in each run: the bytes start
    // 13, 151, 38 and stay within 0 to 250.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QVERIFY(WriteBytes(file("noise.TXT"), noise));
}

QList<ModalSeen> LoadCommandTest::load(TestWindow &window, Route route, const QString &path, int messages)
{
    // The actions are used up in the order the windows appear, so the file choice has to stand
    // before the presses of OK. A drop opens no dialog and starts with the messages.
    QList<ModalScript::Action> actions;
    if (route == Route::Dialog)
        actions << ChooseFile(path);
    for (int i = 0; i < messages; ++i)
        actions << PressOk();
    // Made before the load, since loadPicture returns only after its dialog has been answered.
    ModalScript script(actions);
    if (route == Route::Dialog)
        window.form.loadPicture();
    else
        [&] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QVERIFY(DropOn(&window.form, &data));
        }();
    // QVERIFY leaves its function with a plain return, which does not compile where a value is
    // returned. The void lambda gives it something to leave; after a failure load() still goes on
    // and returns the messages.
    [&] { QVERIFY2(script.complete(), script.describe().constData()); }();
    return script.messages();
}

void LoadCommandTest::addRoutes(const char *name, std::function<void(QTestData &)> columns)
{
    for (const Route route : {Route::Dialog, Route::Drop}) {
        // The route goes in first because the tables declare "route" as their first column. The
        // row names read like "WebP, dialog" and "WebP, drop".
        QTestData &row = QTest::addRow("%s, %s", name, route == Route::Dialog ? "dialog" : "drop") << route;
        columns(row);
    }
}

void LoadCommandTest::loads_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("info");   // as Text1 shows it, one line per paragraph

    const QString bitmap = QStringLiteral("Bitmap picture");
    addRoutes("bitmap at the limit", [&](QTestData &row) {
        row << "max.bmp" << TestPattern(239, 103) << bitmap;
    });
    addRoutes("bitmap, lower-case extension", [&](QTestData &row) {
        row << "PIC.bmp" << TestPattern(16, 8) << bitmap;
    });
    addRoutes("TI-92, lower-case extension", [&](QTestData &row) {
        // The size is 7 bytes more than the bitmap: 16 columns take 2 bytes a row, 2 rows make 4,
        // and 4 + 7 = 11.
        row << "pic.92i" << SixteenByTwo()
            << "TI Variable : pic\nTI Folder : main\nRows :  2\nCols :  16\nSize :  11 bytes";
    });
    // The bytes say what a file is, not its name.
    const QString sixteenByTwo = QStringLiteral("TI Variable : pic\nTI Folder : main\nRows :  2\nCols :  16\nSize :  11 bytes");
    addRoutes("TI-92 named .TXT", [&](QTestData &row) { row << "PIC.TXT" << SixteenByTwo() << sixteenByTwo; });
    addRoutes("TI-92 without extension", [&](QTestData &row) { row << "picture" << SixteenByTwo() << sixteenByTwo; });
    // Through Qt's image plugins, the picture ImageMagick wrote.
    const QImage pattern(QStringLiteral(CORVANE_TEST_DATA "/images/pattern.pbm"));
    // The expected picture comes from a PBM of the same pattern, so the WebP and TIFF readers are
    // not checked against themselves.
    addRoutes("WebP", [&](QTestData &row) { row << "pattern-lossless.webp" << pattern << bitmap; });
    addRoutes("TIFF", [&](QTestData &row) { row << "pattern.tiff" << pattern << bitmap; });
    // The limit is for bitmaps only.
    addRoutes("TI-92 beyond the limit", [&](QTestData &row) {
        // Both 250 and 120 are over the bitmap limit. A row takes 32 bytes, as 250 bits are
        // rounded up to whole bytes, so the size is 32 x 120 + 7 = 3847.
        row << "BIG.92I" << BlackOnly(TestPattern(250, 120))
            << "TI Variable : big\nTI Folder : main\nRows :  120\nCols :  250\nSize :  3847 bytes";
    });
}

void LoadCommandTest::loads()
{
    QFETCH(Route, route);
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    QFETCH(QString, info);

    TestWindow window;
    MarkWindow(window);
    // No OK is scripted, so a load that succeeds must not put up a message.
    const QList<ModalSeen> messages = load(window, route, file(name), 0);
    QVERIFY(messages.isEmpty());

    QCOMPARE(window.canvas().innerWidth(), picture.width());
    QCOMPARE(window.canvas().innerHeight(), picture.height());
    // The box is one pixel larger than the picture on each side: 16 x 2 gives a box of 18 x 4.
    QCOMPARE(window.form.canvasBox()->size(), picture.size() + QSize(2, 2));
    // Both sides are brought to one pixel format first, because QImage compares more than the
    // visible colours when the formats differ.
    QCOMPARE(Rgb32(window.canvas().image()), Rgb32(picture));
    QCOMPARE(window.text1Text(), info);
    QVERIFY(!Hourglass());
}

void LoadCommandTest::refusesTooLarge_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");

    addRoutes("240 x 10", [](QTestData &row) { row << "wide.bmp"; });
    addRoutes("239 x 104", [](QTestData &row) { row << "tall.bmp"; });
}

void LoadCommandTest::refusesTooLarge()
{
    QFETCH(Route, route);
    QFETCH(QString, name);

    TestWindow window;
    MarkWindow(window);
    // Start from a canvas of another size, which the refusal resets.
    QCOMPARE(load(window, route, file("PIC.bmp"), 0).size(), 0);
    // PIC.bmp has left the canvas at 16 x 8, so the checks for 239 x 103 below can pass only if
    // the refusal really resets the size.
    const QList<ModalSeen> messages = load(window, route, file(name), 1);
    QCOMPARE(messages.size(), 1);
    VerifyPlainMessage(messages.first(), QStringLiteral("This picture is too large"));
    // The pointer is already normal while this message is up, unlike the message for an unknown
    // type.
    QVERIFY(!messages.first().hourglass);

    QCOMPARE(window.canvas().innerWidth(), 239);
    QCOMPARE(window.canvas().innerHeight(), 103);
    QVERIFY(IsBlank(window.canvas().image()));
    QCOMPARE(window.text1Text(), QStringLiteral("Bitmap picture"));
    QVERIFY(!Hourglass());
}

void LoadCommandTest::unknownType_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");

    // Neither a TI file nor an image, whatever the name says.
    addRoutes("noise named .TXT", [](QTestData &row) { row << "noise.TXT"; });
    addRoutes("text named .bmp", [](QTestData &row) { row << "not-a-bitmap.bmp"; });
}

void LoadCommandTest::unknownType()
{
    QFETCH(Route, route);
    QFETCH(QString, name);

    TestWindow window;
    MarkWindow(window);
    // A copy of the marked canvas from before the load. QImage shares its data until one side is
    // changed, so later drawing does not reach this copy.
    const QImage before = window.canvas().image();
    const QList<ModalSeen> messages = load(window, route, file(name), 1);
    QCOMPARE(messages.size(), 1);
    VerifyPlainMessage(messages.first(), QStringLiteral("The filetype of this file is unknown"));
    // The normal pointer comes back only once the message is gone.
    QVERIFY(messages.first().hourglass);
    QVERIFY(!Hourglass());

    // An unknown type is found out before anything is cleared: the marked pixel and the old text
    // both survive, where a failed read leaves a blank canvas.
    QCOMPARE(window.canvas().image(), before);
    QCOMPARE(window.text1Text(), Previous);
}

void LoadCommandTest::failures_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // What Text1 holds after the failure. A bitmap has already put its line there when the read
    // fails, while a TI file writes its lines only after a good read, so the old text stays.
    QTest::addColumn<QString>("text1");

    const QString bitmap = QStringLiteral("Bitmap picture");
    addRoutes("bitmap cut short", [&](QTestData &row) { row << "cut-short.bmp" << "cut short" << bitmap; });
    addRoutes("TI-92 file too short", [&](QTestData &row) { row << "too-short.92I" << "too short" << Previous; });
    // A TI-84 Evo file cut short holds no variable to find: a picture that
    // cannot be read, not a group.
    addRoutes("TI-84 Evo file cut short", [&](QTestData &row) {
        row << "cut-short.8ci2" << "The picture cannot be read: the file is too short for its picture" << Previous;
    });
    // The Open dialog takes a name that does not exist.
    QTest::newRow("missing bitmap, dialog") << Route::Dialog << "gone.bmp" << "cannot be opened" << bitmap;
    // Neither missing file has bytes to look at, so here the extension decides which kind of
    // failure is expected. There are no drop rows for them.
    QTest::newRow("missing TI-92 file, dialog") << Route::Dialog << "gone.92I" << "cannot be opened" << Previous;
}

void LoadCommandTest::failures()
{
    QFETCH(Route, route);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(QString, text1);

    TestWindow window;
    MarkWindow(window);
    const QList<ModalSeen> messages = load(window, route, file(name), 1);
    QCOMPARE(messages.size(), 1);
    VerifyFailureMessage(messages.first(), file(name), reason);
    // A failed check inside VerifyFailureMessage returns only from that helper, so the test has to
    // stop itself here.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!messages.first().hourglass);
    QVERIFY(!Hourglass());

    // The canvas was cleared before the read failed.
    QCOMPARE(window.canvas().innerWidth(), 239);
    QCOMPARE(window.canvas().innerHeight(), 103);
    QVERIFY(IsBlank(window.canvas().image()));
    QCOMPARE(window.text1Text(), text1);
}

void LoadCommandTest::cancelChangesNothing()
{
    TestWindow window;
    MarkWindow(window);
    const QImage before = window.canvas().image();
    ModalScript script({CancelDialog()});
    window.form.loadPicture();
    QVERIFY2(script.complete(), script.describe().constData());
    // Just the Open dialog was seen; cancelling brings no message after it.
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(window.canvas().image(), before);
    QCOMPARE(window.text1Text(), Previous);
    QVERIFY(!Hourglass());
}

void LoadCommandTest::openDialogSetUp()
{
    TestWindow window;
    ModalScript script({CancelDialog()});
    // Goes through the window's action instead of calling loadPicture, so the link between the two
    // is tested as well.
    window.action("M12")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    // Copied, so that it stays valid whatever seen() returns.
    const ModalSeen dialog = script.seen().first();
    QCOMPARE(dialog.kind, ModalSeen::FileDialog);
    QVERIFY(!dialog.save);
    QVERIFY(dialog.qtDialog);
    // The entry Load has always offered comes first, every kind the viewer
    // opens next, then the family's other pictures, groups, images and all files.
    QCOMPARE(dialog.nameFilters.value(0), QStringLiteral("92I and BMP pictures (*.92I *.BMP)"));
    // value() gives an empty string past the end of the list, so a missing filter fails the
    // comparison instead of stopping the program.
    const QString all = dialog.nameFilters.value(1);
    QVERIFY2(all.startsWith(QStringLiteral("All pictures (")), qPrintable(all));
    // The space or bracket after the pattern is part of the search. Without it "*.8CI" would also
    // be found inside "*.8CI2", and a missing entry would go unnoticed.
    for (const char *pattern : {"*.92I", "*.9XI", "*.V2I", "*.89I", "*.73I", "*.82I", "*.83I", "*.8XI", "*.8CI", "*.8CA", "*.8CI2", "*.8CA2", "*.85I", "*.86I", "*.92G", "*.9XG",
                                "*.V2G", "*.89G", "*.8XG", "*.BMP", "*.PNG", "*.GIF", "*.JPG", "*.JPEG"})
        QVERIFY2(all.contains(QLatin1String(pattern) + u' ') || all.endsWith(QLatin1String(pattern) + u')'), pattern);
    QCOMPARE(dialog.nameFilters.value(2), QStringLiteral("TI-92 Plus, Voyage 200 and TI-89 pictures (*.9XI *.V2I *.89I)"));
    QCOMPARE(dialog.nameFilters.value(3), QStringLiteral("TI-83, TI-83 Plus / TI-84 Plus, TI-84 Plus CE, TI-84 Evo, TI-85, "
                                                         "TI-86, TI-73 and TI-82 pictures (*.83I *.8XI *.8CI *.8CA *.8CI2 "
                                                         "*.8CA2 *.85I *.86I *.73I *.82I)"));
    QCOMPARE(dialog.nameFilters.value(4), QStringLiteral("Group files (*.92G *.9XG *.V2G *.89G *.83G *.8XG *.73G *.82G *.85G *.86G)"));
    QVERIFY2(dialog.nameFilters.value(5).startsWith(QStringLiteral("Images (")), qPrintable(dialog.nameFilters.value(5)));
    // Only the start of this filter and these four patterns are fixed; other image types may stand
    // beside them.
    for (const char *pattern : {"*.PNG", "*.GIF", "*.JPG", "*.JPEG"})
        QVERIFY2(dialog.nameFilters.value(5).contains(QLatin1String(pattern)), pattern);
    QCOMPARE(dialog.nameFilters.value(6), QStringLiteral("All files (*)"));
    QCOMPARE(dialog.nameFilters.size(), 7);
}

void LoadCommandTest::dropTakesOneLocalFile_data()
{
    QTest::addColumn<QList<QUrl>>("urls");

    // Both files would load if dropped singly, so it is their number that has the drop refused.
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(file("pic.92i")),
                                              QUrl::fromLocalFile(file("PIC.bmp"))};
    QTest::newRow("web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/pic.92i"))};
    QTest::newRow("no address") << QList<QUrl>{};
}

void LoadCommandTest::dropTakesOneLocalFile()
{
    QFETCH(QList<QUrl>, urls);

    TestWindow window;
    // Without this a real drag never reaches the window.
    QVERIFY(window.form.acceptDrops());
    MarkWindow(window);
    QMimeData data;
    data.setUrls(urls);
    // Text travels along in each row, so even the drop without an address carries something, and a
    // file name given as plain text must not be taken for a file.
    data.setText(QStringLiteral("pic.92i"));
    // An empty script: a refused drop is expected to open no window at all.
    ModalScript script({});
    QVERIFY(!DropOn(&window.form, &data));
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(window.text1Text(), Previous);
}

void LoadCommandTest::dropOnInformationBoxLoads()
{
    // The text box would otherwise take the file's address as text.
    TestWindow window;
    window.form.show();
    // Waits until the window is really on the screen, so that the text box is laid out before the
    // drop is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    MarkWindow(window);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("pic.92i"))});
    ModalScript script({});
    auto *box = window.form.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    // QPlainTextEdit is a scroll area and receives drags on its viewport, so the drop is aimed
    // there and not at the box itself.
    QVERIFY(DropOn(box->viewport(), &data));
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(window.text1Text().startsWith(QStringLiteral("TI Variable : ")), qPrintable(window.text1Text()));
}

// Q_OBJECT is used in a source file, so the moc output has to be included after the class.
QTEST_MAIN(LoadCommandTest)
#include "tst_loadcommand.moc"
