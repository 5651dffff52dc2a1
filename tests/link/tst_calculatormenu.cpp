// The viewer's Calculator menu on a real main window, against the
// simulated calculator on the virtual cable: Qt's own input dialogs and
// message boxes answered by the test, the progress dialog's Cancel clicked.

#include "commandtest.h"
#include "linktestsupport.h"
#include "testfiles.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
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

// Presses the button of a message box that reads so.
ModalScript::Action pressButton(const QString &text)
{
    return [text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, qPrintable(modal->metaObject()->className()));
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(u'&') == text) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button %1 in \"%2\"").arg(text, box->text())));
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
    void lyingCalculator_data();
    void lyingCalculator();
    void linkProcessEnds();
    void unknownCalculator_data();
    void unknownCalculator();
    void receivedNameChoosesNoPlace_data();
    void receivedNameChoosesNoPlace();
    void sendAsksBeforeReplacing_data();
    void sendAsksBeforeReplacing();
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

void TestCalculatorMenu::lyingCalculator_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QStringList>("lies");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("said");
    const QStringList small{QStringLiteral("--announce"), QStringLiteral("2"), QStringLiteral("--data-bytes"),
                            QStringLiteral("65000")};
    const QStringList screen{QStringLiteral("--data-bytes"), QStringLiteral("65000")};
    const QStringList endless{QStringLiteral("--endless-list")};
    const QString more = QStringLiteral("The calculator sent more than it announced while receiving ");
    QTest::newRow("TI-89: receive, 2 announced and 65000 sent") << "ti89" << small << "calculatorReceive"
                                                                << more + "main\\pic";
    QTest::newRow("TI-83 Plus: receive, 2 announced and 65000 sent") << "ti83p" << small << "calculatorReceive"
                                                                     << more + "Pic1";
    QTest::newRow("TI-89: a screen of 65000 bytes") << "ti89" << screen << "calculatorScreenshot"
        << "The calculator sent a screen of 65000 bytes, where its screen holds 3840";
    QTest::newRow("TI-83 Plus: a screen of 65000 bytes") << "ti83p" << screen << "calculatorScreenshot"
        << "The calculator sent a screen of 65000 bytes, where its screen holds 768";
    const QString list = QStringLiteral("The calculator's list of variables does not end");
    QTest::newRow("TI-89: more folders than any calculator has") << "ti89" << endless << "calculatorReceive" << list;
    QTest::newRow("TI-83 Plus: a list without end") << "ti83p" << endless << "calculatorReceive" << list;
}

// A calculator that lies is stopped before the link libraries copy what
// it sends: the window stays up, says so, and its canvas is as it was.
void TestCalculatorMenu::lyingCalculator()
{
    QFETCH(QString, sim);
    QFETCH(QStringList, lies);
    QFETCH(QString, action);
    QFETCH(QString, said);
    const QString name = sim == u"ti83p" ? QStringLiteral("Pic1") : QStringLiteral("pic");
    SimulatedCalculator calc(sim, QStringList{QStringLiteral("--hold"), name} + lies, {});
    TestWindow window;
    const QImage before = window.canvas().image();
    QList<ModalScript::Action> answers;
    if (action == u"calculatorReceive" && !lies.contains(QStringLiteral("--endless-list")))
        answers << chooseItem(sim == u"ti83p" ? name : QStringLiteral("main\\") + name);
    answers << PressOk();
    ModalScript script(answers);
    window.action(action.toLatin1().constData())->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(script.messages().last().text.startsWith(said), qPrintable(script.messages().last().text));
    QCOMPARE(window.canvas().image(), before);
    QVERIFY(window.form.isVisible());
}

// The link process killed in the middle of a transfer (as a library's
// fault would kill it): the window stays up and says so.
void TestCalculatorMenu::linkProcessEnds()
{
    qputenv("CORVANE_TEST_LINK_PROGRAM", FAKELINK_PATH);
    qputenv("FAKELINK_FAULT", "signal");
    TestWindow window;
    const QImage before = window.canvas().image();
    ModalScript script({chooseItem(QStringLiteral("main\\pic")), PressOk()});
    window.action("calculatorReceive")->trigger();
    qunsetenv("CORVANE_TEST_LINK_PROGRAM");
    qunsetenv("FAKELINK_FAULT");
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(script.messages().last().text.startsWith(
                 QStringLiteral("The link process ended unexpectedly while receiving main\\pic (it was killed by signal 11")),
             qPrintable(script.messages().last().text));
    QCOMPARE(window.canvas().image(), before);
    QVERIFY(window.form.isVisible());
}

void TestCalculatorMenu::unknownCalculator_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"calculatorSend", "calculatorReceive", "calculatorScreenshot"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// A calculator of no row of the family's table is refused by every item,
// as it connects, and the canvas stays as it was.
void TestCalculatorMenu::unknownCalculator()
{
    QFETCH(QString, action);
    qputenv("CORVANE_TEST_LINK_PROGRAM", FAKELINK_PATH);
    qputenv("FAKELINK_FAULT", "nspire");
    TestWindow window;
    const QImage before = window.canvas().image();
    ModalScript script({PressOk()});
    window.action(action.toLatin1().constData())->trigger();
    qunsetenv("CORVANE_TEST_LINK_PROGRAM");
    qunsetenv("FAKELINK_FAULT");
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.messages().last().text, QStringLiteral("The calculator (Nspire, model 15) is not one this program knows."));
    QCOMPARE(window.canvas().image(), before);
}

void TestCalculatorMenu::receivedNameChoosesNoPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("strayFile");   // where the name would have put it, from the temporary folder
    QTest::newRow("a folder up") << "../x" << "../x.89i";
    QTest::newRow("an absolute path") << "/tmp/x" << "/tmp/x.89i";
}

// A picture received is shown from a file named with only the name's
// letters, digits and _, in the viewer's own temporary folder, wherever
// the calculator's name would lead.
void TestCalculatorMenu::receivedNameChoosesNoPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, strayFile);
    QTemporaryDir dir;
    const QString inner = dir.filePath(QStringLiteral("inner"));
    QVERIFY(QDir().mkpath(inner));
    const QString stray = strayFile.startsWith(u'/') ? strayFile : QDir::cleanPath(inner + u'/' + strayFile);
    QFile::remove(stray);
    SimulatedCalculator calc(QStringLiteral("ti89"), {QStringLiteral("--hold"), name}, {});
    TestWindow window;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(inner));
    ModalScript script({chooseItem(QStringLiteral("main\\") + name)});
    window.action("calculatorReceive")->trigger();
    qputenv("TMPDIR", oldTemp);
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(!QFile::exists(stray), qPrintable(stray));
    QCOMPARE(EntriesOf(inner), QStringList());
    // The picture is on the canvas, as the converter receives it.
    const QString received = dir.filePath(QStringLiteral("received"));
    QCOMPARE(converter({QStringLiteral("receive"), QStringLiteral("-d"), received, name}, dir.path()), 0);
    const QStringList files = EntriesOf(received);
    QVERIFY2(files.size() == 1, qPrintable(files.join(u',')));
    TestWindow loaded;
    loaded.form.loadPictureFile(received + u'/' + files.first());
    QCOMPARE(window.canvas().image(), loaded.canvas().image());
}

void TestCalculatorMenu::sendAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("answer");
    QTest::newRow("TI-89, Replace") << "ti89" << "Replace";
    QTest::newRow("TI-89, Cancel") << "ti89" << "Cancel";
    QTest::newRow("TI-83 Plus, Replace") << "ti83p" << "Replace";
    QTest::newRow("TI-83 Plus, Cancel") << "ti83p" << "Cancel";
}

// Send to a name the calculator holds asks first; Cancel leaves the
// calculator's picture as it was, Replace writes the canvas over it.
void TestCalculatorMenu::sendAsksBeforeReplacing()
{
    QFETCH(QString, sim);
    QFETCH(QString, answer);
    const bool z80 = sim == u"ti83p";
    const QString name = z80 ? QStringLiteral("Pic1") : QStringLiteral("pic");
    const QString suffix = z80 ? QStringLiteral("8xi") : QStringLiteral("89i");
    QTemporaryDir dir;
    SimulatedCalculator calc(sim, {QStringLiteral("--hold"), name}, {});
    const QString held = dir.filePath(QStringLiteral("held"));
    QCOMPARE(converter({QStringLiteral("receive"), QStringLiteral("-d"), held, name}, dir.path()), 0);

    TestWindow window;
    // Small enough for a TI-83 Plus picture.
    window.form.loadPictureFile(QStringLiteral(CORVANE_TEST_DATA "/codec/20x3-odd-bpr.92i"));
    QList<ModalScript::Action> answers;
    if (!z80)
        answers << typeText(name);
    answers << pressButton(answer);
    if (answer == u"Replace")
        answers << PressOk();
    ModalScript script(answers);
    window.action("calculatorSend")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    const QString asked = script.seen().at(z80 ? 0 : 1).text;
    QCOMPARE(asked, QStringLiteral("%1 is already on the %2. Replace it?")
                        .arg(z80 ? name : QStringLiteral("main\\") + name, z80 ? QStringLiteral("TI-83 Plus / TI-84 Plus")
                                                                                : QStringLiteral("TI-89")));

    const QString after = dir.filePath(QStringLiteral("after"));
    QCOMPARE(converter({QStringLiteral("receive"), QStringLiteral("-d"), after, name}, dir.path()), 0);
    const QByteArray now = ReadBytes(after + u'/' + name + u'.' + suffix);
    const QByteArray before = ReadBytes(held + u'/' + name + u'.' + suffix);
    if (answer == u"Cancel")
        QCOMPARE(now, before);
    else
        QVERIFY(now != before);
}

QTEST_MAIN(TestCalculatorMenu)
#include "tst_calculatormenu.moc"
