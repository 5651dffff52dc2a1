// The real viewer in a real X server, meeting what would freeze it, kill it
// or wipe its picture: a named pipe on its command line, a save over the
// file-size limit, and what another program offers on the clipboard: a
// picture too large to decode, a JPEG of endless scans, data past 64 MiB.
// Keys and the clipboard go through the server, as a person's would.
#include "uitestsupport.h"
#include "xwindows.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message box: neither the main window nor a popup such as the file
// dialog's completer, which carries the program's title too.
std::optional<XWindow> messageBox()
{
    for (const XWindow &window : ViewerWindows())
        if (window.geometry.width() != 384 && !window.popup)
            return window;
    return std::nullopt;
}

// A mapped top-level window whose title starts so (the file dialog's
// carries the program's name after its own).
std::optional<QString> windowTitled(const QString &title)
{
    const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"") + QRegularExpression::escape(title));
    const QString tree = RunTool(QStringLiteral(XWININFO), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (Viewable(id))
            return id;
    }
    return std::nullopt;
}

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral(XDOTOOL), arguments);
}

// Keys to the window, through the server as a keyboard would send them.
void pressKeys(const XWindow &window, const QStringList &keys)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id});
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys);
}

QImage whitePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Return on the message, once: the box has the keyboard when the server
// says so, and is gone when the server no longer maps it.
bool dismiss(const XWindow &box)
{
    pressKeys(box, {QStringLiteral("Return")});
    return QTest::qWaitFor([&] { return !Viewable(box.id); }, 20000);
}

// The canvas as the screen shows it, from its frame's top-left pixel.
QImage grabCanvas(const XWindow &window, QSize inner)
{
    const QPoint client(0, window.geometry.height() - 133);
    const QPoint at = window.geometry.topLeft() + client + QPoint(9, 12);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), inner.width() + 2, inner.height() + 2)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool showsPicture(const XWindow &window, const QImage &picture)
{
    const QImage grab = grabCanvas(window, picture.size());
    return grab.copy(1, 1, picture.width(), picture.height()) == picture.convertToFormat(QImage::Format_RGB32)
        && grab.pixel(0, 0) == qRgb(0, 0, 0);
}

class Viewer
{
public:
    explicit Viewer(const QStringList &arguments, qint64 fileSizeLimit = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (fileSizeLimit > 0) {
            // Only the limit: what the viewer makes of SIGXFSZ is its own affair.
            m_process.setChildProcessModifier([fileSizeLimit] {
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = rlim_t(fileSizeLimit);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(125);
            });
        }
        m_process.start(QStringLiteral(CORVANE_BINARY), arguments);
    }
    ~Viewer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString ended() const
    {
        return QStringLiteral("exit status %1, code %2").arg(int(m_process.exitStatus())).arg(m_process.exitCode());
    }

private:
    QProcess m_process;
};

} // namespace

class TestXvfbFaults : public QObject
{
    Q_OBJECT

private slots:
    void startsFromANamedPipe();
    void savesOverTheFileSizeLimit();
    void pastesWhatItCannotShow_data();
    void pastesWhatItCannotShow();
};

// The window is painted and says what is wrong, instead of hanging before
// its first paint while the pipe waits for a writer.
void TestXvfbFaults::startsFromANamedPipe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.92i"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    Viewer viewer({pipe});
    QVERIFY(viewer.started());
    std::optional<XWindow> box;
    QVERIFY2(QTest::qWaitFor([&] { return (box = messageBox()).has_value(); }, 30000), "no message");
    std::optional<XWindow> window = MainWindow();
    QVERIFY(window);
    QVERIFY(dismiss(*box));
    QVERIFY2(QTest::qWaitFor([&] { return showsPicture(*window, whitePicture(239, 103)); }, 30000),
             "the window was not painted");
    QVERIFY2(viewer.running(), qPrintable(viewer.ended()));
}

// The picture stays on the screen and the old file on disk, and the user
// is told, where SIGXFSZ used to end the program.
void TestXvfbFaults::savesOverTheFileSizeLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage picture = FixturePattern(239, 103);
    const QString source = dir.filePath(QStringLiteral("pic.92i"));
    QVERIFY(WriteBytes(source, EncodeFixture(picture, QStringLiteral("pic"))));
    const QString target = dir.filePath(QStringLiteral("old.92I"));
    const QByteArray old("the old file, kept as it is");
    QVERIFY(WriteBytes(target, old));

    // The picture file is 3185 bytes.
    Viewer viewer({source}, 2048);
    QVERIFY(viewer.started());
    std::optional<XWindow> window;
    QVERIFY(QTest::qWaitFor([&] { return (window = MainWindow()).has_value(); }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return showsPicture(*window, picture); }, 30000));

    pressKeys(*window, {QStringLiteral("ctrl+s")});
    std::optional<QString> dialog;
    QVERIFY2(QTest::qWaitFor([&] { return (dialog = windowTitled(QStringLiteral("Save As"))).has_value(); }, 30000),
             "no Save As dialog");
    // Typed once the dialog holds the keyboard, as a person would wait for it.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *dialog});
    QTest::qWait(300);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), target});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    std::optional<XWindow> box;
    QVERIFY2(QTest::qWaitFor([&] { return (box = messageBox()).has_value() || !viewer.running(); }, 30000),
             "no message");
    QVERIFY2(viewer.running(), qPrintable(viewer.ended()));
    QVERIFY(dismiss(*box));
    QVERIFY2(viewer.running(), qPrintable(viewer.ended()));

    QVERIFY2(QTest::qWaitFor([&] { return showsPicture(*window, picture); }, 30000), "the picture is gone");
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("old.92I"), QStringLiteral("pic.92i")}));
}

void TestXvfbFaults::pastesWhatItCannotShow_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("emptied");   // the canvas emptied, as for any picture too large

    // Beyond what Qt's reader will decode: refused as too large, not taken
    // for an empty clipboard.
    QImage huge(6000, 6000, QImage::Format_Mono);
    huge.fill(0);
    QTest::newRow("a 6000 x 6000 PNG") << "image/png" << ImageBytes(huge, "PNG") << true;
    // Each scan a pass over the picture: once seconds of a frozen window,
    // and the picture pasted.
    QImage small(60, 30, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QTest::newRow("a JPEG of 20,000 scans") << "image/jpeg" << ManyScanJpeg(small, 20000) << false;
    // Qt fetches the whole of it before its size can be known; then it is
    // refused, and nothing is decoded.
    QByteArray past("\x89PNG\r\n\x1A\n", 8);
    past.resize(65 << 20, '\0');
    QTest::newRow("a PNG past 64 MiB") << "image/png" << past << false;
}

// Another program offers what the viewer cannot show: it says so, and
// shows the picture it had, or the empty canvas of a picture too large.
void TestXvfbFaults::pastesWhatItCannotShow()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, emptied);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString offered = dir.filePath(QStringLiteral("offered"));
    QVERIFY(!bytes.isEmpty() && WriteBytes(offered, bytes));
    // xclip stays behind as the clipboard's owner until the server ends.
    QProcess owner;
    owner.start(QStringLiteral(XCLIP), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-t"), type, QStringLiteral("-i"), offered});
    QVERIFY(owner.waitForFinished(30000));

    const QImage picture = FixturePattern(60, 30);
    const QString source = dir.filePath(QStringLiteral("pic.92i"));
    QVERIFY(WriteBytes(source, EncodeFixture(picture, QStringLiteral("pic"))));
    Viewer viewer({source});
    QVERIFY(viewer.started());
    std::optional<XWindow> window;
    QVERIFY(QTest::qWaitFor([&] { return (window = MainWindow()).has_value(); }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return showsPicture(*window, picture); }, 30000));

    pressKeys(*window, {QStringLiteral("ctrl+v")});
    std::optional<XWindow> box;
    QVERIFY2(QTest::qWaitFor([&] { return (box = messageBox()).has_value() || !viewer.running(); }, 60000),
             "no message");
    QVERIFY2(viewer.running(), qPrintable(viewer.ended()));
    QVERIFY(dismiss(*box));
    const QImage shown = emptied ? whitePicture(239, 103) : picture;
    QVERIFY2(QTest::qWaitFor([&] { return showsPicture(*window, shown); }, 30000), "not the picture it should show");
    QVERIFY2(viewer.running(), qPrintable(viewer.ended()));
}

QTEST_MAIN(TestXvfbFaults)
#include "tst_xvfb_faults.moc"
