#include "uitestsupport.h"
#include "xwindows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace {

const QString Committed = QStringLiteral(SOURCE_DIR "/dist/screenshots/main-window.png");
const QString Metainfo = QStringLiteral(SOURCE_DIR "/dist/org.corvane.corvane.metainfo.xml.in");

// A graph screen as the calculator draws one: the axes with their ticks,
// y = sin x and y = x^2 / 8 over -8 < x < 8, one pixel a step.
QImage graphScreen()
{
    constexpr int Width = 239, Height = 103;
    constexpr double XScale = Width / 16.0, YScale = Height / 8.0;
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int originX = Width / 2, originY = Height / 2;
    const auto plot = [&](int x, int y) {
        if (x >= 0 && x < Width && y >= 0 && y < Height)
            image.setPixel(x, y, qRgb(0, 0, 0));
    };
    for (int x = 0; x < Width; ++x)
        plot(x, originY);
    for (int y = 0; y < Height; ++y)
        plot(originX, y);
    for (int step = 1; step <= 8; ++step) {
        for (int sign : {-1, 1}) {
            plot(originX + sign * int(std::lround(step * XScale)), originY - 1);
            plot(originX - 1, originY + sign * int(std::lround(step * YScale / 2)));
        }
    }
    for (const auto &f : {+[](double x) { return std::sin(x) * 2; }, +[](double x) { return x * x / 8 - 3; }}) {
        int previous = -1;
        for (int px = 0; px < Width; ++px) {
            const int py = originY - int(std::lround(f((px - originX) / XScale) * YScale / 2));
            // Steep stretches drawn joined, as the calculator joins them.
            const int from = previous < 0 ? py : previous;
            for (int y = std::min(from, py); y <= std::max(from, py); ++y)
                plot(px, y);
            previous = py;
        }
    }
    return image;
}

QSize metainfoSize()
{
    QFile file(Metainfo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"image")
            return QSize(xml.attributes().value(QStringLiteral("width")).toInt(), xml.attributes().value(QStringLiteral("height")).toInt());
    }
    return {};
}

} // namespace

// The software centre's screenshot is the real viewer's window under X:
// this test makes it (CORVANE_SCREENSHOT names where it goes) and checks
// that the committed one still shows what the viewer shows.
class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void committedScreenshotIsTheViewers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QImage picture = graphScreen();
        const QString path = dir.filePath(QStringLiteral("graph.92i"));
        QVERIFY(WriteBytes(path, EncodeFixture(picture, QStringLiteral("graph"))));

        const ViewerProcess viewer(QStringLiteral(CORVANE_BINARY), {path});
        QVERIFY2(viewer.started(), qPrintable(viewer.errorString()));
        const std::optional<XWindow> window = viewer.mainWindow();
        QVERIFY(window);

        // The canvas starts 9, 12 into the client area, the bottom 133 pixels.
        const QRect canvas(QPoint(10, window->geometry.height() - 133 + 13), picture.size());
        QImage grab;
        const bool painted = QTest::qWaitFor([&] {
            grab = QGuiApplication::primaryScreen()
                       ->grabWindow(0, window->geometry.x(), window->geometry.y(), window->geometry.width(),
                                    window->geometry.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            return grab.copy(canvas) == picture;
        }, 10000);
        QVERIFY2(painted, "the graph never showed on the canvas");

        if (const QString out = qEnvironmentVariable("CORVANE_SCREENSHOT"); !out.isEmpty())
            QVERIFY(grab.save(out, "PNG", 0));   // the smallest file

        const QImage committed = QImage(Committed).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!committed.isNull(), qPrintable(Committed));
        QCOMPARE(committed.size(), grab.size());
        QCOMPARE(metainfoSize(), grab.size());
        QVERIFY2(committed.copy(canvas) == picture, "the committed screenshot shows another picture");
        // The client area but the text's glyphs, which follow the fonts
        // installed: the menu bar and the information beside the canvas.
        const int clientTop = grab.height() - 133;
        const QRect infoText(canvas.right() + 4, clientTop, grab.width() - canvas.right() - 4, 133);
        int differences = 0;
        for (int y = clientTop; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x)
                differences += !infoText.contains(x, y) && grab.pixel(x, y) != committed.pixel(x, y);
        }
        QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 pixels differ; make it anew with "
                                                             "CORVANE_SCREENSHOT=%2")
                                                  .arg(differences).arg(Committed)));
    }
};

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
