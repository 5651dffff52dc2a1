// The viewer's Calculator menu on a real main window, against the
// simulated calculator on the virtual cable: Qt's own input dialogs and
// message boxes answered by the test, the progress dialog's Cancel clicked.

#include "commandtest.h"
#include "linktestsupport.h"
#include "testfiles.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

QImage blackWhite(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

ModalScript::Action typeText(const QString &text)
{
    return [text](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        dialog->setTextValue(text);
        dialog->accept();
    };
}

ModalScript::Action chooseItem(const QString &item)
{
    return [item](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        QVERIFY2(dialog->comboBoxItems().contains(item), qPrintable(dialog->comboBoxItems().join(u',')));
        dialog->setTextValue(item);
        dialog->accept();
    };
}

// Runs the converter on the same cable, to see what the calculator holds.
int converter(const QStringList &arguments, const QString &dir)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral(CONVERTER_PATH), arguments);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitCode();
}

} // namespace

class TestCalculatorMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuPlace();
    void screenshotOntoCanvas();
    void sendCanvas();
    void receiveOntoCanvas();
    void calculatorOff();
    void cancelScreenshot();
};

void TestCalculatorMenu::initTestCase()
{
    // The cable a user names for the viewer: the emulators' virtual one.
    qputenv("CORVANE_CABLE", "virtual");
}

// After "Save picture as...", before the separator and Exit.
void TestCalculatorMenu::menuPlace()
{
    TestWindow window;
    QMenu *file = window.form.findChild<QMenu *>(QStringLiteral("m1"));
    QVERIFY(file);
    QStringList items;
    for (QAction *action : file->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    const qsizetype save = items.indexOf(QStringLiteral("&Save picture as..."));
    const qsizetype calculator = items.indexOf(QStringLiteral("&Calculator"));
    QVERIFY2(save >= 0 && calculator > save, qPrintable(items.join(u'|')));
    QCOMPARE(items.mid(items.size() - 2), (QStringList{QStringLiteral("-"), QStringLiteral("E&xit")}));
    QMenu *sub = file->actions().at(calculator)->menu();
    QVERIFY(sub);
    QStringList subItems;
    for (QAction *action : sub->actions())
        subItems << action->text();
    QCOMPARE(subItems, (QStringList{QStringLiteral("Send picture"), QStringLiteral("Receive picture..."),
                                    QStringLiteral("Screenshot")}));
}

void TestCalculatorMenu::screenshotOntoCanvas()
{
    QTemporaryDir dir;
    const QString screen = dir.filePath(QStringLiteral("lcd.bin"));
    QVERIFY(WriteBytes(screen, ScreenBytes(240, 128)));
    SimulatedCalculator calc(QStringLiteral("ti89"), {}, screen);
    TestWindow window;
    ModalScript script({});
    window.action("calculatorScreenshot")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(blackWhite(window.canvas().image()), ScreenImage(QSize(160, 100)));
}

// The canvas goes as the calculator's kind, named as typed; what the
// calculator holds then is the canvas, as the converter sees it.
void TestCalculatorMenu::sendCanvas()
{
    QTemporaryDir dir;
    SimulatedCalculator calc(QStringLiteral("ti89"), {}, {});
    TestWindow window;
    window.form.loadPictureFile(QStringLiteral(CORVANE_TEST_DATA "/codec/239x103-random.92i"));
    const QImage shown = blackWhite(window.canvas().image());
    ModalScript script({typeText(QStringLiteral("sent")), PressOk()});
    window.action("calculatorSend")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().first().text, QStringLiteral("sent is on the TI-89 now."));

    QCOMPARE(converter({QStringLiteral("receive"), QStringLiteral("--output-dir"), dir.path(), QStringLiteral("sent")}, dir.path()), 0);
    QCOMPARE(converter({QStringLiteral("convert"), dir.filePath(QStringLiteral("sent.89i")), dir.filePath(QStringLiteral("sent.png"))},
                       dir.path()), 0);
    QCOMPARE(blackWhite(QImage(dir.filePath(QStringLiteral("sent.png")))), shown);
}

// The calculator's list to choose from; the chosen picture is shown with
// its information, as Load shows a file.
void TestCalculatorMenu::receiveOntoCanvas()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("edge.9xi"));
    QCOMPARE(converter({QStringLiteral("convert"), QStringLiteral(CORVANE_TEST_DATA "/codec/239x103-random.92i"), picture}, dir.path()), 0);
    SimulatedCalculator calc(QStringLiteral("ti92p"), {}, {});
    QCOMPARE(converter({QStringLiteral("send"), picture}, dir.path()), 0);

    TestWindow window;
    ModalScript script({chooseItem(QStringLiteral("main\\edge"))});
    window.action("calculatorReceive")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());

    TestWindow loaded;
    loaded.form.loadPictureFile(picture);
    QCOMPARE(window.canvas().image(), loaded.canvas().image());
    QCOMPARE(window.text1Text(), loaded.text1Text());
}

void TestCalculatorMenu::calculatorOff()
{
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--off")}, {});
    TestWindow window;
    const QImage before = window.canvas().image();
    ModalScript script({PressOk()});
    window.action("calculatorScreenshot")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(script.messages().first().text.startsWith(QStringLiteral("The calculator does not answer: switch it on")),
             qPrintable(script.messages().first().text));
    QCOMPARE(window.canvas().image(), before);
}

// A screen coming slowly shows its progress, the window keeps answering,
// and Cancel stops it with the canvas as it was.
void TestCalculatorMenu::cancelScreenshot()
{
    QTemporaryDir dir;
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--slow")}, {});
    TestWindow window;
    const QImage before = window.canvas().image();
    bool sawProgress = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&] {
        auto *progress = window.form.findChild<QProgressDialog *>(QStringLiteral("linkProgress"));
        if (!progress || !progress->isVisible() || progress->value() <= 0)
            return;
        sawProgress = true;
        clicker.stop();
        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    clicker.start(20);
    ModalScript script({PressOk()});
    window.action("calculatorScreenshot")->trigger();
    QVERIFY(sawProgress);
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.messages().first().text, QStringLiteral("Cancelled taking a screenshot."));
    QCOMPARE(window.canvas().image(), before);
}

QTEST_MAIN(TestCalculatorMenu)
#include "tst_calculatormenu.moc"
