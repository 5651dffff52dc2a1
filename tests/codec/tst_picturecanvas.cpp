/*
 * Drives a PictureCanvas through its public calls and compares what it reports: sizes, single
 * pixels, the image it hands out and the change signals it sends. Each test builds its own canvas,
 * so no state passes from one to the next and their order does not matter. Pixels are read two
 * ways, as plain colour values through pixelColour() and as a QImage through image(), and both
 * must agree. The last test lets the TI-92 reader draw on a canvas and compares the result with a
 * PBM of the same picture.
 */
#include "canvas/picturecanvas.h"
#include "corebridge.h"
#include "testsupport.h"
#include "codec/ti92reader.h"

#include <QTest>

namespace {

// True for a raster without columns or rows too, as the loops then find no pixel to reject; tests
// of such sizes therefore compare the size as well.
bool allWhite(const PictureCanvas &canvas)
{
    for (int y = 0; y < canvas.innerHeight(); ++y)
        for (int x = 0; x < canvas.innerWidth(); ++x)
            if (canvas.pixelColour(x, y) != 0x00FFFFFF)
                return false;
    return true;
}

// The fill is needed because QImage's constructor leaves the pixels uninitialised.
QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

} // namespace

// Qt Test runs the private slots by introspection: a slot ending in _data supplies rows, and the
// slot of the same name without the ending runs once for each row. Column names in QFETCH must
// match those given to addColumn.
class TestPictureCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initialState()
    {
        PictureCanvas canvas;
        QCOMPARE(canvas.outerWidth(), 241);
        QCOMPARE(canvas.outerHeight(), 105);
        QCOMPARE(canvas.innerWidth(), 239);
        QCOMPARE(canvas.innerHeight(), 103);
        QVERIFY(canvas.fitting());
        QVERIFY(!canvas.isTooLarge());
        QCOMPARE(canvas.image().size(), QSize(239, 103));
        QVERIFY(allWhite(canvas));
    }

    void plotAndSample()
    {
        PictureCanvas canvas;
        // The last pixel of the default 239 x 103 raster, so an index limit one too low would show
        // here.
        canvas.plotBlack(238, 102);
        QCOMPARE(canvas.pixelColour(238, 102), 0u);
        QCOMPARE(canvas.pixelColour(237, 102), 0x00FFFFFFu);
        // QImage::pixel() returns opaque ARGB, so black is 0xFF000000 here but 0 from
        // pixelColour(), whose top byte stays clear.
        QCOMPARE(canvas.image().pixel(238, 102), qRgb(0, 0, 0));
        // Outside the raster nothing is drawn and white is read.
        canvas.plotBlack(239, 0);
        canvas.plotBlack(-1, 5);
        QCOMPARE(canvas.pixelColour(239, 0), 0x00FFFFFFu);
        QCOMPARE(canvas.pixelColour(-1, 5), 0x00FFFFFFu);
    }

    // Colour values are 0x00BBGGRR, whatever the bitmap's own format.
    void colourValues_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<quint32>("value");
        QTest::newRow("red") << QColor(255, 0, 0) << QImage::Format_RGB32 << 0x000000FFu;
        QTest::newRow("green") << QColor(0, 255, 0) << QImage::Format_RGB888 << 0x0000FF00u;
        QTest::newRow("blue") << QColor(0, 0, 255) << QImage::Format_RGB32 << 0x00FF0000u;
        // Three different channels show any swap: 0x56 goes to the top colour byte, 0x34 to the
        // middle and 0x12 to the lowest, giving 0x00563412.
        QTest::newRow("mixed") << QColor(0x12, 0x34, 0x56) << QImage::Format_RGB888 << 0x00563412u;
        QTest::newRow("black, grey scale") << QColor(0, 0, 0) << QImage::Format_Grayscale8 << 0u;
        QTest::newRow("opaque argb") << QColor(1, 2, 3) << QImage::Format_ARGB32 << 0x00030201u;
        QTest::newRow("transparent is white") << QColor(0, 0, 0, 0) << QImage::Format_ARGB32 << 0x00FFFFFFu;
        // Blended over white: 255 * (255 - 128) / 255 = 127, or 0x7F in each channel.
        QTest::newRow("half transparent black") << QColor(0, 0, 0, 128) << QImage::Format_ARGB32 << 0x007F7F7Fu;
    }
    void colourValues()
    {
        QFETCH(QColor, colour);
        QFETCH(QImage::Format, format);
        QFETCH(quint32, value);
        PictureCanvas canvas;
        // The canvas shrinks to 3 x 2, so (2, 1) is its last pixel. In RGB888 a row of three
        // pixels is 9 bytes, which QImage pads to 12, so the second row is found only by the true
        // line length.
        canvas.setBitmap(filled(3, 2, colour, format));
        QCOMPARE(canvas.pixelColour(2, 1), value);
    }

    void setBitmap_data()
    {
        QTest::addColumn<bool>("fitting");
        QTest::addColumn<QSize>("bitmap");
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("fitting takes its size") << true << QSize(10, 4) << QSize(10, 4) << false;
        // One row over 103 is enough to be too large, yet the canvas still takes the whole bitmap.
        QTest::newRow("fitting, 239 x 104") << true << QSize(239, 104) << QSize(239, 104) << true;
        QTest::newRow("fitting, 240 x 10") << true << QSize(240, 10) << QSize(240, 10) << true;
        QTest::newRow("fitting, 239 x 103") << true << QSize(239, 103) << QSize(239, 103) << false;
        QTest::newRow("no fitting, smaller") << false << QSize(10, 4) << QSize(239, 103) << false;
        // Too large is judged by the canvas, not by the bitmap, so a cut bitmap does not raise it.
        QTest::newRow("no fitting, larger is cut") << false << QSize(300, 200) << QSize(239, 103) << false;
    }
    void setBitmap()
    {
        QFETCH(bool, fitting);
        QFETCH(QSize, bitmap);
        QFETCH(QSize, inner);
        QFETCH(bool, tooLarge);
        PictureCanvas canvas;
        canvas.setFitting(fitting);
        QCOMPARE(canvas.fitting(), fitting);
        // Marks the far corner before the bitmap arrives, so that the last check can tell whether
        // it was overwritten, kept or cut off.
        canvas.plotBlack(238, 102);
        QImage picture = filled(bitmap.width(), bitmap.height(), Qt::white);
        picture.setPixel(0, 0, qRgb(0, 0, 0));
        canvas.setBitmap(picture);
        QCOMPARE(QSize(canvas.innerWidth(), canvas.innerHeight()), inner);
        QCOMPARE(canvas.image().size(), inner);
        QCOMPARE(canvas.isTooLarge(), tooLarge);
        QCOMPARE(canvas.pixelColour(0, 0), 0u);
        QCOMPARE(canvas.pixelColour(1, 0), 0x00FFFFFFu);
        // Beyond a smaller bitmap, what was drawn stays.
        const bool covered = bitmap.width() > 238 && bitmap.height() > 102;
        // The condition reads as (covered || fitting). Without fitting, 300 x 200 covers the
        // corner with white, while 10 x 4 leaves the plotted black. With fitting, a 10 x 4 canvas
        // no longer has that corner, and outside reads as white.
        QCOMPARE(canvas.pixelColour(238, 102), covered || fitting ? 0x00FFFFFFu : 0u);
    }

    // Fitting is on by default, so taking the null image's 0 x 0 size would empty the canvas.
    void nullBitmapChangesNothing()
    {
        PictureCanvas canvas;
        canvas.plotBlack(1, 1);
        canvas.setBitmap(QImage());
        QCOMPARE(canvas.innerWidth(), 239);
        QCOMPARE(canvas.pixelColour(1, 1), 0u);
    }

    void clearKeepsTheSize_data()
    {
        QTest::addColumn<bool>("bitmapOnly");
        QTest::newRow("clear") << false;
        QTest::newRow("clearBitmap") << true;
    }
    void clearKeepsTheSize()
    {
        QFETCH(bool, bitmapOnly);
        PictureCanvas canvas;
        // Starts all black, so any pixel a clear misses fails the test.
        canvas.setBitmap(filled(20, 7, Qt::black));
        canvas.plotBlack(19, 6);
        bitmapOnly ? canvas.clearBitmap() : canvas.clear();
        QCOMPARE(canvas.innerWidth(), 20);
        QCOMPARE(canvas.innerHeight(), 7);
        QVERIFY(allWhite(canvas));
    }

    void setOuterSize_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("default") << QSize(241, 105) << QSize(239, 103) << false;
        QTest::newRow("one wider") << QSize(242, 105) << QSize(240, 103) << true;
        QTest::newRow("one higher") << QSize(241, 106) << QSize(239, 104) << true;
        QTest::newRow("no columns keeps rows") << QSize(2, 7) << QSize(0, 5) << false;
        QTest::newRow("no rows keeps columns") << QSize(18, 2) << QSize(16, 0) << false;
        // Inner sizes stop at 0 rather than going negative.
        QTest::newRow("below the frame") << QSize(1, 0) << QSize(0, 0) << false;
        QTest::newRow("largest TI-92 file") << QSize(257, 257) << QSize(255, 255) << true;
    }
    void setOuterSize()
    {
        QFETCH(QSize, outer);
        QFETCH(QSize, inner);
        QFETCH(bool, tooLarge);
        PictureCanvas canvas;
        canvas.setOuterSize(outer.width(), outer.height());
        QCOMPARE(QSize(canvas.innerWidth(), canvas.innerHeight()), inner);
        // The outer size is reported from the inner one, so a request for 1 x 0 reads back as 2 x
        // 2.
        QCOMPARE(QSize(canvas.outerWidth(), canvas.outerHeight()), inner + QSize(2, 2));
        QCOMPARE(canvas.isTooLarge(), tooLarge);
        QVERIFY(allWhite(canvas));
    }

    // A raster that cannot be had is refused, and the canvas stays whole
    // and usable: never a write through a raster that is not there.
    void rasterWithoutMemory()
    {
        PictureCanvas canvas;
        canvas.plotBlack(2, 3);
        QVERIFY(!canvas.setOuterSize(400002, 400002));   // 640 GB of pixels
        QCOMPARE(QSize(canvas.innerWidth(), canvas.innerHeight()), QSize(239, 103));
        QCOMPARE(canvas.pixelColour(2, 3), 0u);
        // Plots the far corner after the refusal, to show that the old raster is still writable to
        // its end.
        canvas.plotBlack(238, 102);
        QCOMPARE(canvas.pixelColour(238, 102), 0u);
        QCOMPARE(canvas.image().size(), QSize(239, 103));
    }

    // What fits of the old raster survives a resize; new area is white.
    void resizeKeepsTheOverlap()
    {
        PictureCanvas canvas;
        canvas.plotBlack(2, 3);
        canvas.plotBlack(100, 3);
        // Leaves 10 x 10 inside: (2, 3) survives, (100, 3) is cut and must not come back when the
        // canvas grows again.
        canvas.setOuterSize(12, 12);
        QCOMPARE(canvas.pixelColour(2, 3), 0u);
        canvas.setOuterSize(241, 105);
        QCOMPARE(canvas.pixelColour(2, 3), 0u);
        QCOMPARE(canvas.pixelColour(100, 3), 0x00FFFFFFu);
        // No columns remain, so nothing overlaps and even (2, 3) is lost.
        canvas.setOuterSize(2, 7);
        canvas.setOuterSize(12, 12);
        QVERIFY(allWhite(canvas));
    }

    // A copy of image() is a picture of that moment: later plots, clears
    // and bitmaps change the canvas only.
    void imageCopiesStayAsTaken()
    {
        PictureCanvas canvas;
        canvas.plotBlack(1, 1);
        // QImage copies share their pixels until one is written to through QImage, so the canvas
        // must not draw into data that a copy still holds.
        const QImage first = canvas.image();
        canvas.plotBlack(2, 2);
        const QImage second = canvas.image();
        canvas.plotBlack(3, 3);
        QCOMPARE(first.pixel(1, 1), qRgb(0, 0, 0));
        QCOMPARE(first.pixel(2, 2), qRgb(255, 255, 255));
        QCOMPARE(second.pixel(2, 2), qRgb(0, 0, 0));
        QCOMPARE(second.pixel(3, 3), qRgb(255, 255, 255));
        QCOMPARE(canvas.pixelColour(3, 3), 0u);
        canvas.clear();
        QCOMPARE(second.pixel(1, 1), qRgb(0, 0, 0));
        QCOMPARE(canvas.pixelColour(1, 1), 0x00FFFFFFu);
        canvas.plotBlack(4, 4);
        QCOMPARE(canvas.pixelColour(4, 4), 0u);
        QCOMPARE(canvas.image().pixel(4, 4), qRgb(0, 0, 0));
    }

    // Plots report a change once until the image is taken again, so that
    // a picture of thousands of pixels asks for one repaint, not thousands.
    void plotsReportChangeOncePerLook()
    {
        PictureCanvas canvas;
        int changes = 0;
        // Sender and receiver live in one thread, so the lambda runs before plotBlack() returns
        // and the counter needs no event loop.
        connect(&canvas, &PictureCanvas::changed, this, [&changes] { ++changes; });
        canvas.plotBlack(0, 0);
        canvas.plotBlack(1, 0);
        QCOMPARE(changes, 1);
        (void)canvas.image();
        canvas.plotBlack(1, 0);   // already black: nothing changes
        QCOMPARE(changes, 1);
        // The plot without effect did not use up the report, so this one still sends it.
        canvas.plotBlack(2, 0);
        QCOMPARE(changes, 2);
        // A clear reports although the image was not taken since the last plot's report.
        canvas.clear();
        QCOMPARE(changes, 3);
    }

    void imageHoldsWhatTheReaderDrew()
    {
        PictureCanvas canvas;
        canvas.clear();
        QVERIFY(LoadTi92Picture(canvas, CoreText(codecFixture("16x2.92i"))).ok());
        const QImage image = canvas.image();
        // The reader has resized the canvas from its default 239 x 103.
        QCOMPARE(image.size(), QSize(16, 2));
        const Pixels expected = readPbm(codecFixture("16x2.pbm"));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(image.pixel(x, y), expected.at(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
};

// QImage works without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestPictureCanvas)
#include "tst_picturecanvas.moc"
