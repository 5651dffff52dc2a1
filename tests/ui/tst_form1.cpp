#include "ui/messagebox.h"
#include "canvas/picturebox.h"
#include "ui/ti.h"
#include "uitestsupport.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Navy = qRgb(0, 0, 128);

QPoint expectedPlace(const QWidget &window)
{
    const QRect screen = window.screen()->geometry();
    const QSize outer = window.frameGeometry().size();
    return {screen.x() + (screen.width() - outer.width()) / 2,
            screen.y() + (screen.height() - outer.height()) / 4};
}

bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != White)
                return false;
        }
    }
    return true;
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { QCOMPARE(QGuiApplication::overrideCursor(), nullptr); }

    void startUpWithoutFile()
    {
        Form1 window;
        window.startUp(QString());

        QVERIFY(window.isVisible());
        QCOMPARE(window.pos(), expectedPlace(window));
        const PictureBox *canvas = window.canvasBox();
        QCOMPARE(canvas->size(), QSize(241, 105));
        QVERIFY(isBlank(canvas->canvas().image()));
        QCOMPARE(child<QPlainTextEdit>(window, "Text1")->toPlainText(), QString());
        QCOMPARE(child<QLabel>(window, "Label1")->text(), QString());
        QCOMPARE(child<QLabel>(window, "loadl")->text(), QString());
        QCOMPARE(window.focusWidget(), canvas);
    }

    void startUpWithFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("info");

        QTest::newRow("92i") << "shape.92i" << 60 << 30
                             << "TI Variable : shape\nTI Folder : main\nRows :  30\nCols :  60\nSize :  247 bytes";
        // Start-up reads whatever it is given as a TI-92 picture, unless its
        // name says it is an image.
        QTest::newRow("txt extension") << "shape.txt" << 17 << 5
                                       << "TI Variable : shape\nTI Folder : main\nRows :  5\nCols :  17\nSize :  22 bytes";
        QTest::newRow("no extension") << "shape" << 17 << 5
                                      << "TI Variable : shape\nTI Folder : main\nRows :  5\nCols :  17\nSize :  22 bytes";
        QTest::newRow("spaces in the path") << "my pictures/a b.92i" << 8 << 1
                                            << "TI Variable : shape\nTI Folder : main\nRows :  1\nCols :  8\nSize :  8 bytes";
        // Taller and wider than the window: the canvas grows, the window not.
        QTest::newRow("larger than the window") << "big.92i" << 255 << 200
                                                << "TI Variable : shape\nTI Folder : main\nRows :  200\nCols :  255\nSize :  6407 bytes";
    }
    void startUpWithFile()
    {
        QFETCH(QString, fileName);
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QString, info);

        const QString path = m_dir.filePath(fileName);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QImage pattern = FixturePattern(cols, rows);
        QVERIFY(WriteBytes(path, EncodeFixture(pattern, QStringLiteral("shape"))));

        Form1 window;
        const QSize windowSize = window.size();
        PictureBox *canvas = window.canvasBox();
        // What the window looks like while the file is being read.
        bool readUnderHourglass = false;
        bool shownBeforeRead = false;
        QPoint placeDuringRead;
        connect(&canvas->canvas(), &PictureCanvas::resized, this, [&] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            readUnderHourglass = cursor && cursor->shape() == Qt::WaitCursor;
            shownBeforeRead = window.isVisible();
            placeDuringRead = window.pos();
        });

        window.startUp(path);

        QVERIFY(readUnderHourglass);
        QVERIFY(shownBeforeRead);
        QCOMPARE(placeDuringRead, expectedPlace(window));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(canvas->size(), QSize(cols + 2, rows + 2));
        QCOMPARE(canvas->canvas().image(), pattern);
        const auto *text1 = child<QPlainTextEdit>(window, "Text1");
        QCOMPARE(text1->toPlainText(), info);
        QCOMPARE(text1->document()->blockCount(), 5);
        QCOMPARE(window.size(), windowSize);
    }

    void startUpWithUnreadableFile_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing") << "missing.92i" << "cannot be opened";
        QTest::newRow("directory") << "." << "cannot be opened";
        QTest::newRow("too short") << "short.92i" << "too short";
        // Quotes are part of the path, so this names no file.
        QTest::newRow("quoted") << "\"shape.92i\"" << "cannot be opened";
    }
    void startUpWithUnreadableFile()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, reason);

        QVERIFY(WriteBytes(m_dir.filePath(QStringLiteral("shape.92i")),
                           EncodeFixture(FixturePattern(20, 10), QStringLiteral("shape"))));
        QVERIFY(WriteBytes(m_dir.filePath(QStringLiteral("short.92i")),
                           EncodeFixture(FixturePattern(20, 10), QStringLiteral("shape")).left(0x5C + 10)));
        const QString path = commandLine == u"." ? m_dir.path()
                           : commandLine.startsWith(u'"') ? u'"' + m_dir.filePath(commandLine.mid(1))
                                                          : m_dir.filePath(commandLine);

        QString title;
        QString text;
        QString buttons;
        bool hourglassDuringMessage = true;
        ModalAnswer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons += button->text();
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            hourglassDuringMessage = QGuiApplication::overrideCursor() != nullptr;
            box->button(QMessageBox::Ok)->click();
        });

        Form1 window;
        window.startUp(path);

        QVERIFY(answer.answered());
        QCOMPARE(title, QStringLiteral("TI-92 Corvane 2.0"));
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(buttons, QStringLiteral("OK"));
        QVERIFY(!hourglassDuringMessage);
        QVERIFY(window.isVisible());
        QCOMPARE(window.canvasBox()->size(), QSize(241, 105));
        QVERIFY(isBlank(window.canvasBox()->canvas().image()));
        QCOMPARE(child<QPlainTextEdit>(window, "Text1")->toPlainText(), QString());
    }

    void mainWindow()
    {
        Form1 window;
        window.startUp(QString());

        QCOMPARE(window.windowTitle(), QStringLiteral("TI-92 Corvane 2.0"));
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(32, 32)));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));

        QWidget *client = window.centralWidget();
        QCOMPARE(client->geometry(), QRect(0, window.menuBar()->height(), 384, 133));
        QCOMPARE(window.height(), window.menuBar()->height() + 133);
        // Bare background between the canvas and the information box.
        QCOMPARE(client->grab().toImage().pixel(255, 60), qRgb(192, 192, 192));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");

        QTest::newRow("Picture1") << "Picture1" << QRect(9, 12, 241, 105);
        QTest::newRow("Label2") << "Label2" << QRect(262, 15, 63, 13);
        QTest::newRow("Text1") << "Text1" << QRect(261, 33, 112, 84);
        QTest::newRow("Label1") << "Label1" << QRect(10, 118, 115, 13);
        QTest::newRow("loadl") << "loadl" << QRect(340, 2, 39, 13);
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);

        Form1 window;
        window.startUp(QString());
        const QWidget *control = window.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), window.centralWidget());
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        // A label is read out as the text it shows, its role beside it;
        // an empty one as its role, never nameless.
        if (const auto *label = qobject_cast<const QLabel *>(control)) {
            const QString role = accessibleText(control, QAccessible::Description);
            QVERIFY(!role.isEmpty());
            QCOMPARE(accessibleName(control), label->text().isEmpty() ? role : label->text());
        } else {
            QVERIFY(!accessibleName(control).isEmpty());
        }
    }

    void controlLooks()
    {
        Form1 window;
        window.startUp(QString());

        QCOMPARE(window.canvasBox()->cursor().shape(), Qt::CrossCursor);

        auto *label2 = child<QLabel>(window, "Label2");
        QCOMPARE(label2->text(), QStringLiteral("Informations :"));
        QVERIFY(label2->font().underline());
        // The underline must show inside the label's 13 pixels: some row
        // of the grab is navy across most of the text.
        const QImage heading = label2->grab().toImage();
        int longestNavyRow = 0;
        for (int y = 0; y < heading.height(); ++y) {
            int navy = 0;
            for (int x = 0; x < heading.width(); ++x)
                navy += heading.pixel(x, y) == Navy;
            longestNavyRow = qMax(longestNavyRow, navy);
        }
        QVERIFY2(longestNavyRow > 40, qPrintable(QString::number(longestNavyRow)));

        auto *text1 = child<QPlainTextEdit>(window, "Text1");
        QVERIFY(!text1->isReadOnly());
        QCOMPARE(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Five info lines fit without scrolling.
        text1->setPlainText(QStringLiteral("TI Variable : picture\nTI Folder : main\nRows :  103\nCols :  239\nSize :  3097 bytes"));
        text1->moveCursor(QTextCursor::End);
        QVERIFY(text1->cursorRect().bottom() < text1->viewport()->height());
        QCOMPARE(text1->verticalScrollBar()->value(), 0);

        // Label1 must hold the widest readout.
        auto *label1 = child<QLabel>(window, "Label1");
        QVERIFY(QFontMetrics(label1->font()).horizontalAdvance(QStringLiteral("x = 238  y = 102")) <= label1->width());
        QVERIFY(QFontMetrics(label2->font()).horizontalAdvance(label2->text()) <= label2->width());
    }

    void tabOrder()
    {
        Form1 window;
        window.startUp(QString());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.canvasBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(window, "Text1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.canvasBox());
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");

        QTest::newRow("M12") << "M12" << "Load picture..." << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("m14") << "m14" << "&Save picture as..." << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("import") << "import" << "&Import picture..." << QKeySequence(QStringLiteral("Ctrl+I"));
        QTest::newRow("enlarge") << "enlarge" << "&Enlarged view" << QKeySequence(QStringLiteral("Ctrl+E"));
        QTest::newRow("m3") << "m3" << "E&xit" << QKeySequence();
        QTest::newRow("m21") << "m21" << "&Copy" << QKeySequence(QStringLiteral("Ctrl+C"));
        QTest::newRow("m22") << "m22" << "&Paste" << QKeySequence(QStringLiteral("Ctrl+V"));
        QTest::newRow("m4") << "m4" << "&About..." << QKeySequence();
    }
    void menuItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);

        Form1 window;
        const QAction *item = window.findChild<QAction *>(name);
        QVERIFY(item);
        QCOMPARE(item->text(), caption);
        QCOMPARE(item->shortcut(), shortcut);
        QVERIFY(item->isEnabled());
        QVERIFY(item->isVisible());
        QVERIFY(!item->isCheckable());
    }

    // Alt+F and a letter reach every entry of the File menu the program
    // added, each by a letter of its own; Load has always had none.
    void fileMenuLetters()
    {
        Form1 window;
        const auto *m1 = child<QMenu>(window, "m1");
        QStringList letters;
        QStringList without;
        for (const QAction *item : m1->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            const qsizetype amp = text.indexOf(u'&');
            if (amp < 0 || amp + 1 >= text.size()) {
                without << text;
                continue;
            }
            letters << text.mid(amp + 1, 1).toLower();
        }
        QCOMPARE(without, QStringList{QStringLiteral("Load picture...")});
        QStringList unique = letters;
        unique.removeDuplicates();
        QVERIFY2(unique.size() == letters.size(), qPrintable(letters.join(u' ')));
        QCOMPARE(letters.size(), m1->actions().size() - 2);
    }

    void menuOrder()
    {
        Form1 window;
        const auto *m1 = child<QMenu>(window, "m1");
        const auto *m2 = child<QMenu>(window, "m2");
        const auto *m4 = window.findChild<QAction *>(QStringLiteral("m4"));
        QCOMPARE(m1->title(), QStringLiteral("&File"));
        QCOMPARE(m2->title(), QStringLiteral("&Clipboard"));

        QCOMPARE(window.menuBar()->actions(), (QList<QAction *>{m1->menuAction(), m2->menuAction(), const_cast<QAction *>(m4)}));
        QCOMPARE(m4->menu(), nullptr);

        QStringList file;
        for (const QAction *item : m1->actions())
            file << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
        // The table's own items keep their order; new ones come after Save, Exit stays last.
        QCOMPARE(file, (QStringList{"M12", "m14", "import", "enlarge", "calculator", "-", "m3"}));
        QCOMPARE(m1->actions().at(5)->objectName(), QStringLiteral("mm"));

        QStringList clipboard;
        for (const QAction *item : m2->actions())
            clipboard << item->objectName();
        QCOMPARE(clipboard, (QStringList{"m21", "m22"}));
    }

    void pointerReadout_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QString>("readout");

        QTest::newRow("top left") << QPoint(0, 0) << "x = 000  y = 000";
        QTest::newRow("5, 42") << QPoint(5, 42) << "x = 005  y = 042";
        QTest::newRow("bottom right") << QPoint(238, 102) << "x = 238  y = 102";
    }
    void pointerReadout()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QString, readout);

        Form1 window;
        window.startUp(QString());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto *label1 = child<QLabel>(window, "Label1");

        // The widget's (0,0) is the frame; the picture starts one pixel in.
        QTest::mouseMove(window.canvasBox(), pixel + QPoint(1, 1));
        QCOMPARE(label1->text(), readout);
        QCOMPARE(accessibleName(label1), readout);
        QCOMPARE(accessibleText(label1, QAccessible::Description), QStringLiteral("Pointer position"));
    }

    void pointerLeavingKeepsLastPosition()
    {
        Form1 window;
        window.startUp(QString());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto *label1 = child<QLabel>(window, "Label1");

        QTest::mouseMove(window.canvasBox(), QPoint(6, 43));
        QCOMPARE(label1->text(), QStringLiteral("x = 005  y = 042"));
        QTest::mouseMove(window.canvasBox(), QPoint(0, 20));   // onto the frame
        QTest::mouseMove(child<QWidget>(window, "Text1"), QPoint(20, 20));
        QCOMPARE(label1->text(), QStringLiteral("x = 005  y = 042"));
    }

    void aboutOpensFromTheMenuBarAtOnce()
    {
        Form1 window;
        window.startUp(QString());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction *m4 = window.findChild<QAction *>(QStringLiteral("m4"));

        QString opened;
        bool dropDownOpen = true;
        ModalAnswer answer([&](QWidget *modal) {
            opened = modal->objectName();
            dropDownOpen = QApplication::activePopupWidget() != nullptr;
            modal->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        });
        QMenuBar *bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m4).center());

        QVERIFY(answer.answered());
        QCOMPARE(opened, QStringLiteral("Form2"));
        QVERIFY(!dropDownOpen);
    }

    // Both end the event loop straight away, with no question asked.
    void endingTheProgram_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("File, Exit") << true;
        QTest::newRow("closing the window") << false;
    }
    void endingTheProgram()
    {
        QFETCH(bool, viaExit);

        Form1 window;
        window.startUp(QString());
        QAction *m3 = window.findChild<QAction *>(QStringLiteral("m3"));
        QTimer::singleShot(0, &window, [&] {
            if (viaExit)
                m3->trigger();
            else
                window.close();
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        failsafe.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
