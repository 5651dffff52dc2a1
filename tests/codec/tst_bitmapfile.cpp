// Windows bitmaps as the Load command reads them: every layout other
// programs write, the size limit by the header, and damaged files; and
// photographs decoded no larger than their target needs.
#include "canvas/bitmapfile.h"
#include "picture/decodesize.h"
#include "imagemagick.h"
#include "testfiles.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

const QSize Limit(239, 103);
const QString Seeds = QStringLiteral(CORVANE_SOURCE_DIR "/fuzz/seeds/bitmap/");

QByteArray seed(const QString &name)
{
    return ReadFixture(Seeds + name);
}

// A black-and-white picture of the given format, black where the seed
// says: what the converter hands the bitmap writer.
QImage blackAndWhite(QSize size, QImage::Format format, unsigned seed, bool blackFirst = false)
{
    std::mt19937 gen(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, gen() % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    if (format == QImage::Format_RGB32)
        return image;
    QImage oneBit = image.convertToFormat(format, Qt::ThresholdDither);
    if (blackFirst && oneBit.color(0) != qRgb(0, 0, 0)) {
        oneBit.invertPixels();
        oneBit.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return oneBit;
}

QString firstDifference(const QImage &expected, const QImage &actual)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((expected.pixel(x, y) == qRgb(0, 0, 0)) != (actual.pixel(x, y) == qRgb(0, 0, 0)))
                return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
    return {};
}

// ImageMagick's reading of a bitmap, as a binary PBM (1 = black), or why not.
QImage readWithImageMagick(const QByteArray &bmp, QString *why)
{
    return QImage::fromData(RunImageMagick({QStringLiteral("bmp:-"), QStringLiteral("pbm:-")}, bmp, why), "PBM");
}

} // namespace

Q_DECLARE_METATYPE(CodecError)
Q_DECLARE_METATYPE(QImage::Format)

class TestBitmapFile : public QObject
{
    Q_OBJECT

private slots:
    void readsLayouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<CodecError>("error");
        QTest::addColumn<QSize>("size");
        for (const char *name : {"1bpp-5x3.bmp", "4bpp-5x3.bmp", "8bpp-5x3.bmp", "16bpp-565-5x3.bmp",
                                 "24bpp-5x3.bmp", "32bpp-5x3.bmp", "32bpp-v5-alpha-5x3.bmp",
                                 "os2-core-8bpp-5x3.bmp", "rle4-5x3.bmp", "rle8-5x3.bmp",
                                 "top-down-5x3.bmp"})
            QTest::newRow(name) << name << CodecError::None << QSize(5, 3);
        QTest::newRow("at the limit") << "1bpp-239x103.bmp" << CodecError::None << QSize(239, 103);
        QTest::newRow("one column over") << "1bpp-240x1.bmp" << CodecError::TooLarge << QSize(240, 1);
    }
    void readsLayouts()
    {
        QFETCH(QString, name);
        QFETCH(CodecError, error);
        QFETCH(QSize, size);
        const Result<DecodedImage> fromMemory = ReadBitmapData(seed(name), Limit);
        const Result<DecodedImage> fromFile = ReadBitmapData(ReadBytes(Seeds + name), Limit);
        for (const Result<DecodedImage> &result : {fromMemory, fromFile}) {
            QCOMPARE(result.status.error, error);
            QCOMPARE(result->size, size);
            if (error == CodecError::None)
                QCOMPARE(result->image.size(), size);
        }
    }

    // Stored top down or bottom up, the same picture comes out.
    void topDownIsUpright()
    {
        const QImage topDown = ReadBitmapData(seed("top-down-5x3.bmp"), Limit)->image;
        QVERIFY(!topDown.isNull());
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x)
                QCOMPARE(topDown.pixel(x, y) & 0xFFFFFF, x == y ? 0x0000FFu : 0u);   // blue on the diagonal
        }
    }

    void refusesDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodecError>("error");
        const QByteArray whole = seed("24bpp-5x3.bmp");
        QTest::newRow("pixel data cut short") << whole.left(whole.size() - 1) << CodecError::Truncated;
        QTest::newRow("header only") << whole.left(54) << CodecError::Truncated;
        QTest::newRow("empty") << QByteArray() << CodecError::NotABitmap;
        QTest::newRow("PNG bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << CodecError::NotABitmap;
        QByteArray huge = whole;
        qToLittleEndian<qint32>(100000, huge.data() + 18);
        qToLittleEndian<qint32>(-100000, huge.data() + 22);
        QTest::newRow("header claiming 100000 x 100000") << huge << CodecError::TooLarge;
    }
    void refusesDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodecError, error);
        const Result<DecodedImage> result = ReadBitmapData(bytes, Limit);
        QCOMPARE(result.status.error, error);
        QVERIFY(result->image.isNull());
    }

    // The converter's bitmaps: one bit a pixel, two colours, every row
    // width from one byte to many, read back pixel for pixel by Qt, by
    // this program's own reader and by ImageMagick.
    void writesOneBitBitmaps_data()
    {
        QTest::addColumn<QImage>("picture");
        unsigned seed = 0;
        for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(8, 2), QSize(9, 4), QSize(31, 2), QSize(32, 3),
                                 QSize(33, 5), QSize(239, 103)}) {
            const QByteArray at = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow(at + " RGB32") << blackAndWhite(size, QImage::Format_RGB32, ++seed);
            QTest::newRow(at + " Mono") << blackAndWhite(size, QImage::Format_Mono, ++seed);
            QTest::newRow(at + " Mono, black first") << blackAndWhite(size, QImage::Format_Mono, ++seed, true);
            QTest::newRow(at + " MonoLSB") << blackAndWhite(size, QImage::Format_MonoLSB, ++seed);
        }
    }
    void writesOneBitBitmaps()
    {
        QFETCH(QImage, picture);
        const Result<QByteArray> encoded = EncodeBlackWhiteBitmap(picture);
        QVERIFY(encoded.status.ok());
        const QByteArray &bmp = encoded.value;
        const qsizetype stride = (picture.width() + 31) / 32 * 4;
        QCOMPARE(bmp.size(), 62 + stride * picture.height());
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 2), quint32(bmp.size()));
        QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(1));   // bits a pixel
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 46), quint32(2));   // colours

        const QImage byQt = QImage::fromData(bmp, "BMP");
        QCOMPARE(byQt.format(), QImage::Format_Mono);
        QCOMPARE(firstDifference(picture, byQt), QString());
        const Result<DecodedImage> byReader = ReadBitmapData(bmp, Limit);
        QVERIFY(byReader.ok());
        QCOMPARE(firstDifference(picture, byReader->image), QString());
        QString why;
        const QImage byImageMagick = readWithImageMagick(bmp, &why);
        QVERIFY2(!byImageMagick.isNull(), qPrintable(why));
        QCOMPARE(firstDifference(picture, byImageMagick), QString());
    }

    void writesWhatItReads()
    {
        QImage picture(7, 2, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixel(6, 1, qRgb(0, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pic.bmp"));
        QVERIFY(WriteBitmapFile(picture, path).ok());
        const Result<DecodedImage> back = ReadBitmapData(ReadBytes(path), Limit);
        QVERIFY(back.ok());
        QCOMPARE(back->image.convertToFormat(QImage::Format_RGB32), picture);
    }

    // A photograph far larger than its target is decoded smaller, by the
    // fewest eighths (libjpeg's scaling, rounded up as it rounds) that
    // leave both sides at least the target's, whatever the rule then
    // makes of them; no larger than the whole, and whole where a side is
    // already short of the target.
    void decodesJpegsAtTheSizeTheTargetNeeds_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<int>("eighths");

        QTest::newRow("a camera's 4000 x 3000, for a TI-92") << QSize(4000, 3000) << QSize(239, 103) << QSize(500, 375) << 1;
        QTest::newRow("sides rounded up") << QSize(4001, 3001) << QSize(239, 103) << QSize(501, 376) << 1;
        QTest::newRow("the shorter side decides") << QSize(3000, 400) << QSize(239, 103) << QSize(1125, 150) << 3;
        QTest::newRow("seven eighths") << QSize(300, 200) << QSize(239, 103) << QSize(263, 175) << 7;
        QTest::newRow("the target's own size") << QSize(239, 103) << QSize(239, 103) << QSize(239, 103) << 8;
        QTest::newRow("smaller than the target") << QSize(100, 50) << QSize(239, 103) << QSize(100, 50) << 8;
        QTest::newRow("a strip shorter than the target") << QSize(8000, 100) << QSize(239, 103) << QSize(8000, 100) << 8;
        QTest::newRow("a CE picture's target") << QSize(4000, 3000) << QSize(265, 165) << QSize(500, 375) << 1;
    }
    void decodesJpegsAtTheSizeTheTargetNeeds()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, target);
        QFETCH(QSize, decoded);
        QFETCH(int, eighths);
        const DecodeSize smallest = SmallestDecodeSize(photo.width(), photo.height(), target.width(), target.height());
        QCOMPARE(QSize(smallest.width, smallest.height), decoded);
        QCOMPARE(smallest.eighths, eighths);

        QImage image(photo, QImage::Format_RGB32);
        image.fill(qRgb(200, 120, 40));
        const QByteArray jpeg = ImageBytes(image, "JPEG");
        const QSize anySize(1 << 20, 1 << 20);
        const Result<DecodedImage> read = ReadImageData(jpeg, anySize, target);
        QVERIFY(read.ok());
        QCOMPARE(read->image.size(), decoded);
        QCOMPARE(read->size, decoded);
        // Without a target, whole.
        QCOMPARE(ReadImageData(jpeg, anySize)->image.size(), photo);
        // A PNG is never decoded in part.
        QCOMPARE(ReadImageData(ImageBytes(image, "PNG"), anySize, target)->image.size(), photo);
    }
};

QTEST_GUILESS_MAIN(TestBitmapFile)
#include "tst_bitmapfile.moc"
