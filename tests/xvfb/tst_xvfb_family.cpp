// The real viewer under Xvfb with files of the family on its command line:
// a group of several pictures asks through its chooser, answered with the
// keyboard through the server (Tab leaving its list for the buttons), and
// the main window then shows the chosen picture; a CE or TI-84 Evo colour
// picture opens the enlarged view by itself beside the main window, its
// whole picture on the screen at a whole-number zoom; Ctrl+E, Ctrl+wheel,
// Escape and Ctrl+W open, zoom and close the view.
#include "canvas/rasterimage.h"
#include "codec/evopicture.h"
#include "picture/cepalette.h"
#include "tifilesoracle.h"
#include "xwindows.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QImage Pattern(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 3 + y * 5 + seed) % 7 < 2)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Why the main window's canvas does not show the picture in its frame.
QString CanvasMismatch(const XWindow &window, const QImage &picture)
{
    const QImage grab = GrabWindow(window);
    const QPoint canvas = QPoint(0, window.geometry.height() - 133) + QPoint(9, 12);
    for (int y = -1; y <= picture.height(); ++y) {
        for (int x = -1; x <= picture.width(); ++x) {
            const bool frame = x < 0 || y < 0 || x == picture.width() || y == picture.height();
            const QRgb want = frame ? qRgb(0, 0, 0) : picture.pixel(x, y) | 0xff000000;
            const QRgb got = grab.pixel(canvas + QPoint(x + 1, y + 1)) | 0xff000000;
            if (got != want)
                return QStringLiteral("canvas pixel %1,%2 is %3, not %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16);
        }
    }
    return {};
}

// The chooser, once it is on the screen: it carries the program's title,
// but not the main window's width.
std::optional<XWindow> Chooser()
{
    std::optional<XWindow> chooser;
    const bool came = QTest::qWaitFor([&] {
        for (const XWindow &window : ViewerWindows())
            if (window.geometry.width() != MainWindowWidth())
                chooser = window;
        return chooser.has_value();
    }, 15000);
    return came ? chooser : std::nullopt;
}

class Viewer
{
public:
    explicit Viewer(const QString &file)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(CORVANE_BINARY), {file});
    }
    ~Viewer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

} // namespace

class TestXvfbFamily : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void groupChooserByKeyboard();
    void chooserTabLeavesTheList();
    void enlargedViewByItsKeys();
    void cePictureOpensTheEnlargedView_data();
    void cePictureOpensTheEnlargedView();

private:
    QTemporaryDir m_dir;
};

void TestXvfbFamily::groupChooserByKeyboard()
{
    const QImage left = Pattern(37, 21, 0);
    const QImage right = Pattern(20, 9, 3);
    const QString path = m_dir.filePath(QStringLiteral("two.92g"));
    QCOMPARE(OracleWrite(path, OracleModel::Ti92, {{"main", "left", 0x10, OraclePictureData(left)},
                                                   {"main", "right", 0x10, OraclePictureData(right)}}),
             0);
    Viewer viewer(path);
    QVERIFY(viewer.started());
    const std::optional<XWindow> chooser = Chooser();
    QVERIFY2(chooser.has_value(), "no chooser");
    const std::optional<XWindow> main = MainWindow();
    QVERIFY(main.has_value());
    PressKeys(*chooser, {QStringLiteral("Down"), QStringLiteral("Return")});
    QString mismatch;
    QVERIFY2(QTest::qWaitFor([&] { return (mismatch = CanvasMismatch(*main, right)).isEmpty(); }, 10000),
             qPrintable(mismatch));
    QVERIFY(QTest::qWaitFor([&] {
        for (const XWindow &window : ViewerWindows())
            if (window.geometry.width() != MainWindowWidth())
                return false;
        return true;
    }, 5000));
    QVERIFY(viewer.running());
}

// Tab from the list reaches a button: Space there closes the chooser,
// whichever of OK and Cancel it is.
void TestXvfbFamily::chooserTabLeavesTheList()
{
    const QString path = m_dir.filePath(QStringLiteral("tab.92g"));
    QCOMPARE(OracleWrite(path, OracleModel::Ti92, {{"main", "left", 0x10, OraclePictureData(Pattern(37, 21, 0))},
                                                   {"main", "right", 0x10, OraclePictureData(Pattern(20, 9, 3))}}),
             0);
    Viewer viewer(path);
    QVERIFY(viewer.started());
    const std::optional<XWindow> chooser = Chooser();
    QVERIFY2(chooser.has_value(), "no chooser");
    PressKeys(*chooser, {QStringLiteral("Tab"), QStringLiteral("space")});
    QVERIFY2(QTest::qWaitFor([&] { return !Viewable(chooser->id); }, 10000), "Tab and Space left the chooser open");
    QVERIFY(viewer.running());
}

// The enlarged view as a person meets it: Ctrl+E opens it beside the
// main window, Ctrl+wheel over it zooms, Escape and Ctrl+W close it.
void TestXvfbFamily::enlargedViewByItsKeys()
{
    const QString path = m_dir.filePath(QStringLiteral("plot.92i"));
    QCOMPARE(OracleWrite(path, OracleModel::Ti92, {{"main", "plot", 0x10, OraclePictureData(Pattern(60, 30, 1))}}), 0);
    Viewer viewer(path);
    QVERIFY(viewer.started());
    std::optional<XWindow> main;
    QVERIFY(QTest::qWaitFor([&] { return (main = MainWindow()).has_value(); }, 15000));
    const QRegularExpression title(QStringLiteral(R"(^Enlarged view \(x(\d+)\))"));
    const auto zoomOf = [&](const XWindow &window) {
        const QString name = RunTool(QStringLiteral(XPROP), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_NAME")});
        return title.match(name.section(u'"', 1, 1)).captured(1).toInt();
    };
    const auto open = [&] {
        std::optional<XWindow> view;
        PressKeys(*main, {QStringLiteral("ctrl+e")});
        return QTest::qWaitFor([&] { return (view = WindowTitled(title)).has_value(); }, 15000) ? view : std::nullopt;
    };

    std::optional<XWindow> view = open();
    QVERIFY2(view.has_value(), "Ctrl+E opened no view");
    QVERIFY2(!view->geometry.intersects(main->geometry), "the view opened over the main window");
    const int zoom = zoomOf(*view);
    QVERIFY2(zoom > 1, qPrintable(QString::number(zoom)));
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), view->id});
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(view->geometry.center().x()),
             QString::number(view->geometry.center().y())});
    Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"),
             QStringLiteral("keyup"), QStringLiteral("ctrl")});
    QVERIFY2(QTest::qWaitFor([&] { return zoomOf(*view) == zoom + 1; }, 10000), "Ctrl+wheel did not zoom in");

    for (const char *close : {"Escape", "ctrl+w"}) {
        if (!Viewable(view->id)) {
            view = open();
            QVERIFY2(view.has_value(), "Ctrl+E opened no view again");
        }
        PressKeys(*view, {QLatin1String(close)});
        QVERIFY2(QTest::qWaitFor([&] { return !Viewable(view->id); }, 10000), close);
    }
    QVERIFY(viewer.running());
}

// A CE picture written by libtifiles; a TI-84 Evo picture by our writer,
// whose bytes tst_evofile holds to the calculator's own files.
void TestXvfbFamily::cePictureOpensTheEnlargedView_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("size");
    QTest::newRow("TI-84 Plus CE .8ci") << QStringLiteral("8ci") << QSize(265, 165);
    QTest::newRow("TI-84 Evo .8ci2") << QStringLiteral("8ci2") << QSize(Evo::PictureWidth, Evo::PictureHeight);
}

void TestXvfbFamily::cePictureOpensTheEnlargedView()
{
    QFETCH(QString, suffix);
    QFETCH(QSize, size);
    QImage indices(size, QImage::Format_Indexed8);
    indices.setColorCount(16);
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            indices.setPixel(x, y, 1 + (x / 3 + y) % 15);
    const QString path = m_dir.filePath(QStringLiteral("colour.") + suffix);
    if (suffix == u"8ci") {
        QCOMPARE(OracleWrite(path, OracleModel::Ti84PlusCe, {{{}, "Pic1", 0x07, OracleColourPictureData(indices), 0x0A, true}}), 0);
    } else {
        Evo::IndexedPicture picture{size.width(), size.height(), {}};
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.indices.push_back(std::uint8_t(indices.pixelIndex(x, y)));
        const Result<Bytes> file = Evo::WriteEvoPictureFile(picture, "Pic2");
        QVERIFY(file.ok());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(reinterpret_cast<const char *>(file->data()), qint64(file->size())), qint64(file->size()));
    }
    Viewer viewer(path);
    QVERIFY(viewer.started());

    std::optional<XWindow> view;
    const QRegularExpression title(QStringLiteral(R"(^Enlarged view \(x(\d+)\))"));
    QVERIFY(QTest::qWaitFor([&] { return (view = WindowTitled(title)).has_value(); }, 15000));
    QVERIFY(MainWindow().has_value());
    const QString name = RunTool(QStringLiteral(XPROP), {QStringLiteral("-id"), view->id, QStringLiteral("_NET_WM_NAME")});
    const int zoom = title.match(name.section(u'"', 1, 1)).captured(1).toInt();
    QVERIFY2(zoom >= 1, qPrintable(name));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(screen.contains(view->geometry), "the whole view is on the screen");
    QVERIFY2(!view->geometry.intersects(MainWindow()->geometry), "the view opened over the main window");

    // Each calculator pixel a square of zoom device pixels, from wherever
    // the picture's top-left pixel is.
    const QList<QRgb> palette = QtCeColourTable();
    const auto colourAt = [&](int x, int y) { return palette.at(indices.pixelIndex(x, y)) | 0xff000000; };
    QString mismatch;
    const bool shown = QTest::qWaitFor([&] {
        const QImage grab = GrabWindow(*view);
        QPoint origin(-1, -1);
        for (int y = 0; y < grab.height() && origin.x() < 0; ++y)
            for (int x = 0; x + zoom < grab.width() && origin.x() < 0; ++x)
                if ((grab.pixel(x, y) | 0xff000000) == colourAt(0, 0) && (grab.pixel(x + zoom, y) | 0xff000000) == colourAt(1, 0))
                    origin = QPoint(x, y);
        if (origin.x() < 0 || !grab.rect().contains(QRect(origin, indices.size() * zoom))) {
            mismatch = QStringLiteral("the whole picture is not in the view");
            return false;
        }
        for (int y = 0; y < indices.height() * zoom; ++y)
            for (int x = 0; x < indices.width() * zoom; ++x)
                if ((grab.pixel(origin + QPoint(x, y)) | 0xff000000) != colourAt(x / zoom, y / zoom)) {
                    mismatch = QStringLiteral("device pixel %1,%2 of the picture").arg(x).arg(y);
                    return false;
                }
        return true;
    }, 10000);
    QVERIFY2(shown, qPrintable(mismatch));
    QVERIFY(viewer.running());
}

QTEST_MAIN(TestXvfbFamily)
#include "tst_xvfb_family.moc"
