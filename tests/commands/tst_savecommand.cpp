// Save picture as through the real Save As dialog; what it writes is read
// back by libtifiles and by a hand-made bitmap decoder.
#include "commandtest.h"
#include "testfiles.h"
#include "filesizelimit.h"
#include "tifilesoracle.h"
#include "io/writesafety.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/resource.h>

namespace {

// Every text the progress label showed while a save ran, and what
// assistive technology read out for it at that moment.
class ProgressSeen : public QObject
{
public:
    // Installing the filter here means that only paints after construction are recorded, so a test
    // builds this object before it starts the save. Qt drops the filter by itself when this object
    // is destroyed.
    explicit ProgressSeen(QLabel *label) : m_label(label) { label->installEventFilter(this); }

    // texts and names grow together, one entry in each for a paint, so the same index in both
    // speaks of the same moment. A repaint with unchanged text adds the same text again.
    QStringList texts;
    QStringList names;

protected:
    // Paint events are watched because they tell what really reached the screen: a text that is
    // set and replaced before the label is painted never gets into the lists. Returning false lets
    // the label go on and paint itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            texts << m_label->text();
            // The query can give null; "(none)" is stored then, which keeps both lists equally
            // long and makes a later comparison fail with something readable.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(m_label);
            names << (face ? face->text(QAccessible::Name) : QStringLiteral("(none)"));
        }
        return false;
    }

private:
    // Not owned; it is used only while the label itself is receiving an event.
    QLabel *m_label;
};

} // namespace

// Each test sets up a ModalScript with the answers to the dialogs it expects, starts the save and
// then looks at three things: the modal windows seen, the files in the temporary folder and the
// state left in the window. The script has to exist before the save starts, and complete() is
// checked before its records are used, since seen().at(0) and messages().first() need entries to
// be there.
class SaveCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Set up as the viewer is at its start.
    void initTestCase() { GuardWrites(); }
    // QtTest calls init and cleanup around every data row as well as every plain test, so each row
    // starts with an empty folder and may reuse names such as pic.92I.
    void init();
    void cleanup();

    void savesTi92_data();
    void savesTi92();
    void progressIsReadOutAsShown();
    void savesBitmap_data();
    void savesBitmap();
    void saveDialogSetUp();
    void refusesTooLarge_data();
    void refusesTooLarge();
    void unknownType();
    void cancelWritesNothing();
    void replacesWithoutAsking();
    void nameFailures_data();
    void nameFailures();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Folders are left out, so the source folder of loadBitmap does not count as something a save
    // wrote. Hidden files are included, so that a file named .92I or a leftover starting with a
    // dot shows up.
    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    // Puts a picture on the canvas the way the user would: from a bitmap file.
    void loadBitmap(TestWindow &window, const QImage &picture);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SaveCommandTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SaveCommandTest::cleanup()
{
    // Destroying the QTemporaryDir removes the folder with all that the row wrote into it.
    m_dir.reset();
}

void SaveCommandTest::loadBitmap(TestWindow &window, const QImage &picture)
{
    // Kept in a folder of its own, apart from what the saves write.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("source")));
    const QString source = file(QStringLiteral("source/picture.bmp"));
    QVERIFY(picture.save(source, "BMP"));
    RunQuietly([&] { window.form.loadPictureFile(source); });
    // Establishes that the canvas holds exactly this picture, so that the tests may compare a
    // saved file with the picture they passed in.
    QCOMPARE(Rgb32(window.canvas().image()), Rgb32(picture));
}

void SaveCommandTest::savesTi92_data()
{
    // The null image stands for "load nothing", which savesTi92 replaces by the white picture it
    // expects the start canvas to hold.
    QTest::addColumn<QImage>("picture");   // null: the canvas as it starts
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("varName");

    // The only row where typed and written differ: the dialog's default suffix turns "pic" into
    // "pic.92I". An extension that was typed keeps its case, as the next row shows.
    QTest::newRow("start canvas, typed without extension") << QImage() << "pic" << "pic.92I" << "pic";
    QTest::newRow("lower-case extension") << TestPattern(20, 9) << "pic.92i" << "pic.92i" << "pic";
    QTest::newRow("name up to the first dot") << TestPattern(16, 3) << "a.b.92I" << "a.b.92I" << "a";
    // Both limits at once: 239 x 103 is the largest picture that may be saved, and eight
    // characters the longest name. One more of either is refused in refusesTooLarge and
    // nameFailures.
    QTest::newRow("eight characters") << TestPattern(239, 103) << "abcdefgh.92I" << "abcdefgh.92I" << "abcdefgh";
    // None of the 60 pixels is pure black, so the file comes out without a single black pixel and
    // the message about shades has to appear.
    QImage grey(12, 5, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    QTest::newRow("grey, comes out blank") << grey << "grey.92I" << "grey.92I" << "grey";
    QTest::newRow("black and white") << BlackOnly(TestPattern(30, 10)) << "bw.92I" << "bw.92I" << "bw";
}

void SaveCommandTest::savesTi92()
{
    QFETCH(QImage, picture);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, varName);

    TestWindow window;
    if (picture.isNull())
        picture = WhiteImage(239, 103);
    else
        loadBitmap(window, picture);
    // Kept to show at the end that saving leaves the canvas as it was, although the file holds
    // black and white only.
    const QImage canvasBefore = window.canvas().image();
    // Only pure black survives: whatever else was neither black nor white is told.
    const qsizetype shaded = ShadedPixels(picture);

    // The second answer is added only when a message is due. A message that fails to come leaves
    // the script incomplete, and one too many shows in the count of messages below.
    QList<ModalScript::Action> actions{ChooseFile(file(typed))};
    if (shaded > 0)
        actions << PressOk();
    ModalScript script(actions);
    // Goes through the menu action, where the other tests call the form directly, so this test
    // also covers the connection between the two.
    window.action("m14")->trigger();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(files(), QStringList{written});
    const QList<ModalSeen> messages = script.messages();
    QCOMPARE(messages.size(), shaded > 0 ? 1 : 0);
    if (shaded > 0)
        VerifyShadesMessage(messages.first(), picture);

    const TifilesPicture read = ReadWithTifiles(file(written));
    QCOMPARE(read.error, QString());
    QVERIFY(read.checksumOk);
    QCOMPARE(read.varName, varName);
    QCOMPARE(read.folder, QStringLiteral("main"));
    QCOMPARE(read.comment, QStringLiteral("Corvane 2 (VESTRAND)"));
    QCOMPARE(read.type, 0x10);
    QCOMPARE(read.cols, picture.width());
    QCOMPARE(read.rows, picture.height());
    // A row takes whole bytes, and five more bytes are counted with the data. For 20 x 9 that is
    // 27 / 8 = 3 bytes a row, 3 * 9 + 5 = 32; for 239 x 103 it is 30 * 103 + 5 = 3095.
    QCOMPARE(read.dataSize, (picture.width() + 7) / 8 * picture.height() + 5);
    QCOMPARE(read.picture, BlackOnly(picture));

    QCOMPARE(window.loadl()->text(), QString());
    QVERIFY(!Hourglass());
    QCOMPARE(window.canvas().image(), canvasBefore);
}

void SaveCommandTest::progressIsReadOutAsShown()
{
    TestWindow window;
    ProgressSeen progress(window.loadl());
    ModalScript script({ChooseFile(file("pic.92I"))});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());

    // Read out as it is shown; while it shows nothing, as what it is.
    QStringList spoken = progress.texts;
    // With the empty texts replaced, the list says what should have been spoken at each paint, so
    // one comparison covers the whole run.
    std::replace(spoken.begin(), spoken.end(), QString(), QStringLiteral("Save progress"));
    QCOMPARE(progress.names, spoken);
    // indexOf gives the first place of a text, or -1 when it was never painted. Asking for start
    // >= 0 and strictly rising places therefore also proves that all three figures were shown.
    const qsizetype start = progress.texts.indexOf(QStringLiteral("000 %"));
    const qsizetype half = progress.texts.indexOf(QStringLiteral("050 %"));
    const qsizetype done = progress.texts.indexOf(QStringLiteral("100 %"));
    QVERIFY2(start >= 0 && start < half && half < done, qPrintable(progress.texts.join(u'|')));
    QCOMPARE(progress.texts.last(), QString());
    // The description is asked for after the save, when the label is empty again: it names the
    // label's purpose whatever the text says.
    QCOMPARE(QAccessible::queryAccessibleInterface(window.loadl())->text(QAccessible::Description),
             QStringLiteral("Save progress"));
}

void SaveCommandTest::savesBitmap_data()
{
    QTest::addColumn<QString>("typed");

    // The TI-92 entry is the selected filter; the name decides.
    QTest::newRow("PIC.bmp") << "PIC.bmp";
    QTest::newRow("pic.BMP") << "pic.BMP";
}

void SaveCommandTest::savesBitmap()
{
    QFETCH(QString, typed);

    TestWindow window;
    // 21 pixels of three bytes make 63, which a bitmap fills up to 64, the next multiple of four.
    // A writer or reader that forgets the padding slips by one byte with each row.
    const QImage picture = TestPattern(21, 7);   // rows of 63 bytes need padding
    loadBitmap(window, picture);
    // Blackens the last pixel, bottom right, after loading. The file must then hold the canvas as
    // it is now, not the picture that was loaded, and an error at the end of a row or of the file
    // shows.
    window.canvas().plotBlack(20, 6);

    ModalScript script({ChooseFile(file(typed))});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(files(), QStringList{typed});

    QString why;
    const QImage decoded = DecodeBmp24(ReadBytes(file(typed)), &why);
    QVERIFY2(!decoded.isNull(), qPrintable(why));
    QCOMPARE(decoded, Rgb32(window.canvas().image()));
    QCOMPARE(decoded.pixel(20, 6), qRgb(0, 0, 0));
    QVERIFY(!Hourglass());
}

void SaveCommandTest::saveDialogSetUp()
{
    TestWindow window;
    // One cancel for the Save dialog and one for the Open dialog after it; seen() lists them in
    // that order.
    ModalScript script({CancelDialog(), CancelDialog()});
    window.form.savePicture();
    // The default extension stays set for the next Open.
    window.form.loadPicture();
    QVERIFY2(script.complete(), script.describe().constData());

    const ModalSeen save = script.seen().at(0);
    QCOMPARE(save.kind, ModalSeen::FileDialog);
    QVERIFY(save.save);
    QVERIFY(save.qtDialog);
    QVERIFY(!save.confirmsOverwrite);
    QCOMPARE(save.defaultSuffix, QStringLiteral("92I"));
    // The two entries Save has always offered keep their places.
    QCOMPARE(save.nameFilters, (QStringList{QStringLiteral("TI-92 pictures (*.92I)"),
                                            QStringLiteral("Bitmap pictures (*.BMP)"),
                                            QStringLiteral("TI-92 Plus pictures (*.9XI)"),
                                            QStringLiteral("Voyage 200 pictures (*.V2I)"),
                                            QStringLiteral("TI-89 pictures (*.89I)"),
                                            QStringLiteral("TI-83 pictures (*.83I)"),
                                            QStringLiteral("TI-83 Plus / TI-84 Plus pictures (*.8XI)"),
                                            QStringLiteral("TI-84 Plus CE pictures (*.8CI)"),
                                            QStringLiteral("TI-84 Plus CE images (*.8CA)"),
                                            QStringLiteral("TI-84 Evo pictures (*.8CI2)"),
                                            QStringLiteral("TI-84 Evo images (*.8CA2)"),
                                            QStringLiteral("TI-85 pictures (*.85I)"),
                                            QStringLiteral("TI-86 pictures (*.86I)"),
                                            QStringLiteral("TI-73 pictures (*.73I)"),
                                            QStringLiteral("TI-82 pictures (*.82I)"),
                                            QStringLiteral("PNG pictures (*.PNG)")}));
    const ModalSeen open = script.seen().at(1);
    QVERIFY(!open.save);
    QCOMPARE(open.defaultSuffix, QStringLiteral("92I"));
}

void SaveCommandTest::refusesTooLarge_data()
{
    // Each row is one too large in a single direction, 240 against 239 and 104 against 103, so
    // width and height are each shown to be checked alone.
    QTest::addColumn<QSize>("size");

    QTest::newRow("240 x 10") << QSize(240, 10);
    QTest::newRow("239 x 104") << QSize(239, 104);
}

void SaveCommandTest::refusesTooLarge()
{
    QFETCH(QSize, size);

    // Only a TI-92 picture can grow the canvas beyond the limit.
    TestWindow window;
    const QString source = file("large.92I");
    // Written by libtifiles, not by the viewer, which would refuse to save a picture of this size.
    QCOMPARE(WriteWithTifiles(source, "large", "main", BlackOnly(TestPattern(size.width(), size.height()))), QString());
    RunQuietly([&] { window.form.loadPictureFile(source); });
    QCOMPARE(window.canvas().innerWidth(), size.width());

    ModalScript script({PressOk()});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.seen().size(), 1);   // no dialog
    VerifyPlainMessage(script.seen().first(), QStringLiteral("This picture is too large"));
    // The file the test itself wrote is the only one there, so the refusal came before anything
    // was created.
    QCOMPARE(files(), QStringList{QStringLiteral("large.92I")});
    QCOMPARE(window.canvas().innerWidth(), size.width());
}

void SaveCommandTest::unknownType()
{
    TestWindow window;
    // The name has a dot, so the dialog adds no default suffix and the unknown type reaches the
    // save itself.
    ModalScript script({ChooseFile(file("pic.txt")), PressOk()});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    const QList<ModalSeen> messages = script.messages();
    QCOMPARE(messages.size(), 1);
    VerifyPlainMessage(messages.first(), QStringLiteral("The filetype of this file is unknown"));
    // Here the message comes while the hourglass is still showing, unlike the name and write
    // failures, whose messages come after it is gone. The next line checks that it does not stay.
    QVERIFY(messages.first().hourglass);
    QVERIFY(!Hourglass());
    QVERIFY(files().isEmpty());
}

void SaveCommandTest::cancelWritesNothing()
{
    TestWindow window;
    // A text set beforehand shows that a cancelled save leaves the label alone; on an empty label,
    // clearing it would go unnoticed.
    window.loadl()->setText(QStringLiteral("050 %"));
    ModalScript script({CancelDialog()});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(script.seen().size(), 1);
    QVERIFY(files().isEmpty());
    QCOMPARE(window.loadl()->text(), QStringLiteral("050 %"));
    QVERIFY(!Hourglass());
}

void SaveCommandTest::replacesWithoutAsking()
{
    TestWindow window;
    // Longer than the new file on purpose: if the old one were only overwritten from its start,
    // its tail would remain and the size below would be wrong.
    QVERIFY(WriteBytes(file("old.92I"), QByteArray(10000, 'x')));
    ModalScript script({ChooseFile(file("old.92I"))});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    // The file dialog is the only window seen, so no question about replacing the file was asked.
    QCOMPARE(script.seen().size(), 1);
    // The start canvas is 239 wide, which makes 30 bytes a row, so the file has 95 + 3090 = 3185
    // bytes.
    QCOMPARE(QFileInfo(file("old.92I")).size(), 95 + 30 * 103);
    QCOMPARE(ReadWithTifiles(file("old.92I")).varName, QStringLiteral("old"));
}

void SaveCommandTest::nameFailures_data()
{
    // The reason is the piece of wording handed to VerifyFailureMessage; viaDialog tells whether
    // the name goes through the dialog or straight to savePictureFile.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("viaDialog");
    QTest::addColumn<QString>("reason");

    QTest::newRow("nine characters") << "abcdefghi.92I" << true << "longer than 8";
    QTest::newRow("nothing before the dot") << ".92I" << true << "empty";
    // The dialog adds .92I to a name without a dot, so only a caller can pass one.
    QTest::newRow("no dot at all") << "pic92I" << false << "no \".\"";
    // A name is one byte a character: what no byte holds is refused by name,
    // never written as "?".
    QTest::newRow("Cyrillic") << "кот.92I" << true << "the character \"к\" (U+043A)";
    // Only the letter that does not fit is named, with its code, not the plain letters before it.
    QTest::newRow("one Greek letter") << "pic\u03B1.92I" << true << "the character \"\u03B1\" (U+03B1)";
    // Shown as typed: the "%1" in it is not taken for a place to fill.
    QTest::newRow("%1 in a name too long") << "%1abcdefghi.92I" << true << "\"%1abcdefghi\" has 11 characters";
    // Two hazards together: the name holds a place marker and a letter that must be refused, and
    // the message still has to quote it whole.
    QTest::newRow("%1 and Cyrillic") << "%1к.92I" << true << "of \"%1к\"";
}

void SaveCommandTest::nameFailures()
{
    QFETCH(QString, name);
    QFETCH(bool, viaDialog);
    QFETCH(QString, reason);

    TestWindow window;
    QList<ModalScript::Action> actions{PressOk()};
    // The script answers in order, so the file dialog has to come before the message. Without the
    // dialog the message is the only window.
    if (viaDialog)
        actions.prepend(ChooseFile(file(name)));
    ModalScript script(actions);
    if (viaDialog)
        window.form.savePicture();
    else
        window.form.savePictureFile(file(name));
    QVERIFY2(script.complete(), script.describe().constData());
    const QList<ModalSeen> messages = script.messages();
    QCOMPARE(messages.size(), 1);
    VerifyFailureMessage(messages.first(), file(name), reason);
    QVERIFY(!messages.first().hourglass);
    QVERIFY(!Hourglass());
    QVERIFY(files().isEmpty());
}

void SaveCommandTest::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("TI-92") << "old.92I";
    QTest::newRow("bitmap") << "old.bmp";
}

void SaveCommandTest::failedSaveKeepsOldFile()
{
    QFETCH(QString, name);

    TestWindow window;
    ProgressSeen progress(window.loadl());
    // Far shorter than the limit set below and written before it applies, so only the save can run
    // into it.
    const QByteArray old("the old file, which must stay as it is");
    QVERIFY(WriteBytes(file(name), old));

    ModalScript script({ChooseFile(file(name)), PressOk()});
    {
        // Both new files are far longer than this.
        FileSizeLimit limit(512);
        // Without a working limit the save would succeed and the test would prove nothing. The
        // block ends the limit object's life before the results are read back.
        QVERIFY(limit.ok());
        window.form.savePicture();
    }
    QVERIFY2(script.complete(), script.describe().constData());
    const QList<ModalSeen> messages = script.messages();
    QCOMPARE(messages.size(), 1);
    // The start canvas makes 3185 bytes as a TI-92 file and over 74000 as a bitmap, 103 rows of
    // 720, so both rows of the test pass 512 bytes.
    VerifyFailureMessage(messages.first(), file(name), "cannot be written");
    QVERIFY(!messages.first().hourglass);

    QCOMPARE(ReadBytes(file(name)), old);
    QCOMPARE(files(), QStringList{name});   // no half-written file left beside it
    // The whole picture was encoded before the write failed; no figure stays.
    if (name.endsWith(QLatin1String(".92I")))
        QVERIFY(progress.texts.contains(QStringLiteral("100 %")));
    QCOMPARE(window.loadl()->text(), QString());
    QVERIFY(!Hourglass());
}

// Starts a QApplication, which the window, its label and the dialogs need.
QTEST_MAIN(SaveCommandTest)
#include "tst_savecommand.moc"
