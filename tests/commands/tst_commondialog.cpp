// The file dialogs as the Load and Save commands set them up: which files
// they list, and a folder that does not exist.
#include "commandtest.h"
#include "testfiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The names the dialog lists in its current folder, sorted.
QStringList Listed(QFileDialog *dialog)
{
    // Qt's own file dialog gives its list this object name; a platform dialog has no such child
    // widgets. Without the view the placeholder entry comes back, so a comparison fails with a
    // readable value instead of a null pointer being followed.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view)
        return {QStringLiteral("<no list view>")};
    QStringList names;
    // The model is a tree of folders, and the view's root index stands for the folder shown.
    // Counting rows under any other index would list some other level.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // The sort is by character code, so upper case comes before lower: PIC.92I, a.Bmp, b.BMP,
    // pic.92i. Expected lists must be written in that order.
    names.sort();
    return names;
}

// Goes to the folder the way a user would, by typing it, and waits for the list.
void ShowFolder(QFileDialog *dialog, const QString &folder, qsizetype expectedCount)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(QDir::toNativeSeparators(folder));
    QTest::keyClick(edit, Qt::Key_Return);
    // Canonical paths make a temporary folder reached through a symbolic link compare equal to its
    // target.
    QTRY_COMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
    // The file system model fills in the background, so an early look may find too few names. Only
    // the count is awaited here; callers compare the names.
    QTRY_COMPARE(Listed(dialog).size(), expectedCount);
}

} // namespace

class CommonDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsExtensionsInAnyCase();
    void refusesFolderThatDoesNotExist();

private:
    QTemporaryDir m_dir;
};

void CommonDialogTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The last two names must stay out of both filters: pic.92i.txt contains the extension but
    // does not end with it. The pair pic.92i and PIC.92I needs a file system that tells case
    // apart.
    for (const char *name : {"pic.92i", "PIC.92I", "a.Bmp", "b.BMP", "notes.txt", "pic.92i.txt"})
        QVERIFY(WriteBytes(m_dir.filePath(name), "x"));
}

void CommonDialogTest::listsExtensionsInAnyCase()
{
    const QStringList all{QStringLiteral("PIC.92I"), QStringLiteral("a.Bmp"), QStringLiteral("b.BMP"),
                          QStringLiteral("pic.92i")};
    const QStringList ti92{QStringLiteral("PIC.92I"), QStringLiteral("pic.92i")};
    const QStringList bitmaps{QStringLiteral("a.Bmp"), QStringLiteral("b.BMP")};
    QStringList loadListing, saveListing, saveBitmapListing;

    // Runs while loadPicture() is still waiting in its dialog, so the listing is copied out before
    // reject() ends it.
    const auto listOpen = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        ShowFolder(dialog, m_dir.path(), all.size());
        loadListing = Listed(dialog);
        dialog->reject();
    };
    const auto listSave = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        ShowFolder(dialog, m_dir.path(), ti92.size());
        saveListing = Listed(dialog);
        // The second filter entry, chosen in the dialog's own box.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // One press of Down moves one entry, so it reaches the second filter only from index 0.
        QCOMPARE(types->currentIndex(), 0);
        QTest::keyClick(types, Qt::Key_Down);
        QTRY_COMPARE(Listed(dialog), bitmaps);
        saveBitmapListing = Listed(dialog);
        dialog->reject();
    };

    TestWindow window;
    // The actions answer the dialogs in order: the first belongs to loadPicture(), the second to
    // savePicture().
    ModalScript script({listOpen, listSave});
    window.form.loadPicture();
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    QCOMPARE(loadListing, all);
    QCOMPARE(saveListing, ti92);
    QCOMPARE(saveBitmapListing, bitmaps);
}

void CommonDialogTest::refusesFolderThatDoesNotExist()
{
    const QString nowhere = m_dir.filePath("no such folder/pic.92I");
    // After the warning the file dialog must be the active one again; cancelling it lets
    // savePicture() return.
    const auto stillOpen = [&](QWidget *modal) {
        QVERIFY(qobject_cast<QFileDialog *>(modal));
        CancelDialog()(modal);
    };

    TestWindow window;
    ModalScript script({ChooseFile(nowhere), PressOk(), stillOpen});
    window.form.savePicture();
    QVERIFY2(script.complete(), script.describe().constData());
    // File dialog, warning, file dialog again: the warning is therefore entry 1.
    QCOMPARE(script.seen().size(), 3);
    const ModalSeen warning = script.seen().at(1);
    QCOMPARE(warning.kind, ModalSeen::Message);
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(nowhere)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(QStringLiteral("does not exist")), qPrintable(warning.text));
    QCOMPARE(script.messages().size(), 1);   // and no message from the command
    QVERIFY(!QFileInfo::exists(nowhere));
}

QTEST_MAIN(CommonDialogTest)
#include "tst_commondialog.moc"
