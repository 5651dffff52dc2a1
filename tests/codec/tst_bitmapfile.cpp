// Windows bitmaps as the Load command reads them: every layout other
// programs write, the size limit by the header, and damaged files.
#include "bitmapfile.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QSize Limit(239, 103);
const QString Seeds = QStringLiteral(CORVANE_SOURCE_DIR "/fuzz/seeds/bitmap/");

QByteArray seed(const QString &name)
{
    QFile file(Seeds + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing seed %s", qPrintable(name));
    return file.readAll();
}

} // namespace

Q_DECLARE_METATYPE(CodecError)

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
        const BitmapResult fromMemory = ReadBitmapData(seed(name), Limit);
        const BitmapResult fromFile = ReadBitmapFile(Seeds + name, Limit);
        for (const BitmapResult &result : {fromMemory, fromFile}) {
            QCOMPARE(result.status.error, error);
            QCOMPARE(result.size, size);
            if (error == CodecError::None)
                QCOMPARE(result.image.size(), size);
        }
    }

    // Stored top down or bottom up, the same picture comes out.
    void topDownIsUpright()
    {
        const QImage topDown = ReadBitmapData(seed("top-down-5x3.bmp"), Limit).image;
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
        const BitmapResult result = ReadBitmapData(bytes, Limit);
        QCOMPARE(result.status.error, error);
        QVERIFY(result.image.isNull());
    }

    void writesWhatItReads()
    {
        QImage picture(7, 2, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixel(6, 1, qRgb(0, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pic.bmp"));
        QVERIFY(WriteBitmapFile(picture, path).ok());
        const BitmapResult back = ReadBitmapFile(path, Limit);
        QVERIFY(back.ok());
        QCOMPARE(back.image.convertToFormat(QImage::Format_RGB32), picture);
    }
};

QTEST_GUILESS_MAIN(TestBitmapFile)
#include "tst_bitmapfile.moc"
