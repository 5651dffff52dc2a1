#pragma once

// The real viewer's windows as the X server lists them, for the tests that
// run the program under Xvfb: found with xwininfo, as a person's desktop
// would know them.

#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// A tool's whole output: however long a loaded machine makes it take, a
// listing cut short would miss windows that are there.
inline QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether the window is still mapped.
inline bool Viewable(const QString &id)
{
    return RunTool(QStringLiteral(XWININFO), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable"));
}

struct XWindow
{
    QString id;
    QRect geometry;   // in root coordinates
    bool popup = false;   // override-redirect: a menu or a completer's list, not a window of its own
};

// The viewer's mapped windows titled as the program is, by their width:
// its main window (384 wide at scale 1) and its message boxes.
inline QList<XWindow> ViewerWindows()
{
    static const QRegularExpression line(
        QStringLiteral(R"((0x[0-9a-f]+) "TI-92 Corvane 2\.0": \("corvane" "corvane"\)\s+(\d+)x)"));
    static const QRegularExpression geometry(QStringLiteral(
        R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+)[\s\S]*Map State: IsViewable[\s\S]*Override Redirect State:\s+(yes|no))"));
    QList<XWindow> windows;
    const QString tree = RunTool(QStringLiteral(XWININFO), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        const QRegularExpressionMatch m = geometry.match(RunTool(QStringLiteral(XWININFO), {QStringLiteral("-id"), id}));
        if (m.hasMatch())
            windows.append({id,
                            QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                  m.captured(4).toInt()),
                            m.captured(5) == u"yes"});
    }
    return windows;
}

// The scale the viewer runs at: CORVANE_VIEWER_SCALE in the test's
// environment, which the viewer gets as QT_SCALE_FACTOR; the test itself
// stays at 1, so that it measures in the server's own pixels.
inline qreal ViewerScale()
{
    bool number = false;
    const qreal scale = qEnvironmentVariable("CORVANE_VIEWER_SCALE").toDouble(&number);
    return number && scale > 0 ? scale : 1.0;
}

inline QProcessEnvironment ViewerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("CORVANE_VIEWER_SCALE")))
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), environment.value(QStringLiteral("CORVANE_VIEWER_SCALE")));
    return environment;
}

// The main window's width in device pixels: 384 of its own.
inline int MainWindowWidth()
{
    return qRound(384 * ViewerScale());
}

// The main window once it is on the screen (a message box carries the
// same title and class, but not its width).
inline std::optional<XWindow> MainWindow()
{
    for (const XWindow &window : ViewerWindows())
        if (window.geometry.width() == MainWindowWidth())
            return window;
    return std::nullopt;
}

// A mapped window of the program whose title matches, by xwininfo.
inline std::optional<XWindow> WindowTitled(const QRegularExpression &title)
{
    static const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"([^\"]*)\": \\(\"corvane\" \"corvane\"\\)"));
    static const QRegularExpression geometry(QStringLiteral(
        R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+)[\s\S]*Map State: IsViewable)"));
    const QString tree = RunTool(QStringLiteral(XWININFO), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (auto it = line.globalMatch(tree); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        if (!title.match(found.captured(2)).hasMatch())
            continue;
        const QRegularExpressionMatch m = geometry.match(RunTool(QStringLiteral(XWININFO), {QStringLiteral("-id"), found.captured(1)}));
        if (m.hasMatch())
            return XWindow{found.captured(1), QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                                   m.captured(4).toInt())};
    }
    return std::nullopt;
}

// What the screen shows of the window, in device pixels.
inline QImage GrabWindow(const XWindow &window)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, window.geometry.x(), window.geometry.y(), window.geometry.width(), window.geometry.height())
        .toImage();
}

// The screen's whole size in device pixels, as the server has it.
inline QSize RootSize()
{
    static const QRegularExpression size(QStringLiteral(R"(Width:\s+(\d+)\s+Height:\s+(\d+))"));
    const QRegularExpressionMatch m = size.match(RunTool(QStringLiteral(XWININFO), {QStringLiteral("-root")}));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

#ifdef XDOTOOL
// Keys, typing and focus through the server, as a keyboard gives them.
inline void Xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral(XDOTOOL), arguments);
}

// The keys, one after another, to the window once it holds the keyboard.
inline void PressKeys(const XWindow &window, const QStringList &keys)
{
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id});
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys);
}
#endif

// The real viewer, started with the arguments and the environment, and
// ended when this goes.
class ViewerProcess
{
public:
    ViewerProcess(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment = ViewerEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, arguments);
        m_started = m_process.waitForStarted();
    }
    ~ViewerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ViewerProcess(const ViewerProcess &) = delete;
    ViewerProcess &operator=(const ViewerProcess &) = delete;

    bool started() const { return m_started; }
    QString errorString() const { return m_process.errorString(); }
    QProcess::ProcessState state() const { return m_process.state(); }
    // Its main window, waited for as long as a loaded machine may take.
    std::optional<XWindow> mainWindow() const
    {
        std::optional<XWindow> window;
        return QTest::qWaitFor([&] { return (window = MainWindow()).has_value(); }, 15000) ? window : std::nullopt;
    }

private:
    QProcess m_process;
    bool m_started = false;
};
