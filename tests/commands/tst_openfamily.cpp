// Every file of the family by the three ways in (the command line, Load
// through the real Open dialog, a drop): group files and the chooser that
// asks for one of their pictures, and what a file is by its bytes rather
// than its name.
#include "commandtest.h"
#include "corebridge.h"
#include "testfiles.h"
#include "tifilesoracle.h"
#include "canvas/tiimage.h"
#include "codec/tifile.h"
#include "ui/picturechooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

// Writes group files and oddly named files once, then opens them by each Route and compares the
// picture, Text1 and the windows that came up. Open() does one whole load and returns a Shown with
// copies of the results, because the window and the script are gone when it ends. AnswerChooser
// supplies the action that reads and answers the group chooser, and has to be in the script before
// the load begins. The two tests of the chooser's looks call loadPictureFile directly with actions
// of their own.
enum class Route { CommandLine, Dialog, Drop };
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(OracleModel)

namespace {

const QString Previous = QStringLiteral("previous text");

// Two of each seven neighbouring pixels in a row are black. With seed 0 the top row is black at x
// = 0, 5, 7 and 12, with seed 3 at x = 4 and 6, so pictures with different seeds from 0 to 6
// cannot be mistaken for one another.
QImage Pattern(int width, int height, int seed)
{
    QImage image = WhiteImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 3 + y * 5 + seed) % 7 < 2)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage Rgb565Gradient(int width, int height)
{
    // The 16-bit format rounds each colour as it is set, so the expected picture has already lost
    // what the file cannot hold and can be compared exactly. Width and height must be at least 2,
    // or the divisions below are by zero.
    QImage image(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 64));
    return image;
}

// A string variable of a 68k group: no picture.
OracleVariable Text68k(const char *folder, const char *name)
{
    // The length is given because the data begins with a zero byte, where a QByteArray made from a
    // plain C string would end.
    return {QString::fromLatin1(folder), QString::fromLatin1(name), 0x0C, QByteArray("\x00\x05\x00hi\x00\x2D", 8)};
}

OracleVariable Picture68k(const char *folder, const char *name, const QImage &picture)
{
    return {QString::fromLatin1(folder), QString::fromLatin1(name), 0x10, OraclePictureData(picture)};
}

// What is left of one load after its window has been destroyed: plain copies, nothing that points
// into the window or the script.
struct Shown
{
    // Already converted by Rgb32, so an expected picture must be converted too before it is
    // compared.
    QImage picture;
    QString text1;
    QList<ModalSeen> seen;
    bool complete = false;
    // The script's own account of what happened, kept for the failure text of QVERIFY2.
    QByteArray described;
};

// Opens the file by the route, answering the windows after the Open
// dialog with the actions; a window started before keeps a marked canvas
// and Text1, which the command line's fresh window has not.
Shown Open(Route route, const QString &path, QList<ModalScript::Action> actions)
{
    // The Open dialog is the first window on this route, so its answer goes before those the
    // caller passed. The tests can thus hand over the same actions for each route.
    if (route == Route::Dialog)
        actions.prepend(ChooseFile(path));
    // Has to exist before startUp, loadPicture or the drop, which may open windows and wait for
    // them to be answered.
    ModalScript script(actions);
    if (route == Route::CommandLine) {
        Form1 form;
        form.startUp(path);
        // The results are copied out here, while the form still exists; it is destroyed on return.
        return {Rgb32(form.canvasBox()->canvas().image()), form.findChild<QPlainTextEdit *>("Text1")->toPlainText(),
                script.seen(), script.complete(), script.describe()};
    }
    TestWindow window;
    // The same pixel that MarkedCanvas sets. If one is moved, the other has to follow, or the
    // tests for an untouched canvas fail.
    window.canvas().plotBlack(3, 4);
    window.text1()->setPlainText(Previous);
    if (route == Route::Dialog) {
        window.form.loadPicture();
    } else {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        DropOn(&window.form, &data);
    }
    return {Rgb32(window.canvas().image()), window.text1Text(), script.seen(), script.complete(), script.describe()};
}

// The canvas as Open() leaves it before a load by dialog or drop: 239 x 103, white, with one black
// pixel.
QImage MarkedCanvas()
{
    QImage image = WhiteImage(239, 103);
    image.setPixel(3, 4, qRgb(0, 0, 0));
    return Rgb32(image);
}

// Notes every row the chooser lists, then picks one (or cancels with -1).
ModalScript::Action AnswerChooser(int row, QStringList *rows)
{
    // The returned action runs later, inside the load, and writes through the pointer, so the
    // caller's list must live until Open() has returned.
    return [row, rows](QWidget *modal) {
        auto *list = modal->findChild<QTreeWidget *>(QStringLiteral("pictures"));
        QVERIFY2(list, qPrintable(modal->metaObject()->className()));
        QVERIFY(modal->isModal());
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            // The four columns are joined into one string per row, such as "moon|main|TI-92|20 x
            // 9". A calculator without folders leaves the second part empty: "Pic1||TI-73|96 x
            // 63".
            rows->append(QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(u'|'));
        }
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        if (row < 0) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        // The row must be one the list has. It counts only the pictures shown, not all the
        // variables in the group.
        list->setCurrentItem(list->topLevelItem(row));
        buttons->button(QDialogButtonBox::Ok)->click();
    };
}

void AddRoutes(const char *name, const std::function<void(QTestData &)> &columns)
{
    // Row names end in the way in, as in "empty file, drop". As in the other tables, the route
    // fills the first column and the callback the rest.
    for (const auto &[route, way] : {std::pair{Route::CommandLine, "command line"}, std::pair{Route::Dialog, "Load"},
                                     std::pair{Route::Drop, "drop"}}) {
        QTestData &row = QTest::addRow("%s, %s", name, way) << route;
        columns(row);
    }
}

QString Info(const QString &name, const QString &folder, QSize size, int bytes)
{
    // Name and folder are put in by one call, so a percent sign in the name could not be taken for
    // a later place marker. Rows come before columns: a picture of 20 x 9 gives "Rows :  9" and
    // "Cols :  20". An empty folder still keeps its line.
    return QStringLiteral("TI Variable : %1\nTI Folder : %2\nRows :  %3\nCols :  %4\nSize :  %5 bytes")
        .arg(name, folder).arg(size.height()).arg(size.width()).arg(bytes);
}

} // namespace

class OpenFamilyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groups_data();
    void groups();
    void cancelLeavesTheCanvas_data();
    void cancelLeavesTheCanvas();
    void groupWithoutPictures_data();
    void groupWithoutPictures();
    void kindByBytes_data();
    void kindByBytes();
    void chooserShowsEveryColumnWhole_data();
    void chooserShowsEveryColumnWhole();
    void chooserTabReachesTheButtons();

private:
    // The path only; the files themselves are written by initTestCase and afterwards just read.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void OpenFamilyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // groups_data makes these two again with the same sizes and seeds to have the expected
    // pictures, so both places must be changed together.
    const QImage a = Pattern(37, 21, 0);
    const QImage b = Pattern(20, 9, 3);
    // The string stands between the pictures on purpose. Row 1 of the chooser is "moon", which is
    // the third variable in the file, so mixing up the two ways of counting would open the wrong
    // one.
    QCOMPARE(OracleWrite(file("three.92g"), OracleModel::Ti92,
                         {Picture68k("photos", "sunset", a), Text68k("main", "note"), Picture68k("main", "moon", b),
                          Picture68k("main", "star", Pattern(8, 8, 1))}),
             0);
    // A string and a single picture: the string must not count, or a chooser would come up for a
    // group with nothing to choose.
    QCOMPARE(OracleWrite(file("one.9xg"), OracleModel::Ti92Plus, {Text68k("main", "note"), Picture68k("work", "plot", b)}), 0);
    QCOMPARE(OracleWrite(file("two.89g"), OracleModel::Ti89, {Picture68k("main", "left", a), Picture68k("main", "right", b)}), 0);
    QCOMPARE(OracleWrite(file("two.v2g"), OracleModel::V200, {Picture68k("main", "left", a), Picture68k("main", "right", b)}), 0);
    QCOMPARE(OracleWrite(file("none.92g"), OracleModel::Ti92, {Text68k("main", "one"), Text68k("main", "two")}), 0);
    // These variables have no folder, and the group mixes a black and white picture with a colour
    // image, so one chooser lists two calculator kinds.
    QCOMPARE(OracleWrite(file("z80.8xg"), OracleModel::Ti83Plus,
                         {{{}, "Pic2", 0x07, OracleMonoPictureData(Pattern(96, 63, 2)), 0, false},
                          {{}, "Image3", 0x1A, OracleImageData(Rgb565Gradient(133, 83)), 0x0A, true}}),
             0);
    QCOMPARE(OracleWrite(file("two.86g"), OracleModel::Ti86,
                         {{{}, "left", 0x11, OracleMonoPictureData(Pattern(128, 63, 1)), 0, false},
                          {{}, "right", 0x11, OracleMonoPictureData(Pattern(128, 63, 2)), 0, false}}),
             0);
    QCOMPARE(OracleWrite(file("two.73g"), OracleModel::Ti73,
                         {{{}, "Pic1", 0x07, OracleMonoPictureData(Pattern(96, 63, 3)), 0, false},
                          {{}, "Pic2", 0x07, OracleMonoPictureData(Pattern(96, 63, 4)), 0, false}}),
             0);
    QCOMPARE(OracleWrite(file("before.92i"), OracleModel::Ti92, {Picture68k("main", "before", b)}), 0);
    QImage indices(266, 165, QImage::Format_Indexed8);
    // In an indexed image setPixel takes an index, which has to be below the colour count, so the
    // count is set before any pixel.
    indices.setColorCount(16);
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            indices.setPixel(x, y, 1 + (x / 7 + y / 5) % 15);
    // Three kinds of picture in one group, so the chooser has texts of different lengths to fit
    // into its columns.
    QCOMPARE(OracleWrite(file("ce.8xg"), OracleModel::Ti83Plus,
                         {{{}, "Pic1", 0x07, OracleMonoPictureData(Pattern(96, 63, 5)), 0, false},
                          {{}, "Pic2", 0x07, OracleColourPictureData(indices), 0x0A, true},
                          {{}, "Image1", 0x1A, OracleImageData(Rgb565Gradient(133, 83)), 0x0A, true}}),
             0);

    // What section of the family a file is, by its bytes.
    QVERIFY(Pattern(30, 12, 4).save(file("photo.92i"), "JPG"));
    QByteArray noise(500, '\0');
    // Repeatable noise, beginning 101, 177, 0.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 101) % 253);
    QVERIFY(WriteBytes(file("noise.92i"), noise));
    // A file of no bytes at all, which still has a name that promises a picture.
    QVERIFY(WriteBytes(file("empty.92i"), {}));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEST_DATA "/codec/nothing-checked.92i"), file("damaged.92i")));
}

void OpenFamilyTest::groups_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("choose");            // the chooser's row; -1: no chooser comes
    QTest::addColumn<QStringList>("listed");    // what the chooser lists
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("info");

    const QImage a = Pattern(37, 21, 0);
    const QImage b = Pattern(20, 9, 3);
    AddRoutes("TI-92 group, the second of three", [&](QTestData &row) {
        // The chooser lists three rows for four variables. The size is 34 because 20 columns take
        // 3 bytes a row: 3 x 9 + 7.
        row << "three.92g" << 1
            << QStringList{"sunset|photos|TI-92|37 x 21", "moon|main|TI-92|20 x 9", "star|main|TI-92|8 x 8"} << b
            << Info("moon", "main", b.size(), 34);
    });
    AddRoutes("TI-92 Plus group of one picture", [&](QTestData &row) {
        // No chooser is expected, so no action is scripted and the list of rows has to stay empty.
        row << "one.9xg" << -1 << QStringList{} << b << Info("plot", "work", b.size(), 34);
    });
    AddRoutes("TI-89 group, the first", [&](QTestData &row) {
        row << "two.89g" << 0 << QStringList{"left|main|TI-89|37 x 21", "right|main|TI-89|20 x 9"} << a
            << Info("left", "main", a.size(), 112);
    });
    AddRoutes("Voyage 200 group, the second", [&](QTestData &row) {
        row << "two.v2g" << 1 << QStringList{"left|main|Voyage 200|37 x 21", "right|main|Voyage 200|20 x 9"} << b
            << Info("right", "main", b.size(), 34);
    });
    AddRoutes("TI-83 Plus group, the CE image", [&](QTestData &row) {
        // The odd width shows in the size: 22247 is 83 rows of 268 bytes and 3 more, and 268 bytes
        // are 134 pixels of two bytes, one more than the 133 shown.
        row << "z80.8xg" << 1 << QStringList{"Pic2||TI-83 Plus / TI-84 Plus|96 x 63", "Image3||TI-84 Plus CE|133 x 83"}
            << Rgb32(Rgb565Gradient(133, 83)) << Info("Image3", {}, {133, 83}, 22247);
    });
    AddRoutes("TI-86 group, the second", [&](QTestData &row) {
        // Both pictures have the same size and differ only by their seed, so the comparison of
        // pixels tells whether the right one was opened. The size is 16 x 63 + 2 = 1010.
        row << "two.86g" << 1 << QStringList{"left||TI-86|128 x 63", "right||TI-86|128 x 63"}
            << Pattern(128, 63, 2) << Info("right", {}, {128, 63}, 1010);
    });
    AddRoutes("TI-73 group, the second", [&](QTestData &row) {
        row << "two.73g" << 1 << QStringList{"Pic1||TI-73|96 x 63", "Pic2||TI-73|96 x 63"}
            << Pattern(96, 63, 4) << Info("Pic2", {}, {96, 63}, 758);
    });
}

// The chosen picture is drawn with its five lines; a group of one needs no chooser.
void OpenFamilyTest::groups()
{
    QFETCH(Route, route);
    QFETCH(QString, name);
    QFETCH(int, choose);
    QFETCH(QStringList, listed);
    QFETCH(QImage, picture);
    QFETCH(QString, info);

    QStringList rows;
    QList<ModalScript::Action> actions;
    // For -1 the script stays empty on the command line and on a drop, and holds just the file
    // choice for the dialog.
    if (choose >= 0)
        actions << AnswerChooser(choose, &rows);
    const Shown shown = Open(route, file(name), actions);
    QVERIFY2(shown.complete, shown.described.constData());
    // Filled by the chooser's action while Open() ran. Without a chooser both lists are empty.
    QCOMPARE(rows, listed);
    QCOMPARE(shown.picture, Rgb32(picture));
    QCOMPARE(shown.text1, info);
    QVERIFY(!Hourglass());
}

void OpenFamilyTest::cancelLeavesTheCanvas_data()
{
    QTest::addColumn<Route>("route");
    // The command line is left out: it starts with a new window, which has no earlier picture or
    // text to keep.
    QTest::newRow("Load") << Route::Dialog;
    QTest::newRow("drop") << Route::Drop;
}

void OpenFamilyTest::cancelLeavesTheCanvas()
{
    QFETCH(Route, route);
    QStringList rows;
    const Shown shown = Open(route, file("three.92g"), {AnswerChooser(-1, &rows)});
    QVERIFY2(shown.complete, shown.described.constData());
    // Shows that the chooser did come and list its pictures before it was cancelled.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(shown.picture, MarkedCanvas());
    QCOMPARE(shown.text1, Previous);
    QVERIFY(!Hourglass());
}

void OpenFamilyTest::chooserShowsEveryColumnWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("TI-83 Plus and CE kinds") << "ce.8xg";
    QTest::newRow("TI-92, folders") << "three.92g";
    QTest::newRow("TI-89") << "two.89g";
}

// Every column as wide as its contents, nothing behind a scroll bar, and
// beside each name a small picture of that very member.
void OpenFamilyTest::chooserShowsEveryColumnWhole()
{
    QFETCH(QString, name);
    QStringList cut;
    QList<QImage> icons;
    int rows = 0;
    // Starts with the bad result, so the test fails if the list is not found or the chooser never
    // appears, and the measuring is skipped.
    bool scrolls = true;
    TestWindow window;
    ModalScript script({[&](QWidget *modal) {
        auto *list = modal->findChild<QTreeWidget *>(QStringLiteral("pictures"));
        // Widths and scroll bars mean something only once the window has been shown and laid out.
        if (list && QTest::qWaitForWindowExposed(modal)) {
            // The scroll bar's visibility and the sum of the column widths are both looked at, so
            // columns that run past the visible part count even where no bar is drawn.
            scrolls = list->horizontalScrollBar()->isVisible() || list->header()->length() > list->viewport()->width();
            // QTreeView makes sizeHintForColumn protected, while the base class has it public. The
            // cast gives access, and as the function is virtual the tree's own version still runs.
            for (int column = 0; column < list->columnCount(); ++column)
                if (list->header()->sectionSize(column) < static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column))
                    cut << list->headerItem()->text(column);
            rows = list->topLevelItemCount();
            for (int i = 0; i < rows; ++i) {
                const QIcon icon = list->topLevelItem(i)->icon(0);
                // A missing icon leaves a null image in its place, so that the icons keep the same
                // numbering as the rows.
                icons << (icon.isNull() ? QImage() : icon.pixmap(PictureChooser::IconRoom).toImage());
            }
        }
        // Stands outside the condition, because the load waits until the chooser is closed, even
        // when nothing could be measured.
        modal->close();
    }});
    window.form.loadPictureFile(file(name));
    QVERIFY2(script.complete(), script.describe().constData());
    QVERIFY2(!scrolls, "a horizontal scroll bar");
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));

    // Each row's picture is its member's own, as the file holds it.
    const QByteArray bytes = [&] {
        // A file that cannot be opened gives empty bytes here.
        QFile read(file(name));
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }();
    const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file(name)));
    QList<QImage> members;
    // Goes through the variables in file order and keeps the pictures only, which is the order the
    // chooser's rows are expected to have.
    for (const TiVariable &var : parsed.variables)
        if (IsTiPictureVariable(var))
            members << PictureChooser::Thumbnail(DecodeTiPictureImage(bytes, var).value, 1.0);
    QCOMPARE(rows, members.size());
    // Has to hold before the loop, which uses one index for both lists.
    QCOMPARE(icons.size(), members.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        QVERIFY2(!icons.at(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(icons.at(i).convertToFormat(QImage::Format_RGB32), members.at(i));
    }
}

// Tab goes from the list to OK and Cancel and back, as in any dialog.
void OpenFamilyTest::chooserTabReachesTheButtons()
{
    QList<QWidget *> reached;
    QList<QWidget *> buttons;
    QWidget *list = nullptr;
    TestWindow window;
    ModalScript script({[&](QWidget *modal) {
        list = modal->findChild<QTreeWidget *>(QStringLiteral("pictures"));
        auto *box = modal->findChild<QDialogButtonBox *>();
        // Keyboard focus needs an active window, so being visible is not enough here.
        if (list && box && QTest::qWaitForWindowActive(modal)) {
            buttons = {box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)};
            list->setFocus();
            for (int i = 0; i < 3; ++i) {
                // The key is sent to whichever widget has the focus at that moment, so each press
                // goes on from where the last one led.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached << QApplication::focusWidget();
            }
        }
        // Closes the chooser in any case, or loadPictureFile would not return.
        modal->close();
    }});
    window.form.loadPictureFile(file("three.92g"));
    QVERIFY2(script.complete(), script.describe().constData());
    // Also catches a chooser that never became active: nothing was noted then, and at(2) below
    // would be out of range.
    QCOMPARE(reached.size(), 3);
    // OK and Cancel may come in either order, since QDialogButtonBox arranges its buttons to suit
    // the platform. Only the third Tab has a fixed goal, the list.
    QVERIFY(reached.mid(0, 2).contains(buttons.value(0)) && reached.mid(0, 2).contains(buttons.value(1)));
    QCOMPARE(reached.at(2), list);
}

void OpenFamilyTest::groupWithoutPictures_data()
{
    QTest::addColumn<Route>("route");
    // The table has no column but the route, so the callback has nothing to add.
    AddRoutes("strings only", [](QTestData &) {});
}

void OpenFamilyTest::groupWithoutPictures()
{
    QFETCH(Route, route);
    const Shown shown = Open(route, file("none.92g"), {PressOk()});
    QVERIFY2(shown.complete, shown.described.constData());
    const QList<ModalSeen> messages = [&] {
        QList<ModalSeen> found;
        // On the dialog route the Open dialog is among the windows seen. Counting messages alone
        // makes the expected number 1 for each route.
        for (const ModalSeen &seen : shown.seen)
            if (seen.kind == ModalSeen::Message)
                found << seen;
        return found;
    }();
    QCOMPARE(messages.size(), 1);
    VerifyFailureMessage(messages.first(), file("none.92g"), QStringLiteral("The group holds no pictures"));
    QVERIFY(!messages.first().hourglass);
}

void OpenFamilyTest::kindByBytes_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");   // the one plain message, if any
    QTest::addColumn<QImage>("picture");    // null: the canvas as it was
    QTest::addColumn<QString>("info");      // null: Text1 as it was

    const QString unknown = QStringLiteral("The filetype of this file is unknown");
    AddRoutes("JPEG named .92i", [&](QTestData &row) {
        // JPEG does not keep the pixels exactly, so the expected picture is read back from the
        // saved file and not made by Pattern.
        row << "photo.92i" << QString() << Rgb32(QImage(file("photo.92i"), "JPG")) << QStringLiteral("Bitmap picture");
    });
    // The null image and the null string mean "unchanged". kindByBytes asks isNull, so an empty
    // but not null text would mean that Text1 is expected to be empty.
    AddRoutes("noise named .92i", [&](QTestData &row) { row << "noise.92i" << unknown << QImage() << QString(); });
    AddRoutes("empty file", [&](QTestData &row) { row << "empty.92i" << unknown << QImage() << QString(); });
    // Its signature, type, count, offset, marker, file size and checksum
    // are all wrong; its sizes agree with its length.
    QFile info(QStringLiteral(CORVANE_TEST_DATA "/codec/nothing-checked.info"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    // Text1 separates its lines with a bare line feed, so the line ends of the stored text are
    // brought to that form.
    const QString damagedInfo = QString::fromLatin1(info.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QImage damaged = Rgb32(QImage(QStringLiteral(CORVANE_TEST_DATA "/codec/nothing-checked.pbm")));
    AddRoutes("damaged signature", [&](QTestData &row) { row << "damaged.92i" << QString() << damaged << damagedInfo; });
}

void OpenFamilyTest::kindByBytes()
{
    QFETCH(Route, route);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QImage, picture);
    QFETCH(QString, info);

    // One OK is scripted exactly when a message is expected.
    const Shown shown = Open(route, file(name), message.isEmpty() ? QList<ModalScript::Action>{}
                                                                  : QList<ModalScript::Action>{PressOk()});
    QVERIFY2(shown.complete, shown.described.constData());
    QList<ModalSeen> messages;
    for (const ModalSeen &seen : shown.seen)
        if (seen.kind == ModalSeen::Message)
            messages << seen;
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        VerifyPlainMessage(messages.first(), message);
    // An unchanged window looks different on the command line, where Open() makes no mark: white
    // canvas and empty Text1 instead of the pixel and the previous text.
    const bool fresh = route == Route::CommandLine;
    // The first case that fits is taken: the row's own picture, then the blank canvas of a new
    // window, then the marked one. For noise.92i the command line expects white and a drop the
    // pixel at (3, 4).
    QCOMPARE(shown.picture, !picture.isNull() ? picture : fresh ? Rgb32(WhiteImage(239, 103)) : MarkedCanvas());
    QCOMPARE(shown.text1, !info.isNull() ? info : fresh ? QString() : Previous);
    QVERIFY(!Hourglass());
}

// The generated main makes the QApplication that the windows need; the moc output after it belongs
// to the class above.
QTEST_MAIN(OpenFamilyTest)
#include "tst_openfamily.moc"
