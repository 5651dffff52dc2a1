// Bad inputs through every way into the viewer: the file named at start-up,
// the Load command (called, and through the real Open dialog), and Paste.
// Each ends with at most one message, the normal pointer and a window that
// shows what the row says.
#include "faultsupport.h"
#include "testfiles.h"
#include "viewerreport.h"
#include "io/inputfile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

enum class Route { StartUp, Load, OpenDialog };
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(ViewerExpected)

namespace {

const QString Previous = QStringLiteral("previous text");
const QString BitmapText = QStringLiteral("Bitmap picture");
const QSize EmptyCanvas(239, 103);

QStringList tooShort(int size, int needed)
{
    return {QStringLiteral("too short"), QStringLiteral("(%1 of %2 bytes)").arg(size).arg(needed)};
}

QStringList cannotOpen(const QString &why)
{
    return {QStringLiteral("cannot be opened"), why};
}

ViewerExpected failed(const QStringList &reason, const QString &text1)
{
    return {reason, {}, text1, EmptyCanvas, {}, {}};
}

// The canvas as the Load rows leave it before the command: white, one black pixel.
QImage MarkedCanvas()
{
    QImage image(EmptyCanvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 4, qRgb(0, 0, 0));
    return image;
}

// Neither a TI file nor an image: the fixed message, and at Load the
// canvas and Text1 as they were.
ViewerExpected unknown(bool load)
{
    return {{}, QStringLiteral("The filetype of this file is unknown"), load ? Previous : QString(), EmptyCanvas,
            load ? MarkedCanvas() : QImage(), {}};
}

// A TI-92 picture that must load: its info text and picture sit beside it.
ViewerExpected shows(const QString &stem, QSize size)
{
    QFile info(FaultsFixture(stem + QStringLiteral(".info")));
    if (!info.open(QIODevice::ReadOnly))
        qFatal("missing %s.info", qPrintable(stem));
    const QImage picture = size.isEmpty() ? QImage() : PictureFixture(stem + QStringLiteral(".pbm"));
    // A text box keeps its lines apart with line feeds alone.
    const QString text = QString::fromLatin1(info.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return {{}, {}, text, size, picture, {}};
}

} // namespace

class ViewerInputsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void badInputs_data();
    void badInputs();
    void unreadableFile_data();
    void unreadableFile();
    void pasteWithoutPicture_data();
    void pasteWithoutPicture();
    void pasteTooLargeToDecode_data();
    void pasteTooLargeToDecode();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Rows for the start-up route and the two Load routes of one input.
    void addInput(const char *name, const QString &file, const ViewerExpected &startUp,
                  const ViewerExpected &load, bool viaDialog = true);

    QTemporaryDir m_dir;
};

void ViewerInputsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(PlaceBadInputs(m_dir.path()));
    // One byte past the limit, the rest of the file a hole.
    for (const char *name : {"huge.92i", "huge.png"}) {
        QFile huge(file(QLatin1String(name)));
        const QString start = QLatin1String(name).endsWith(u"png") ? FaultsFixture("faults/png-named.bmp")
                                                                   : FaultsFixture("codec/16x2.92i");
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write(ReadBytes(start)) > 0);
        QVERIFY(huge.resize(MostPictureFileBytes + 1));
    }
}

void ViewerInputsTest::addInput(const char *name, const QString &file, const ViewerExpected &startUp,
                                const ViewerExpected &load, bool viaDialog)
{
    QTest::addRow("%s, start-up", name) << Route::StartUp << file << startUp;
    QTest::addRow("%s, Load", name) << Route::Load << file << load;
    if (viaDialog)
        QTest::addRow("%s, Open dialog", name) << Route::OpenDialog << file << load;
}

void ViewerInputsTest::badInputs_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ViewerExpected>("expected");

    const QStringList directory = cannotOpen(QStringLiteral("directory"));
    const QStringList missing = cannotOpen(SystemReason(ENOENT));
    const QStringList pipe = cannotOpen(QStringLiteral("a named pipe, not a regular file"));

    // What a file is goes by its bytes: no bytes, or too few to be
    // anything, are no TI file.
    addInput("empty file", "empty.92i", unknown(false), unknown(true));
    addInput("1 byte", "one-byte.92i", unknown(false), unknown(true));
    addInput("header cut short", "header-only.92i", failed(tooShort(80, 92), {}),
             failed(tooShort(80, 92), Previous));
    addInput("bitmap cut short", "bitmap-cut-short.92i", failed(tooShort(95, 96), {}),
             failed(tooShort(95, 96), Previous));

    // Pictures of any size that the two fields can describe load.
    addInput("0 rows", "0-rows.92i", shows("codec/0-rows", {16, 0}), shows("codec/0-rows", {16, 0}));
    addInput("0 columns", "0-cols.92i", shows("codec/0-cols", {0, 5}), shows("codec/0-cols", {0, 5}));
    addInput("255 x 255", "255x255.92i", shows("faults/255x255", {255, 255}),
             shows("faults/255x255", {255, 255}));
    addInput("non-zero high bytes", "high.92i", shows("codec/high-bytes-ignored", {8, 3}),
             shows("codec/high-bytes-ignored", {8, 3}));

    // Typed into the dialog, a folder's name opens the folder instead.
    addInput("a directory", "folder.92i", failed(directory, {}), failed(directory, Previous), false);
    addInput("a missing file", "gone.92i", failed(missing, {}), failed(missing, Previous));
    addInput("spaces, quotes and non-ASCII", "my \"pic\" it's é€.92i", shows("codec/16x2", {16, 2}),
             shows("codec/16x2", {16, 2}), false);
    addInput("spaces, an apostrophe and non-ASCII", "my pic it's é€.92i", shows("codec/16x2", {16, 2}),
             shows("codec/16x2", {16, 2}));
    addInput("missing, with spaces, quotes and non-ASCII", "gone \"pic\" it's é€.92i",
             failed(missing, {}), failed(missing, Previous), false);

    // Named as a bitmap, a file is read as one at start-up as by Load.
    addInput("BMP cut short", "cut-short.bmp", failed({QStringLiteral("cut short")}, BitmapText),
             failed({QStringLiteral("cut short")}, BitmapText));
    // Refused by its header's size, before anything is decoded.
    const ViewerExpected hugeBitmap{{}, QStringLiteral("This picture is too large"), BitmapText, EmptyCanvas, {}, {}};
    addInput("BMP header claiming 100000 x 100000", "huge-header.bmp", hugeBitmap, hugeBitmap);
    const QImage png = QImage(FaultsFixture(QStringLiteral("faults/png-named.bmp")), "PNG").convertToFormat(QImage::Format_RGB32);
    const ViewerExpected pngShown{{}, {}, BitmapText, png.size(), png, {}};
    addInput("PNG named .bmp", "png-named.bmp", pngShown, pngShown);
    addInput("a directory named .bmp", "folder.bmp", failed(directory, BitmapText), failed(directory, BitmapText),
             false);
    addInput("a missing .bmp", "gone.bmp", failed(missing, BitmapText), failed(missing, BitmapText));
    // Cut or failing its own checks, an image is refused, not shown in part.
    const ViewerExpected cut = failed({QStringLiteral("The image is damaged: it ends before its picture does.")},
                                      BitmapText);
    addInput("cut JPEG", "cut.jpg", cut, cut);
    addInput("PNG without IEND", "no-iend.png", cut, cut);
    addInput("cut GIF", "cut.gif", cut, cut);
    const ViewerExpected badCrc = failed({QStringLiteral("The image is damaged: the checksum of its IDAT chunk is wrong.")},
                                         BitmapText);
    addInput("PNG with a CRC error", "bad-crc.png", badCrc, badCrc);
    // Each scan is a pass over the picture: refused before it is decoded.
    const ViewerExpected scans = failed({QStringLiteral("The image has too many scans to be a photograph (20000 scans).")},
                                        BitmapText);
    addInput("JPEG of 20,000 scans", "20000-scans.jpg", scans, scans);
    // Past the input limit, whatever the first bytes say, at once.
    const QStringList tooLarge{QStringLiteral("The file is larger than any picture file (over 64 MiB)")};
    addInput("a TI-92 picture past 64 MiB", "huge.92i", failed(tooLarge, {}), failed(tooLarge, Previous));
    addInput("a PNG past 64 MiB", "huge.png", failed(tooLarge, {}), failed(tooLarge, Previous));
    // Refused at once instead of waiting for a writer that never comes.
    addInput("a named pipe", "pipe.92i", failed(pipe, {}), failed(pipe, Previous));
    addInput("a named pipe named .bmp", "pipe.bmp", failed(pipe, BitmapText), failed(pipe, BitmapText));
}

void ViewerInputsTest::badInputs()
{
    QFETCH(Route, route);
    QFETCH(QString, name);
    QFETCH(ViewerExpected, expected);
    const QString path = file(name);

    if (route == Route::StartUp) {
        ModalScript script({PressOk()});
        Form1 form;
        form.startUp(path);
        VerifyViewer(ViewerReport::of(form, script.seen()), path, expected);
        return;
    }

    TestWindow window;
    // Something a failed load must either keep or clear.
    window.canvas().plotBlack(3, 4);
    window.text1()->setPlainText(Previous);
    QList<ModalScript::Action> actions{PressOk()};
    if (route == Route::OpenDialog)
        actions.prepend(ChooseFile(path));
    ModalScript script(actions);
    if (route == Route::OpenDialog)
        window.form.loadPicture();
    else
        window.form.loadPictureFile(path);
    VerifyViewer(ViewerReport::of(window.form, script.seen()), path, expected);
}

void ViewerInputsTest::unreadableFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text1");

    QTest::newRow("TI-92 file, start-up") << "startup" << "locked.92i" << "";
    QTest::newRow("TI-92 file, Load") << "load" << "locked.92i" << "";
    QTest::newRow("bitmap, start-up") << "startup" << "locked.bmp" << BitmapText;
    QTest::newRow("bitmap, Load") << "load" << "locked.bmp" << BitmapText;
}

void ViewerInputsTest::unreadableFile()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, text1);

    // Root reads any file, so the viewer runs as nobody in a child.
    const UnprivilegedFolder dir(QStringLiteral(VIEWER_CHILD), {"probe"});
    QVERIFY(dir.isValid());
    QSKIP_UNLESS_UNPRIVILEGED(dir);

    const QString path = dir.filePath(name);
    QVERIFY(CopyFixture(name.endsWith(u".bmp") ? "commands/cut-short.bmp" : "codec/16x2.92i", path));
    QVERIFY(QFile::setPermissions(path, {}));
    const ProcessRun run = RunProgram(QStringLiteral(VIEWER_CHILD), {command, path}, dir.path(),
                                      {.unprivileged = true});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.failure + run.err));
    QString error;
    const ViewerReport report = ViewerReport::fromJson(run.out.toUtf8(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    VerifyViewer(report, path, failed(cannotOpen(SystemReason(EACCES)), text1));
}

void ViewerInputsTest::pasteWithoutPicture_data()
{
    QTest::addColumn<QString>("before");   // the TI-92 picture loaded first
    QTest::addColumn<QString>("offer");    // "", "text", "broken PNG", "huge PNG" or "JPEG of many scans"
    QTest::addColumn<QStringList>("reason");   // of a message naming the clipboard
    QTest::addColumn<QString>("message");      // a message of its own
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QString>("picture");      // the picture kept; empty: all white

    QTest::newRow("empty clipboard") << "codec/16x2.92i" << "" << QStringList() << "" << QSize(16, 2) << "";
    QTest::newRow("text") << "codec/16x2.92i" << "text" << QStringList() << "" << QSize(16, 2) << "";
    // Image data that is no picture is said to be so, and the picture
    // stays: read as Load reads a file, a PNG that ends early is damaged.
    QTest::newRow("broken PNG data") << "codec/16x2.92i" << "broken PNG"
                                     << QStringList{"The image is damaged: it ends before its picture does."} << ""
                                     << QSize(16, 2) << "codec/16x2.pbm";
    QTest::newRow("JPEG data of 20,000 scans") << "codec/16x2.92i" << "JPEG of many scans"
                                               << QStringList{"The image has too many scans to be a photograph (20000 scans)."}
                                               << "" << QSize(16, 2) << "codec/16x2.pbm";
    QTest::newRow("PNG data past 64 MiB") << "codec/16x2.92i" << "huge PNG"
                                          << QStringList{"The file is larger than any picture file"} << ""
                                          << QSize(16, 2) << "codec/16x2.pbm";
    // Nothing pasted leaves the canvas of a large TI-92 picture, which is too large.
    QTest::newRow("empty clipboard over 255 x 255") << "faults/255x255.92i" << "" << QStringList()
                                                     << "This picture is too large" << EmptyCanvas << "";
}

void ViewerInputsTest::pasteWithoutPicture()
{
    QFETCH(QString, before);
    QFETCH(QString, offer);
    QFETCH(QStringList, reason);
    QFETCH(QString, message);
    QFETCH(QSize, canvas);
    QFETCH(QString, picture);

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (offer == u"text") {
        clipboard->setText(QStringLiteral("no picture here"));
    } else if (offer == u"JPEG of many scans") {
        QImage small(60, 40, QImage::Format_RGB32);
        small.fill(Qt::gray);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/jpeg"), ManyScanJpeg(small, 20000));
        clipboard->setMimeData(data);
    } else if (offer.endsWith(u"PNG")) {
        QByteArray png("\x89PNG\r\n\x1a\n broken");
        if (offer == u"huge PNG")
            png.append(QByteArray(MostPictureFileBytes, '\0'));
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        clipboard->setMimeData(data);
    }

    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(FaultsFixture(before)); });
    const QString info = window.text1Text();
    ModalScript script({PressOk()});
    window.form.pastePicture();
    VerifyViewer(ViewerReport::of(window.form, script.seen()), QStringLiteral("The picture on the clipboard"),
                 {reason, message, info, canvas, picture.isEmpty() ? QImage() : PictureFixture(picture), {}});
}

void ViewerInputsTest::pasteTooLargeToDecode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("format");

    // Larger than Qt's reader will decode at all (its allocation limit).
    QTest::newRow("6000 x 6000 PNG") << QSize(6000, 6000) << "image/png";
    QTest::newRow("20000 x 20 PNG") << QSize(20000, 20) << "image/png";
    QTest::newRow("6000 x 6000 bitmap") << QSize(6000, 6000) << "image/bmp";
    QTest::newRow("240 x 10 PNG") << QSize(240, 10) << "image/png";
}

// A picture too large for the canvas is refused as too large, however
// large: measured before it is decoded, not taken for an empty clipboard.
void ViewerInputsTest::pasteTooLargeToDecode()
{
    QFETCH(QSize, size);
    QFETCH(QString, format);

    QImage huge(size, QImage::Format_Mono);
    huge.fill(0);
    const QByteArray bytes = ImageBytes(huge, format == u"image/png" ? "PNG" : "BMP");
    QVERIFY(!bytes.isEmpty());
    auto *data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);

    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(FaultsFixture(QStringLiteral("codec/16x2.92i"))); });
    const QString info = window.text1Text();
    ModalScript script({PressOk()});
    window.form.pastePicture();
    VerifyViewer(ViewerReport::of(window.form, script.seen()), {},
                 {{}, QStringLiteral("This picture is too large"), info, EmptyCanvas, {}, {}});
    QVERIFY(window.canvas().fitting());
}

QTEST_MAIN(ViewerInputsTest)
#include "tst_viewerinputs.moc"
