// The image files the converter writes from rasters, read back by Qt and
// ImageMagick or compared with Qt's own writers, and the plain bitmaps it
// reads itself, against Qt's decoding of the same bytes.
#include "canvas/bitmapfile.h"
#include "picture/bmpheader.h"
#include "picture/imagefiles.h"
#include "picture/rasterfiles.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "imagemagick.h"
#include "testfiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QTest>

#include <climits>
#include <cstring>
#include <random>

namespace {

const QString Seeds = QStringLiteral(CORVANE_SOURCE_DIR "/fuzz/seeds/bitmap/");
const QSize Roomy(1024, 1024);

QByteArray seedFile(const char *name)
{
    return ReadFixture(Seeds + QLatin1String(name));
}

quint32 pixelAt(const Raster &raster, int x, int y)
{
    if (raster.format == Raster::Format::Mono)
        return raster.black(x, y) ? 0xFF000000 : 0xFFFFFFFF;
    quint32 value;
    std::memcpy(&value, raster.line(y) + qsizetype(x) * 4, sizeof value);
    return value;
}

// What the pixels of a 32-bit random raster are drawn from.
enum class Mix {
    BlackWhite,     // opaque black and white
    Greys,          // opaque greys, a mid grey first
    GreysAlpha,     // greys, opaque, transparent and between, a half-transparent one first
    HiddenColour,   // opaque greys but for one transparent pixel of a colour
    Colours,        // opaque black, white and colours, a colour first
    ColoursAlpha,   // those, and colours transparent and between, a half-transparent one first
};

void setPixel(Raster &raster, int x, int y, quint32 value)
{
    std::memcpy(raster.line(y) + qsizetype(x) * 4, &value, sizeof value);
}

// Random pixels of the mix (for Rgb32, the opaque mixes); a Mono raster's
// bits, the bits past the width set as well, for a writer that copies
// them to show.
Raster randomRaster(QSize size, Raster::Format format, unsigned seed, Mix mix)
{
    std::mt19937 gen(seed);
    Raster raster = Raster::make(size.width(), size.height(), format);
    for (int y = 0; y < raster.height; ++y) {
        uchar *line = raster.line(y);
        if (format == Raster::Format::Mono) {
            for (qsizetype i = 0; i < raster.stride; ++i)
                line[i] = uchar(gen());
            continue;
        }
        for (int x = 0; x < raster.width; ++x) {
            const quint32 colour = quint32(gen()) & 0xFFFFFF;
            const quint32 grey = (quint32(gen()) & 0xFF) * 0x010101;
            const quint32 alpha = quint32(gen()) & 0xFF000000;
            const quint32 blackWhite[] = {0xFF000000, 0xFFFFFFFF};
            const quint32 greys[] = {0xFF000000, 0xFFFFFFFF, 0xFF000000 | grey, grey, alpha | grey};
            const quint32 colours[] = {0xFF000000, 0xFFFFFFFF, 0xFF000000 | colour, colour, alpha | colour};
            switch (mix) {
            case Mix::BlackWhite:
                setPixel(raster, x, y, blackWhite[gen() % 2]);
                break;
            case Mix::Greys:
            case Mix::HiddenColour:
                setPixel(raster, x, y, greys[gen() % 3]);
                break;
            case Mix::GreysAlpha:
                setPixel(raster, x, y, greys[gen() % 5]);
                break;
            case Mix::Colours:
                setPixel(raster, x, y, colours[gen() % 3]);
                break;
            case Mix::ColoursAlpha:
                setPixel(raster, x, y, colours[gen() % 5]);
                break;
            }
        }
    }
    const quint32 first[] = {0xFFFFFFFF, 0xFF808080, 0x80808080, 0x00FF0000, 0xFF3366CC, 0x803366CC};
    if (format != Raster::Format::Mono)
        setPixel(raster, 0, 0, first[int(mix)]);
    return raster;
}

// Rgb32 black, white and colours; Argb32 with alpha 0, 255 and between,
// black among them.
Raster randomRaster(QSize size, Raster::Format format, unsigned seed)
{
    return randomRaster(size, format, seed, format == Raster::Format::Argb32 ? Mix::ColoursAlpha : Mix::Colours);
}

// The filter type byte of every row of a PNG, from its image data.
QByteArray rowFilters(const QByteArray &png)
{
    const int width = qFromBigEndian<qint32>(png.constData() + 16);
    const int height = qFromBigEndian<qint32>(png.constData() + 20);
    const int depth = uchar(png.at(24));
    const int channels = QList<int>{1, 0, 3, 1, 2, 0, 4}.value(uchar(png.at(25)));
    const qsizetype rowBytes = 1 + (qsizetype(width) * channels * depth + 7) / 8;
    // qUncompress takes zlib's stream after the size it makes.
    QByteArray stream(4, '\0');
    qToBigEndian<quint32>(quint32(rowBytes * height), stream.data());
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qint32 length = qFromBigEndian<qint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            stream += png.mid(at + 8, length);
        at += 12 + length;
    }
    const QByteArray rows = qUncompress(stream);
    QByteArray filters;
    for (qsizetype at = 0; at < rows.size(); at += rowBytes)
        filters += rows.at(at);
    return filters;
}

// The core's results and readers on the test's QByteArrays.
Result<QByteArray> asQt(const Result<Bytes> &result)
{
    return {result.status, QtBytes(result.value)};
}

std::optional<Raster> plainBitmap(const QByteArray &bytes, QSize limit)
{
    return ReadPlainBitmap(CoreBytes(bytes), CoreSize(limit));
}

std::optional<Raster> plainPbm(const QByteArray &bytes, QSize limit)
{
    return ReadPlainPbm(CoreBytes(bytes), CoreSize(limit));
}

// The first pixel where an image differs from the raster, or nothing.
QString firstDifference(const Raster &raster, const QImage &image)
{
    if (image.size() != QtSize(raster.size()))
        return QStringLiteral("size %1 x %2").arg(image.width()).arg(image.height());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (argb.pixel(x, y) != pixelAt(raster, x, y))
                return QStringLiteral("pixel (%1, %2): %3 for %4")
                    .arg(x).arg(y).arg(argb.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(pixelAt(raster, x, y), 8, 16, QLatin1Char('0'));
    return {};
}

// Raw RGBA bytes, as ImageMagick writes them, as an image.
QImage imageOfRgba(const QByteArray &rgba, QSize size)
{
    if (rgba.size() != qsizetype(size.width()) * size.height() * 4)
        return {};
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), rgba.constData() + qsizetype(y) * size.width() * 4, size_t(size.width()) * 4);
    return image;
}

// The raster's black pixels in a Format_Mono image built pixel by pixel,
// its unused bits clear: what the converter's writers are compared with.
// Its resolution is Qt's where there is no screen, as in the converter;
// QtTest has Qt assume 96 dots an inch instead.
QImage monoImageOf(const Raster &raster)
{
    QImage image(QtSize(raster.size()), QImage::Format_Mono);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.black(x, y))
                image.setPixel(x, y, 1);
    return image;
}

QByteArray writtenByQt(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// Qt's bitmap writer leaves the bytes that pad its rows to whole words as
// its buffer held them; the converter's bitmaps have them 0.
QByteArray withPaddingCleared(QByteArray bmp)
{
    const BmpHeader header = ParseBmpHeader(CoreBytes(bmp));
    const qint64 stride = BmpStride(header.width, header.bitCount);
    const qint64 used = (header.width * header.bitCount + 7) / 8;
    for (qint64 y = 0; y < qAbs(header.height); ++y)
        bmp.replace(header.pixelsAt + y * stride + used, stride - used, QByteArray(stride - used, '\0'));
    return bmp;
}

QImage randomImage(QSize size, QImage::Format format, unsigned seed)
{
    const QImage argb = ImageOfRaster(randomRaster(size, Raster::Format::Rgb32, seed));
    if (format != QImage::Format_Mono)
        return argb.convertToFormat(format);
    return monoImageOf(randomRaster(size, Raster::Format::Mono, seed));
}

// A 1-bit image whose table is black, then white.
QImage blackFirst(QImage mono)
{
    mono.invertPixels();
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return mono;
}

QByteArray byImageMagick(const QByteArray &input, const QStringList &arguments)
{
    QString why;
    const QByteArray made = RunImageMagick(arguments, input, &why);
    if (made.isEmpty())
        qFatal("%s", qPrintable(why));
    return made;
}

// An uncompressed bottom-up bitmap stored top down, by hand: no writer at
// hand makes one.
QByteArray topDown(QByteArray bmp)
{
    const BmpHeader header = ParseBmpHeader(CoreBytes(bmp));
    const qint64 stride = BmpStride(header.width, header.bitCount);
    const QByteArray rows = bmp.mid(header.pixelsAt, stride * header.height);
    for (qint64 y = 0; y < header.height; ++y)
        bmp.replace(header.pixelsAt + y * stride, stride, rows.mid((header.height - 1 - y) * stride, stride));
    qToLittleEndian<qint32>(qint32(-header.height), bmp.data() + 22);
    return bmp;
}

QByteArray patched32(QByteArray bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

QByteArray patched16(QByteArray bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Raster)

class TestRasterFiles : public QObject
{
    Q_OBJECT

private slots:
    // Every format and mix of pixels at sizes whose rows end inside a
    // byte and at word edges, read back by Qt and by ImageMagick (both
    // through libpng) pixel for pixel, in the fewest bits that keep them:
    // 1-bit grey for black and white, 8-bit grey for greys, with alpha
    // where one is not opaque, 8-bit RGB for opaque colours, else RGBA;
    // every row unfiltered.
    void encodesPng_data()
    {
        QTest::addColumn<Raster>("raster");
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<int>("colourType");
        using F = Raster::Format;
        struct Row { QSize size; Raster::Format format; Mix mix; const char *mixName; int depth; int type; };
        const Row rows[] = {
            {{1, 1}, F::Mono, Mix::BlackWhite, "bits", 1, 0},
            {{7, 3}, F::Mono, Mix::BlackWhite, "bits", 1, 0},
            {{9, 4}, F::Mono, Mix::BlackWhite, "bits", 1, 0},
            {{239, 103}, F::Mono, Mix::BlackWhite, "bits", 1, 0},
            {{1, 1}, F::Rgb32, Mix::BlackWhite, "black and white", 1, 0},
            {{33, 2}, F::Rgb32, Mix::BlackWhite, "black and white", 1, 0},
            {{239, 103}, F::Argb32, Mix::BlackWhite, "black and white", 1, 0},
            {{1, 1}, F::Rgb32, Mix::Greys, "greys", 8, 0},
            {{128, 55}, F::Argb32, Mix::Greys, "greys", 8, 0},
            {{1, 1}, F::Argb32, Mix::GreysAlpha, "greys and alpha", 8, 4},
            {{17, 5}, F::Argb32, Mix::GreysAlpha, "greys and alpha", 8, 4},
            {{9, 3}, F::Argb32, Mix::HiddenColour, "greys, a transparent colour", 8, 6},
            {{1, 1}, F::Rgb32, Mix::Colours, "colours", 8, 2},
            {{33, 2}, F::Rgb32, Mix::Colours, "colours", 8, 2},
            {{239, 103}, F::Rgb32, Mix::Colours, "colours", 8, 2},
            {{128, 79}, F::Argb32, Mix::Colours, "colours", 8, 2},
            {{1, 1}, F::Argb32, Mix::ColoursAlpha, "colours and alpha", 8, 6},
            {{266, 165}, F::Argb32, Mix::ColoursAlpha, "colours and alpha", 8, 6},
        };
        unsigned seed = 0;
        for (const Row &row : rows) {
            const char *name = row.format == F::Mono ? "Mono" : row.format == F::Rgb32 ? "Rgb32" : "Argb32";
            QTest::addRow("%dx%d %s, %s", row.size.width(), row.size.height(), name, row.mixName)
                << randomRaster(row.size, row.format, ++seed, row.mix) << row.depth << row.type;
        }
        // Black and white but for one pixel: the layout goes by every one.
        Raster white = randomRaster({40, 6}, F::Argb32, ++seed, Mix::BlackWhite);
        setPixel(white, 39, 5, 0x00FFFFFF);
        QTest::newRow("40x6 Argb32, black and white, the last transparent") << white << 8 << 4;
        Raster grey = randomRaster({40, 6}, F::Rgb32, ++seed, Mix::BlackWhite);
        setPixel(grey, 39, 5, 0xFFFEFEFE);
        QTest::newRow("40x6 Rgb32, black and white, the last grey") << grey << 8 << 0;
        Raster colour = randomRaster({40, 6}, F::Argb32, ++seed, Mix::Greys);
        setPixel(colour, 39, 5, 0xFF808081);
        QTest::newRow("40x6 Argb32, greys, the last a colour") << colour << 8 << 2;
        // Smooth ramps, where a filter would pay off most and still is not used.
        Raster greyRamp = Raster::make(200, 30, F::Rgb32);
        Raster colourRamp = Raster::make(200, 30, F::Argb32);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 200; ++x) {
                setPixel(greyRamp, x, y, 0xFF000000 | quint32(x + y) * 0x010101);
                setPixel(colourRamp, x, y, 0xFF000000 | quint32(x) << 16 | quint32(y * 8) << 8 | quint32(x + y));
            }
        }
        QTest::newRow("200x30 Rgb32, a grey ramp") << greyRamp << 8 << 0;
        QTest::newRow("200x30 Argb32, a colour ramp") << colourRamp << 8 << 2;
    }
    void encodesPng()
    {
        QFETCH(Raster, raster);
        QFETCH(int, bitDepth);
        QFETCH(int, colourType);
        // The thumbnails' faster packing holds the same pixels in the same layout.
        for (const PngPacking packing : {PngPacking::Small, PngPacking::Fast}) {
            const Result<QByteArray> png = asQt(EncodePngRaster(raster, packing));
            QVERIFY(png.ok());
            QVERIFY(png->startsWith("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"));
            QCOMPARE(int(uchar(png->at(24))), bitDepth);
            QCOMPARE(int(uchar(png->at(25))), colourType);
            QCOMPARE(rowFilters(png.value), QByteArray(raster.height, '\0'));

            QCOMPARE(firstDifference(raster, QImage::fromData(png.value, "PNG")), QString());
            const QByteArray rgba = byImageMagick(png.value, {"png:-", "-depth", "8", "rgba:-"});
            QCOMPARE(firstDifference(raster, imageOfRgba(rgba, QtSize(raster.size()))), QString());
        }
    }

    // The bitmap and PBM writers make exactly the bytes Qt's own writers
    // make of the same black pixels, for rows from a bit to many words;
    // the QImage bitmap writer is the raster one.
    void matchesQtsWriters_data()
    {
        QTest::addColumn<Raster>("raster");
        QTest::addColumn<QByteArray>("format");
        unsigned seed = 100;
        for (const char *format : {"bmp", "pbm"}) {
            for (const int width : {1, 7, 8, 9, 31, 32, 33, 35, 36, 70, 71, 239, 1000}) {
                for (const int height : {1, 3})
                    QTest::addRow("%s %dx%d Mono", format, width, height)
                        << randomRaster({width, height}, Raster::Format::Mono, ++seed) << QByteArray(format);
            }
            QTest::addRow("%s 35x4 Rgb32", format) << randomRaster({35, 4}, Raster::Format::Rgb32, ++seed) << QByteArray(format);
            QTest::addRow("%s 70x5 Argb32", format) << randomRaster({70, 5}, Raster::Format::Argb32, ++seed) << QByteArray(format);
        }
    }
    void matchesQtsWriters()
    {
        QFETCH(Raster, raster);
        QFETCH(QByteArray, format);
        const QByteArray byQt = writtenByQt(monoImageOf(raster), format);
        const QByteArray expected = format == "bmp" ? withPaddingCleared(byQt) : byQt;
        QVERIFY(!byQt.isEmpty());
        const Result<QByteArray> written = asQt(format == "bmp" ? EncodeBlackWhiteBitmapRaster(raster) : EncodePbmRaster(raster));
        QVERIFY(written.ok());
        QCOMPARE(written.value, expected);
        if (format == "bmp") {
            const Result<QByteArray> fromImage = EncodeBlackWhiteBitmap(ImageOfRaster(raster));
            QVERIFY(fromImage.ok());
            QCOMPARE(fromImage.value, expected);
        }
    }

    void refusesANullRaster()
    {
        using Encoder = Result<Bytes> (*)(const Raster &);
        const Encoder png = [](const Raster &raster) { return EncodePngRaster(raster); };
        for (const Encoder encode : {png, Encoder(EncodeBlackWhiteBitmapRaster), Encoder(EncodePbmRaster)}) {
            const Result<QByteArray> encoded = asQt(encode(Raster()));
            QCOMPARE(encoded.status.error, CodecError::EmptyPicture);
            QVERIFY(encoded.value.isEmpty());
        }
    }

    // Bitmaps written by Qt and by ImageMagick, in every header, table
    // order and row order taken, come out as Qt decodes them.
    void readsPlainBitmaps_data()
    {
        QTest::addColumn<QByteArray>("bmp");
        QTest::addColumn<bool>("mono");
        unsigned seed = 200;
        for (const QSize size : {QSize(1, 1), QSize(9, 4), QSize(33, 5), QSize(239, 103)}) {
            const QImage mono = randomImage(size, QImage::Format_Mono, ++seed);
            QTest::addRow("Qt, white and black, %dx%d", size.width(), size.height()) << writtenByQt(mono, "bmp") << true;
            QTest::addRow("Qt, black and white, %dx%d", size.width(), size.height())
                << writtenByQt(blackFirst(mono), "bmp") << true;
            QTest::addRow("Qt, RGB32, %dx%d", size.width(), size.height())
                << writtenByQt(randomImage(size, QImage::Format_RGB32, ++seed), "bmp") << false;
        }
        const QImage mono = randomImage({13, 5}, QImage::Format_Mono, ++seed);
        const QImage colour = randomImage({35, 6}, QImage::Format_RGB32, ++seed);
        QTest::newRow("Qt, RGB888") << writtenByQt(colour.convertToFormat(QImage::Format_RGB888), "bmp") << false;
        const QByteArray pbm = writtenByQt(mono, "pbm");
        const QByteArray png = writtenByQt(colour, "png");
        QTest::newRow("ImageMagick bilevel, version 4 header") << byImageMagick(pbm, {"pbm:-", "-type", "bilevel", "bmp:-"}) << true;
        QTest::newRow("ImageMagick bilevel BMP3") << byImageMagick(pbm, {"pbm:-", "-type", "bilevel", "bmp3:-"}) << true;
        const QByteArray version5 = byImageMagick(png, {"png:-", "-type", "truecolor", "bmp:-"});
        QTest::newRow("ImageMagick 24-bit, version 5 header") << version5 << false;
        // Colour masks mean nothing to uncompressed pixels.
        QTest::newRow("version 5 header, masks swapped") << patched32(patched32(version5, 54, 0xFF), 62, 0xFF0000) << false;
        QTest::newRow("ImageMagick 24-bit BMP3") << byImageMagick(png, {"png:-", "-type", "truecolor", "bmp3:-"}) << false;
        QTest::newRow("1-bit top down") << topDown(writtenByQt(mono, "bmp")) << true;
        QTest::newRow("1-bit black and white, top down") << topDown(writtenByQt(blackFirst(mono), "bmp")) << true;
        QTest::newRow("24-bit top down") << topDown(writtenByQt(colour, "bmp")) << false;
        QTest::newRow("seed 1bpp-5x3") << seedFile("1bpp-5x3.bmp") << true;
        QTest::newRow("seed 1bpp-239x103") << seedFile("1bpp-239x103.bmp") << true;
        QTest::newRow("seed 24bpp-5x3") << seedFile("24bpp-5x3.bmp") << false;
        QTest::newRow("seed top-down-5x3") << seedFile("top-down-5x3.bmp") << false;

        const QByteArray qtMono = writtenByQt(mono, "bmp");
        QTest::newRow("table's fourth bytes set") << patched32(patched32(qtMono, 54, 0xFFFFFFFF), 58, 0x80000000) << true;
        QTest::newRow("one colour twice") << patched32(qtMono, 58, 0x00FFFFFF) << true;
        QTest::newRow("no count of colours") << patched32(qtMono, 46, 0) << true;
        QByteArray gap = qtMono;
        gap.insert(62, QByteArray(5, '\x55'));
        QTest::newRow("a gap before the pixels") << patched32(gap, 10, 67) << true;
        QTest::newRow("bytes after the pixels") << qtMono + QByteArray(9, '\xAA') << true;
    }
    void readsPlainBitmaps()
    {
        QFETCH(QByteArray, bmp);
        QFETCH(bool, mono);
        // Qt's own reader, not ReadImageData, which tries the plain one first.
        const QImage byQt = QImage::fromData(bmp, "BMP");
        QVERIFY(!byQt.isNull());
        const std::optional<Raster> raster = plainBitmap(bmp, Roomy);
        QVERIFY(raster);
        QCOMPARE(raster->format, mono ? Raster::Format::Mono : Raster::Format::Rgb32);
        QCOMPARE(firstDifference(*raster, byQt), QString());
    }

    // Anything else is left to Qt's reader, its errors included.
    void declinesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("limit");
        for (const char *name : {"rle4-5x3.bmp", "rle8-5x3.bmp", "4bpp-5x3.bmp", "8bpp-5x3.bmp", "16bpp-565-5x3.bmp",
                                 "32bpp-5x3.bmp", "32bpp-v5-alpha-5x3.bmp", "os2-core-8bpp-5x3.bmp"})
            QTest::newRow(name) << seedFile(name) << Roomy;
        const QByteArray mono = writtenByQt(randomImage({10, 4}, QImage::Format_Mono, 300), "bmp");
        const QByteArray colour = writtenByQt(randomImage({10, 4}, QImage::Format_RGB32, 301), "bmp");
        const QByteArray version5 = byImageMagick(writtenByQt(randomImage({10, 4}, QImage::Format_RGB32, 302), "png"),
                                                  {"png:-", "-type", "truecolor", "bmp:-"});
        QTest::newRow("a red colour") << patched32(mono, 58, 0x00FF0000) << Roomy;
        QTest::newRow("a grey colour") << patched32(mono, 54, 0x00FEFEFE) << Roomy;
        QTest::newRow("three colours") << patched32(mono, 46, 3) << Roomy;
        QTest::newRow("one colour") << patched32(mono, 46, 1) << Roomy;
        QTest::newRow("pixel data cut short") << mono.chopped(1) << Roomy;
        QTest::newRow("24-bit pixel data cut short") << colour.chopped(1) << Roomy;
        QTest::newRow("header cut") << mono.left(50) << Roomy;
        QTest::newRow("version 5 header cut") << version5.left(100) << Roomy;
        QTest::newRow("colour table cut") << mono.left(58) << Roomy;
        QTest::newRow("one column over the limit") << mono << QSize(9, 4);
        QTest::newRow("one row over the limit") << mono << QSize(10, 3);
        QTest::newRow("width 0") << patched32(mono, 18, 0) << Roomy;
        QTest::newRow("width negative") << patched32(mono, 18, quint32(-10)) << Roomy;
        QTest::newRow("height 0") << patched32(mono, 22, 0) << Roomy;
        QTest::newRow("height INT_MIN") << patched32(mono, 22, 0x80000000) << QSize(INT_MAX, INT_MAX);
        QTest::newRow("huge width and height")
            << patched32(patched32(colour, 18, INT_MAX), 22, INT_MAX) << QSize(INT_MAX, INT_MAX);
        QTest::newRow("more pixels than Qt decodes")
            << patched32(patched32(mono, 18, 16385), 22, 16384) << QSize(INT_MAX, INT_MAX);
        QTest::newRow("run-length compression") << patched32(mono, 30, 1) << Roomy;
        QTest::newRow("bit fields") << patched32(colour, 30, 3) << Roomy;
        QTest::newRow("two planes") << patched16(mono, 26, 2) << Roomy;
        QTest::newRow("52-byte header") << patched32(colour, 14, 52) << Roomy;
        QTest::newRow("64-byte OS/2 header") << patched32(colour, 14, 64) << Roomy;
        QTest::newRow("version 5 reserved field set") << patched32(version5, 14 + 120, 1) << Roomy;
        QTest::newRow("pixels inside the colour table") << patched32(mono, 10, 58) << Roomy;
        QTest::newRow("pixels past 2 GiB") << patched32(mono, 10, 0x80000000) << Roomy;
        QTest::newRow("not BM") << patched16(mono, 0, 0x4142) << Roomy;
        QTest::newRow("a PNG") << writtenByQt(randomImage({10, 4}, QImage::Format_RGB32, 303), "png") << Roomy;
        QTest::newRow("empty") << QByteArray() << Roomy;
    }
    void declinesOtherFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, limit);
        QVERIFY(!plainBitmap(bytes, limit));
    }

    // A file cut anywhere before its last pixel byte is declined, and
    // nothing is read past its end (the sanitizers' builds show that).
    void declinesEveryCut_data()
    {
        QTest::addColumn<QByteArray>("bmp");
        const QImage mono = randomImage({37, 6}, QImage::Format_Mono, 400);
        const QImage colour = randomImage({11, 5}, QImage::Format_RGB32, 401);
        QTest::newRow("1-bit") << writtenByQt(mono, "bmp");
        QTest::newRow("1-bit, version 4 header") << byImageMagick(writtenByQt(mono, "pbm"), {"pbm:-", "-type", "bilevel", "bmp:-"});
        QTest::newRow("24-bit, version 5 header")
            << byImageMagick(writtenByQt(colour, "png"), {"png:-", "-type", "truecolor", "bmp:-"});
    }
    void declinesEveryCut()
    {
        QFETCH(QByteArray, bmp);
        const BmpHeader header = ParseBmpHeader(CoreBytes(bmp));
        const qint64 end = header.pixelsAt + BmpStride(header.width, header.bitCount) * qAbs(header.height);
        QVERIFY(plainBitmap(bmp.left(end), Roomy));
        for (qint64 size = 0; size < end; ++size) {
            // A copy of its own, so that a read past the end leaves the buffer.
            const QByteArray cut(bmp.constData(), size);
            if (plainBitmap(cut, Roomy))
                QFAIL(qPrintable(QStringLiteral("accepted at %1 of %2 bytes").arg(size).arg(end)));
        }
    }

    // Binary PBMs as Qt and ImageMagick write them, and the headers Qt's
    // reader takes alike, come out as Qt's reader decodes them, whatever
    // the padding bits hold.
    void readsPlainPbms_data()
    {
        QTest::addColumn<QByteArray>("pbm");
        unsigned seed = 500;
        for (const QSize size : {QSize(1, 1), QSize(8, 2), QSize(9, 4), QSize(33, 5), QSize(239, 103)}) {
            const QImage mono = randomImage(size, QImage::Format_Mono, ++seed);
            QTest::addRow("Qt, %dx%d", size.width(), size.height()) << writtenByQt(mono, "pbm");
            QTest::addRow("ImageMagick, %dx%d", size.width(), size.height())
                << byImageMagick(writtenByQt(mono, "png"), {"png:-", "-type", "bilevel", "pbm:-"});
        }
        const QByteArray rows = QByteArray::fromHex("a5ff0f3c81ff");   // 3 rows of 10 pixels, padding bits set
        QTest::newRow("one space each") << QByteArray("P4 10 3 ") + rows;
        QTest::newRow("tabs and line ends") << QByteArray("P4\t\n10\r\n\t3\n") + rows;
        QTest::newRow("a carriage return ends the header") << QByteArray("P4 10 3\r") + rows;
        QTest::newRow("leading zeros") << QByteArray("P4 0010 03\n") + rows;
        QTest::newRow("bytes after the rows") << QByteArray("P4 10 3\n") + rows + QByteArray("trailing");
    }
    void readsPlainPbms()
    {
        QFETCH(QByteArray, pbm);
        const QImage byQt = QImage::fromData(pbm, "PBM");
        QVERIFY(!byQt.isNull());
        const std::optional<Raster> raster = plainPbm(pbm, Roomy);
        QVERIFY(raster);
        QCOMPARE(raster->format, Raster::Format::Mono);
        QCOMPARE(firstDifference(*raster, byQt), QString());
    }

    // 1-bit grey PNGs, as this program, Qt and ImageMagick write them, are
    // read a bit a pixel, as Qt's reader decodes them.
    void readsBlackAndWhitePngs_data()
    {
        QTest::addColumn<QByteArray>("png");
        unsigned seed = 700;
        for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(8, 2), QSize(9, 4), QSize(33, 5), QSize(239, 103)}) {
            const Raster mono = randomRaster(size, Raster::Format::Mono, ++seed);
            const Result<QByteArray> ours = asQt(EncodePngRaster(mono));
            QVERIFY(ours.ok());
            QTest::addRow("ours, %dx%d", size.width(), size.height()) << ours.value;
            QTest::addRow("Qt, %dx%d", size.width(), size.height()) << writtenByQt(ImageOfRaster(mono), "png");
            QTest::addRow("ImageMagick, %dx%d", size.width(), size.height())
                << byImageMagick(ours.value, {"png:-", "-type", "bilevel", "-define", "png:bit-depth=1", "png:-"});
        }
    }
    void readsBlackAndWhitePngs()
    {
        QFETCH(QByteArray, png);
        const QImage byQt = QImage::fromData(png, "PNG");
        QVERIFY(!byQt.isNull());
        const Result<DecodedRaster> read = ReadPngImage(CoreBytes(png), {});
        QVERIFY2(read.ok(), CodecErrorText(read.status).c_str());
        QCOMPARE(firstDifference(read->raster, byQt), QString());
        // Where the file holds one bit a pixel, so does the raster.
        if (uchar(png.at(24)) == 1 && uchar(png.at(25)) == 0)
            QCOMPARE(read->raster.format, Raster::Format::Mono);
    }

    // What it does not take for certain, Qt's reader decides, its errors
    // included; no cut file is taken.
    void declinesOtherPbms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("limit");
        const QByteArray rows = QByteArray::fromHex("a5ff0f3c81ff");
        const QByteArray plain = QByteArray("P4 10 3\n") + rows;
        QTest::newRow("a comment") << QByteArray("P4\n# made by hand\n10 3\n") + rows << Roomy;
        QTest::newRow("a comment after the height") << QByteArray("P4 10 3#\n") + rows << Roomy;
        QTest::newRow("the text form") << QByteArray("P1\n2 1\n1 0\n") << Roomy;
        QTest::newRow("greys") << writtenByQt(randomImage({4, 2}, QImage::Format_RGB32, 600), "pgm") << Roomy;
        QTest::newRow("no space after P4") << QByteArray("P410 3\n") + rows << Roomy;
        QTest::newRow("no height") << QByteArray("P4 10 \n") << Roomy;
        QTest::newRow("width 0") << QByteArray("P4 0 3\n") + rows << Roomy;
        QTest::newRow("height 0") << QByteArray("P4 10 0\n") << Roomy;
        QTest::newRow("a sign") << QByteArray("P4 +10 3\n") + rows << Roomy;
        QTest::newRow("past Qt's 32767") << QByteArray("P4 32768 1\n") + QByteArray(4096, '\0') << QSize(INT_MAX, INT_MAX);
        QTest::newRow("digits past any int") << QByteArray("P4 99999999999999999999 1\n") << QSize(INT_MAX, INT_MAX);
        QTest::newRow("one column over the limit") << plain << QSize(9, 3);
        QTest::newRow("one row over the limit") << plain << QSize(10, 2);
        QTest::newRow("a BMP") << writtenByQt(randomImage({10, 4}, QImage::Format_Mono, 601), "bmp") << Roomy;
        QTest::newRow("empty") << QByteArray() << Roomy;
    }
    void declinesOtherPbms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, limit);
        QVERIFY(!plainPbm(bytes, limit));
    }

    void declinesEveryCutPbm()
    {
        const QByteArray pbm = writtenByQt(randomImage({37, 6}, QImage::Format_Mono, 602), "pbm");
        QVERIFY(plainPbm(pbm, Roomy));
        for (qsizetype size = 0; size < pbm.size(); ++size) {
            // A copy of its own, so that a read past the end leaves the buffer.
            const QByteArray cut(pbm.constData(), size);
            if (plainPbm(cut, Roomy))
                QFAIL(qPrintable(QStringLiteral("accepted at %1 of %2 bytes").arg(size).arg(pbm.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestRasterFiles)
#include "tst_rasterfiles.moc"
