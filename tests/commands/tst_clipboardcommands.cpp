// Copy and Paste against the system clipboard, and which of them Ctrl+C
// and Ctrl+V reach depending on the keyboard focus.
#include "commandtest.h"
#include "testfiles.h"
#include "tifilesoracle.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

QClipboard *Clipboard()
{
    return QGuiApplication::clipboard();
}

// The image as another program offers it: encoded, under its MIME type only.
void OfferEncoded(const QImage &image, const char *format, const QString &mimeType)
{
    const QByteArray bytes = ImageBytes(image, format);
    QVERIFY(!bytes.isEmpty());
    // The clipboard takes ownership in setMimeData(), so there is no delete here.
    auto *data = new QMimeData;
    // With no ready-made Qt image on offer, a paste has to decode these bytes.
    data->setData(mimeType, bytes);
    Clipboard()->setMimeData(data);
}

// Opens the menu and clicks the item, as the user does.
void ClickMenuItem(QMenu *menu, QAction *item)
{
    // popup() returns at once, unlike exec(), so the test itself can go on to click.
    menu->popup(menu->parentWidget()->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // An item is not a widget of its own; the click goes to the menu at the item's place, which is
    // known once the menu is on screen.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

} // namespace

class ClipboardCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void copiesLoadedPicture();
    void pastes_data();
    void pastes();
    void refusesTooLarge_data();
    void refusesTooLarge();
    void pasteWithoutImageClears();
    void pastedPictureSavesBlackOnly();
    void shortcutsFollowFocus();
};

void ClipboardCommandsTest::init()
{
    // QtTest calls init() before every test and every data row. The clipboard outlives them all,
    // so without this a paste could find the picture of the row before.
    Clipboard()->clear();
}

void ClipboardCommandsTest::copiesLoadedPicture()
{
    QTemporaryDir dir;
    // Reduced to black and white beforehand, so the file can hold it without loss and the copy can
    // be compared with the original.
    const QImage picture = BlackOnly(TestPattern(20, 12));
    QCOMPARE(WriteWithTifiles(dir.filePath("pic.92I"), "pic", "main", picture), QString());
    TestWindow window;
    RunQuietly([&] { window.form.loadPictureFile(dir.filePath("pic.92I")); });
    // Taken after the load and before the copy, to show that copying changes neither the text nor
    // the canvas.
    const QString info = window.text1Text();
    const QImage before = window.canvas().image();

    RunQuietly([&] { window.action("m21")->trigger(); });
    // Brought to RGB32 first, as the clipboard may return another format.
    QCOMPARE(Rgb32(Clipboard()->image()), picture);
    QCOMPARE(window.canvas().image(), before);
    QCOMPARE(window.text1Text(), info);
}

void ClipboardCommandsTest::pastes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mimeType");   // empty: a Qt image

    // The largest picture a paste accepts; refusesTooLarge_data() goes one pixel past it in each
    // direction.
    QTest::newRow("at the limit") << QSize(239, 103) << QString();
    QTest::newRow("one pixel") << QSize(1, 1) << QString();
    QTest::newRow("PNG data") << QSize(30, 20) << "image/png";
    QTest::newRow("bitmap data") << QSize(30, 20) << "image/bmp";
}

void ClipboardCommandsTest::pastes()
{
    QFETCH(QSize, size);
    QFETCH(QString, mimeType);

    const QImage picture = TestPattern(size.width(), size.height());
    if (mimeType.isEmpty())
        Clipboard()->setImage(picture);
    else
        OfferEncoded(picture, mimeType == u"image/png" ? "PNG" : "BMP", mimeType);

    TestWindow window;
    // A marker text: a paste must leave it alone, where loading a file would describe that file.
    window.text1()->setPlainText(QStringLiteral("last file"));
    RunQuietly([&] { window.action("m22")->trigger(); });
    QCOMPARE(window.canvas().innerWidth(), size.width());
    QCOMPARE(window.canvas().innerHeight(), size.height());
    QCOMPARE(Rgb32(window.canvas().image()), picture);
    QCOMPARE(window.text1Text(), QStringLiteral("last file"));
}

void ClipboardCommandsTest::refusesTooLarge_data()
{
    QTest::addColumn<QSize>("size");

    // The first two rows break one limit by a single pixel, so the width and the height are each
    // checked separately.
    QTest::newRow("240 x 10") << QSize(240, 10);
    QTest::newRow("239 x 104") << QSize(239, 104);
    QTest::newRow("300 x 50") << QSize(300, 50);
}

void ClipboardCommandsTest::refusesTooLarge()
{
    QFETCH(QSize, size);

    Clipboard()->setImage(TestPattern(size.width(), size.height()));
    TestWindow window;
    window.text1()->setPlainText(QStringLiteral("last file"));
    // Has to stand before the paste, which does not return until its message has been answered.
    ModalScript script({PressOk()});
    window.form.pastePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.seen().size(), 1);
    VerifyPlainMessage(script.seen().first(), QStringLiteral("This picture is too large"));
    // Paste never touches the pointer.
    QVERIFY(!script.seen().first().hourglass);

    // The box still has room for the full 239 x 103 and 2 pixels more each way, so the refused
    // picture has not resized it.
    QCOMPARE(window.form.canvasBox()->size(), QSize(241, 105));
    QVERIFY(IsBlank(window.canvas().image()));
    QCOMPARE(window.text1Text(), QStringLiteral("last file"));
}

void ClipboardCommandsTest::pasteWithoutImageClears()
{
    TestWindow window;
    // A first paste gives the canvas a size and black pixels of its own, so that the clearing
    // below can be seen.
    Clipboard()->setImage(TestPattern(50, 20));
    RunQuietly([&] { window.form.pastePicture(); });
    QCOMPARE(window.canvas().innerWidth(), 50);

    Clipboard()->setText(QStringLiteral("no picture here"));
    RunQuietly([&] { window.form.pastePicture(); });
    // Without an image on the clipboard the size of the last picture stays and only its pixels
    // turn white.
    QCOMPARE(window.canvas().innerWidth(), 50);
    QCOMPARE(window.canvas().innerHeight(), 20);
    QVERIFY(IsBlank(window.canvas().image()));
}

void ClipboardCommandsTest::pastedPictureSavesBlackOnly()
{
    QTemporaryDir dir;
    const QImage picture = TestPattern(37, 15);
    Clipboard()->setImage(picture);
    TestWindow window;
    RunQuietly([&] { window.form.pastePicture(); });

    // Two windows in this order: the file dialog, then the message about shades. The name is typed
    // without a suffix, and the file read below is pasted.92I.
    ModalScript script({ChooseFile(dir.filePath("pasted")), PressOk()});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    // messages() leaves out the file dialog, so one entry remains of the two windows seen.
    QCOMPARE(script.messages().size(), 1);
    VerifyShadesMessage(script.messages().first(), picture);

    const TifilesPicture read = ReadWithTifiles(dir.filePath("pasted.92I"));
    QCOMPARE(read.error, QString());
    QVERIFY(read.checksumOk);
    // The variable takes its name from the file, without the suffix.
    QCOMPARE(read.varName, QStringLiteral("pasted"));
    QCOMPARE(read.folder, QStringLiteral("main"));
    // The grey and nearly black pixels have become white in the file, while the canvas was given
    // the full pattern.
    QCOMPARE(read.picture, BlackOnly(picture));
}

void ClipboardCommandsTest::shortcutsFollowFocus()
{
    TestWindow window;
    // Watches the whole test and is checked at its end. The popup menus used below are not modal
    // windows, so they do not count as unexpected.
    ModalScript noWindows({});
    // Key shortcuts and focusWidget() work only in an active window, so the test waits for that
    // before the first key.
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QPlainTextEdit *text1 = window.text1();
    PictureCanvas &canvas = window.canvas();
    // One black pixel, so that the copied picture can be told from an empty canvas.
    canvas.plotBlack(1, 1);

    // The canvas has the focus from the start: the picture commands run.
    QCOMPARE(QApplication::focusWidget(), window.form.canvasBox());
    QTest::keyClick(window.form.canvasBox(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Rgb32(Clipboard()->image()), Rgb32(canvas.image()));
    Clipboard()->setImage(TestPattern(12, 5));
    QTest::keyClick(window.form.canvasBox(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Rgb32(canvas.image()), TestPattern(12, 5));

    // In Text1 the keys copy and paste its text, as in any text box.
    text1->setFocus();
    QCOMPARE(QApplication::focusWidget(), text1);
    text1->setPlainText(QStringLiteral("TI Variable : pic"));
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard()->text(), QStringLiteral("TI Variable : pic"));
    // Copying text replaces all the clipboard held, the picture pasted just before included.
    QVERIFY(Clipboard()->image().isNull());
    // Drops the selection and goes to the end. Otherwise the paste would replace the selected text
    // with itself, and nothing would show that it ran.
    text1->moveCursor(QTextCursor::End);
    QTest::keyClick(text1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text1->toPlainText(), QStringLiteral("TI Variable : picTI Variable : pic"));
    // The same Ctrl+V must not have reached the picture command as well.
    QCOMPARE(Rgb32(canvas.image()), TestPattern(12, 5));

    // The menu items run the picture commands wherever the focus is.
    auto *m2 = window.form.findChild<QMenu *>(QStringLiteral("m2"));
    QVERIFY(m2);
    // The focus is still in Text1 and the clipboard still holds its text, so a picture found there
    // afterwards can come only from the menu item.
    ClickMenuItem(m2, window.action("m21"));
    QCOMPARE(Rgb32(Clipboard()->image()), TestPattern(12, 5));
    Clipboard()->setImage(TestPattern(8, 3));
    ClickMenuItem(m2, window.action("m22"));
    QCOMPARE(Rgb32(canvas.image()), TestPattern(8, 3));
    // Text1 had the focus during the menu's paste, and its text is still unchanged.
    QCOMPARE(text1->toPlainText(), QStringLiteral("TI Variable : picTI Variable : pic"));
    QVERIFY2(noWindows.complete(), noWindows.describe().constData());
}

// Creates a full QApplication, which the windows, menus and clipboard here need.
QTEST_MAIN(ClipboardCommandsTest)
#include "tst_clipboardcommands.moc"
