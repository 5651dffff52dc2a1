// The packed conversions against the bit-string procedures and the canvas
// path they stand in for: the same pixels from every file, the same bytes
// from every picture.

#include "codec/bitstrings.h"
#include "corebridge.h"
#include "testfiles.h"
#include "codec/packedbits.h"
#include "canvas/picturecanvas.h"
#include "canvas/rasterimage.h"
#include "picture/packedraster.h"
#include "testsupport.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "codec/tifile.h"
#include "codec/ti92writer.h"

#include <QDirIterator>
#include <QTest>

#include <random>

namespace {

// The converter's packed rasters seen as the images the canvas compares
// with: the decoded picture, its size fields beside it.
struct PackedPicture
{
    int rows = 0;
    int cols = 0;
    QImage image;   // Format_Mono, white then black; null for no pixels
};

Result<PackedPicture> DecodePackedTiPicture(const QByteArray &file, const TiVariable &var, const TiPictureFields &fields)
{
    const Result<Raster> raster = DecodePackedTiRaster(CoreBytes(file), var, fields);
    return {raster.status, {fields.rows, fields.cols, ImageOfRaster(raster.value)}};
}

Result<PackedPicture> DecodePackedPicture(const QByteArray &file)
{
    const TiVariable var = FixedTiVariable(CoreBytes(file));
    return DecodePackedTiPicture(file, var, ReadTiPictureFields(CoreBytes(file), var));
}

// An image's opaque pure black pixels, as the converter takes them.
QImage MonoBlackOnWhite(const QImage &image)
{
    return ImageOfRaster(BlackPixels(RasterOfImage(image)));
}

QByteArray EncodePackedPicture(const QImage &image)
{
    const Raster mono = BlackPixels(RasterOfImage(image));
    Bytes bitmap;
    if (!mono.isNull())
        EncodePackedBitmap(mono.line(0), mono.stride, mono.height, mono.width, bitmap);
    return QtBytes(bitmap);
}

Result<QByteArray> EncodePackedTi92File(const QImage &image, const QString &varName, const QString &folder,
                                      const QString &comment, TiModel model = TiModel::Ti92)
{
    const Result<Bytes> file = EncodePackedTi92Raster(BlackPixels(RasterOfImage(image)), CoreText(varName),
                                                      CoreText(folder), CoreText(comment), model);
    return {file.status, QtBytes(file.value)};
}

// The bit string of packed rows: one "0"/"1" per pixel of a row.
QString rowBits(const uchar *row, int cols)
{
    QString bits;
    for (int x = 0; x < cols; ++x)
        bits += (row[x / 8] >> (7 - x % 8) & 1) ? u'1' : u'0';
    return bits;
}

// The bitmap section of what EncodeTi92Picture writes for the canvas.
QByteArray canvasBitmap(const PictureCanvas &canvas)
{
    NoProgress progress;
    const Result<Bytes> encoded = EncodeTi92Picture(canvas, progress, "p", {}, {});
    if (!encoded.status.ok())
        return QByteArray("not encoded");
    const int size = Ti92::bytesPerRow(canvas.innerWidth()) * canvas.innerHeight();
    return QtBytes(encoded.value).mid(Ti92::BitmapOffset, size);
}

// The whole file EncodeTi92Picture writes for the canvas.
QByteArray canvasFile(const PixelSurface &canvas, TiModel model)
{
    NoProgress progress;
    const Result<Bytes> encoded = EncodeTi92Picture(canvas, progress, "fixture", "pics", "a comment", model);
    return encoded.status.ok() ? QtBytes(encoded.value) : QByteArray("not encoded");
}

// The whole file around the packed bitmap, or why not.
QByteArray assembledFile(const QByteArray &bitmap, int cols, int rows, TiModel model)
{
    const Result<Bytes> assembled = AssembleTi92File(CoreBytes(bitmap), cols, rows, "fixture", "pics", "a comment", model);
    return assembled.status.ok() ? QtBytes(assembled.value) : QByteArray("not assembled");
}

QByteArray packedFile(const QImage &image, TiModel model)
{
    const Result<QByteArray> encoded = EncodePackedTi92File(image, QStringLiteral("fixture"), QStringLiteral("pics"),
                                                          QStringLiteral("a comment"), model);
    return encoded.status.ok() ? encoded.value : QByteArray("not encoded");
}

// Every pixel of the two, as black or not; a failure names the first that differs.
QString firstDifference(const PictureCanvas &canvas, const QImage &mono)
{
    for (int y = 0; y < canvas.innerHeight(); ++y) {
        for (int x = 0; x < canvas.innerWidth(); ++x) {
            const bool black = canvas.pixelColour(x, y) == 0;
            if (black != (mono.pixel(x, y) == qRgb(0, 0, 0)))
                return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
        }
    }
    return {};
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QStringList pictureFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(CORVANE_TEST_DATA), {"*.92i", "*.92I"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

QImage randomImage(int width, int height, QImage::Format format, unsigned seed)
{
    std::mt19937 gen(seed);
    QImage image(width, height, format);
    if (image.depth() == 1) {
        // Every bit random, the padding beyond the width too.
        for (int y = 0; y < height; ++y)
            for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
                image.scanLine(y)[i] = uchar(gen());
        return image;
    }
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 0, 0), qRgb(0, 0, 1),
                            qRgba(0, 0, 0, 254), qRgba(0, 0, 0, 0), qRgb(128, 128, 128)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[gen() % (image.hasAlphaChannel() ? 7 : 4)]);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(CodecError)

class TestPackedBits : public QObject
{
    Q_OBJECT

private slots:
    // One-byte rows: every byte gives ByteToBits' pixels, and the pixels of
    // every byte (and of its first few only) give what BitsToByte gives.
    void everyByte()
    {
        for (int n = 0; n < 256; ++n) {
            for (int cols = 1; cols <= 8; ++cols) {
                const QByteArray bitmap(1, char(n));
                uchar row[4];
                QVERIFY(DecodePackedBitmap(CoreBytes(bitmap), 1, cols, row, sizeof row));
                const QString bits = QtText(ByteToBits(n)).left(cols);
                QCOMPARE(rowBits(row, 8), bits.leftJustified(8, u'0'));
                QCOMPARE(row[1] | row[2] | row[3], 0);

                Bytes encoded;
                const uchar pixels = uchar(n);
                QVERIFY(EncodePackedBitmap(&pixels, 1, 1, cols, encoded));
                QCOMPARE(QtBytes(encoded), QByteArray(1, char(BitsToByte(CoreText(bits)))));
            }
        }
    }

    // Two-byte rows, in file order, against WordToBits of every word.
    void everyWord()
    {
        for (int word = 0; word < 0x10000; ++word) {
            const QByteArray bitmap = bytes({word & 0xFF, word >> 8});
            const QString bits = QtText(WordToBits(std::int16_t(std::uint16_t(word))));
            for (int cols : {9, 13, 16}) {
                uchar row[2];
                QVERIFY(DecodePackedBitmap(CoreBytes(bitmap), 1, cols, row, sizeof row));
                if (rowBits(row, 16) != bits.left(cols).leftJustified(16, u'0'))
                    QFAIL(qPrintable(QStringLiteral("word %1, %2 columns").arg(word, 4, 16).arg(cols)));
                Bytes encoded;
                QVERIFY(EncodePackedBitmap(reinterpret_cast<const uchar *>(bitmap.constData()), 2, 1, cols, encoded));
                const std::string kept = CoreText(bits.left(cols).leftJustified(16, u'0'));
                if (QtBytes(encoded) != bytes({BitsToByte(kept.substr(0, 8)), BitsToByte(kept.substr(8))}))
                    QFAIL(qPrintable(QStringLiteral("word %1, %2 columns encoded").arg(word, 4, 16).arg(cols)));
            }
        }
    }

    // Every picture file of the test data, read by LoadTi92Picture onto the
    // canvas and by the packed decoder: the same outcome, pixel for pixel;
    // and the picture written back both ways, byte for byte.
    void everyFixture_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = pictureFiles();
        QVERIFY(files.size() >= 20);
        for (const QString &path : files)
            QTest::newRow(qPrintable(QDir(CORVANE_TEST_DATA).relativeFilePath(path))) << path;
    }
    void everyFixture()
    {
        QFETCH(QString, path);
        PictureCanvas canvas;
        canvas.clear();
        const Result<std::string> loaded = LoadTi92Picture(canvas, CoreText(path));
        const Result<PackedPicture> packed = DecodePackedPicture(ReadBytes(path));
        QCOMPARE(packed.status.error, loaded.status.error);
        QCOMPARE(packed.status.detail, loaded.status.detail);
        if (!loaded.ok())
            return;
        QCOMPARE(packed->cols, canvas.innerWidth());
        QCOMPARE(packed->rows, canvas.innerHeight());
        QCOMPARE(packed->image.isNull(), canvas.image().isNull());
        if (packed->image.isNull())
            return;
        QCOMPARE(packed->image.format(), QImage::Format_Mono);
        QCOMPARE(packed->image.size(), canvas.image().size());
        QCOMPARE(firstDifference(canvas, packed->image), QString());
        QCOMPARE(EncodePackedPicture(packed->image), canvasBitmap(canvas));
    }

    // The whole file written back from every fixture: around the packed
    // bitmap and from the 1-bit image, byte for byte what the bit strings
    // give, for every model of the family.
    void everyFixtureWrittenWhole_data() { everyFixture_data(); }
    void everyFixtureWrittenWhole()
    {
        QFETCH(QString, path);
        PictureCanvas canvas;
        canvas.clear();
        if (!LoadTi92Picture(canvas, CoreText(path)).ok())
            return;
        const Result<PackedPicture> packed = DecodePackedPicture(ReadBytes(path));
        QVERIFY(packed.ok());
        for (const TiKind &kind : TiKinds) {
            if (kind.layout != TiPictureLayout::Packed68k)
                continue;
            const QByteArray expected = canvasFile(canvas, kind.model);
            QCOMPARE(assembledFile(EncodePackedPicture(packed->image), packed->cols, packed->rows, kind.model), expected);
            // A picture of no columns has rows all the same, which no image holds.
            if (!packed->image.isNull())
                QCOMPARE(packedFile(packed->image, kind.model), expected);
        }
    }

    // Each fixture's picture behind bytes of something else, as a group
    // holds its variables: drawn and decoded from where it stands alike.
    void everyFixtureAtAnOffset_data() { everyFixture_data(); }
    void everyFixtureAtAnOffset()
    {
        QFETCH(QString, path);
        const QByteArray file = ReadBytes(path);
        for (const int offset : {1, 7, 4096}) {
            const QByteArray bytes = QByteArray(offset, '\xA5') + file;
            TiVariable var = FixedTiVariable(CoreBytes(file));
            var.dataOffset += offset;
            const TiPictureFields fields = ReadTiPictureFields(CoreBytes(bytes), var);
            PictureCanvas canvas;
            canvas.clear();
            const Result<std::string> drawn = DrawTiPicture(canvas, CoreBytes(bytes), var, fields);
            const Result<PackedPicture> packed = DecodePackedTiPicture(bytes, var, fields);
            QCOMPARE(packed.status.error, drawn.status.error);
            QCOMPARE(packed.status.detail, drawn.status.detail);
            if (!drawn.ok() || packed->image.isNull())
                continue;
            QCOMPARE(packed->image.size(), canvas.image().size());
            QCOMPARE(firstDifference(canvas, packed->image), QString());
        }
    }

    // What the whole-file encoders refuse, they refuse as the bit-string
    // writer does, before anything is made.
    void refusesAsTheWriterDoes_data()
    {
        QTest::addColumn<QString>("varName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<CodecError>("error");
        const QString comment = QStringLiteral("c");
        QTest::newRow("no name") << QString() << QString() << comment << QSize(8, 1) << CodecError::EmptyName;
        QTest::newRow("name of 9") << "ninechars" << QString() << comment << QSize(8, 1) << CodecError::NameTooLong;
        QTest::newRow("folder of 9") << "p" << "ninechars" << comment << QSize(8, 1) << CodecError::FolderTooLong;
        QTest::newRow("comment of 41") << "p" << QString() << QString(41, u'c') << QSize(8, 1)
                                       << CodecError::CommentTooLong;
        QTest::newRow("256 wide") << "p" << QString() << comment << QSize(256, 1) << CodecError::TooLargeForFile;
        QTest::newRow("256 high") << "p" << QString() << comment << QSize(1, 256) << CodecError::TooLargeForFile;
        QTest::newRow("255 x 255") << "p" << QString() << comment << QSize(255, 255) << CodecError::None;
    }
    void refusesAsTheWriterDoes()
    {
        QFETCH(QString, varName);
        QFETCH(QString, folder);
        QFETCH(QString, comment);
        QFETCH(QSize, size);
        QFETCH(CodecError, error);
        const ColourSurface surface(size.width(), size.height(), 0);
        NoProgress progress;
        const std::string name = CoreText(varName);
        const std::string folderName = CoreText(folder);
        const std::string text = CoreText(comment);
        const Result<Bytes> written = EncodeTi92Picture(surface, progress, name, folderName, text);
        QImage image(size, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(1);
        const Result<QByteArray> packed = EncodePackedTi92File(image, varName, folder, comment);
        const Result<Bytes> assembled = AssembleTi92File(CoreBytes(EncodePackedPicture(image)), size.width(),
                                                         size.height(), name, folderName, text);
        QCOMPARE(written.status.error, error);
        for (const Result<QByteArray> &result : {packed, Result<QByteArray>{assembled.status, QtBytes(assembled.value)}}) {
            QCOMPARE(result.status.error, written.status.error);
            QCOMPARE(result.status.detail, written.status.detail);
            QCOMPARE(result.value, QtBytes(written.value));
        }
        // A bitmap of any other length than the size's is no picture of it.
        const QByteArray bitmap = EncodePackedPicture(image);
        if (error == CodecError::None) {
            QCOMPARE(AssembleTi92File(CoreBytes(bitmap.chopped(1)), size.width(), size.height(), name, folderName, text)
                         .status.error, CodecError::DamagedPicture);
            QCOMPARE(AssembleTi92File(CoreBytes(bitmap + '\0'), size.width(), size.height(), name, folderName, text)
                         .status.error, CodecError::DamagedPicture);
        }
    }

    // Images of every kind the converter may hand over, padding bits set
    // and colour tables either way round: the bitmap the canvas would give.
    void encodesImage_data()
    {
        QTest::addColumn<QImage>("image");
        const QList<QRgb> tables[] = {
            {qRgb(255, 255, 255), qRgb(0, 0, 0)},
            {qRgb(0, 0, 0), qRgb(255, 255, 255)},
            {qRgb(0, 0, 0), qRgb(0, 0, 0)},
            {qRgb(255, 255, 255), qRgb(1, 1, 1)},
            {qRgba(0, 0, 0, 254), qRgb(0, 0, 0)},
        };
        unsigned seed = 1;
        for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(8, 2), QSize(9, 4), QSize(17, 5),
                                 QSize(33, 2), QSize(239, 103)}) {
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            for (const auto format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
                for (int t = 0; t < int(std::size(tables)); ++t) {
                    QImage image = randomImage(size.width(), size.height(), format, ++seed);
                    image.setColorTable(tables[t]);
                    QTest::addRow("%s %s table %d", qPrintable(at),
                                  format == QImage::Format_Mono ? "Mono" : "MonoLSB", t) << image;
                }
            }
            const std::pair<QImage::Format, const char *> others[] = {
                {QImage::Format_RGB32, "RGB32"}, {QImage::Format_ARGB32, "ARGB32"},
                {QImage::Format_RGB888, "RGB888"}, {QImage::Format_Grayscale8, "Grayscale8"}};
            for (const auto &[format, name] : others)
                QTest::addRow("%s %s", qPrintable(at), name)
                    << randomImage(size.width(), size.height(), format, ++seed);
        }
    }
    void encodesImage()
    {
        QFETCH(QImage, image);
        PictureCanvas canvas;
        canvas.setBitmap(image);
        QCOMPARE(canvas.image().size(), image.size());
        QCOMPARE(EncodePackedPicture(image), canvasBitmap(canvas));
        QCOMPARE(packedFile(image, TiModel::Ti92Plus), canvasFile(canvas, TiModel::Ti92Plus));
        // Black on white in one bit a pixel, as the converter writes it.
        const QImage mono = MonoBlackOnWhite(image);
        QCOMPARE(mono.format(), QImage::Format_Mono);
        QCOMPARE(mono.colorTable(), (QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}));
        QCOMPARE(firstDifference(canvas, mono), QString());
    }

    // Each row fills its whole stride, and nothing is touched when a size
    // does not fit.
    void decodesIntoStride()
    {
        const QByteArray bitmap = bytes({0xFF, 0xFF, 0x81, 0x7F});
        uchar rows[2][4];
        std::memset(rows, 0xAA, sizeof rows);
        QVERIFY(DecodePackedBitmap(CoreBytes(bitmap), 2, 10, rows[0], 4));
        const uchar expected[2][4] = {{0xFF, 0xC0, 0, 0}, {0x81, 0x40, 0, 0}};
        QCOMPARE(std::memcmp(rows, expected, sizeof rows), 0);

        std::memset(rows, 0xAA, sizeof rows);
        QVERIFY(!DecodePackedBitmap(CoreBytes(bitmap).first(3), 2, 10, rows[0], 4));   // bitmap short
        QVERIFY(!DecodePackedBitmap(CoreBytes(bitmap), 2, 10, rows[0], 1));           // stride short
        QVERIFY(!DecodePackedBitmap(CoreBytes(bitmap), -1, 10, rows[0], 4));
        QVERIFY(!DecodePackedBitmap(CoreBytes(bitmap), 2, -1, rows[0], 4));
        for (const auto &row : rows)
            for (uchar b : row)
                QCOMPARE(b, uchar(0xAA));

        const QByteArray kept("kept");
        Bytes out(CoreBytes(kept).begin(), CoreBytes(kept).end());
        QVERIFY(!EncodePackedBitmap(rows[0], 1, 2, 10, out));
        QVERIFY(!EncodePackedBitmap(rows[0], 4, -2, 10, out));
        QCOMPARE(QtBytes(out), kept);
        QVERIFY(EncodePackedBitmap(rows[0], 4, 0, 10, out));
        QVERIFY(EncodePackedBitmap(rows[0], 0, 3, 0, out));
        QCOMPARE(QtBytes(out), kept);   // no pixels, no bytes
    }
};

QTEST_GUILESS_MAIN(TestPackedBits)
#include "tst_packedbits.moc"
