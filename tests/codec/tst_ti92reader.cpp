#include "canvas/picturecanvas.h"
#include "corebridge.h"
#include "testfiles.h"
#include "testsupport.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>


namespace {

// The words must match those in the .error fixtures exactly, as refusesFixture compares the two as
// text. An error not listed here comes out with its number, so a failed comparison still tells
// which one it was.
QString errorName(CodecError error)
{
    switch (error) {
    case CodecError::None: return "None";
    case CodecError::CannotOpen: return "CannotOpen";
    case CodecError::TooShort: return "TooShort";
    case CodecError::CannotRead: return "CannotRead";
    case CodecError::OutOfMemory: return "OutOfMemory";
    default: return QStringLiteral("another error (%1)").arg(int(error));
    }
}

QStringList fixtures(const QString &suffix)
{
    // An empty name makes codecFixture give the fixture directory itself. Sorting by name keeps
    // the order of test rows the same on every run.
    QStringList names = QDir(codecFixture({})).entryList({"*" + suffix}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name.chop(suffix.size());
    return names;
}

Pixels canvasPixels(const PictureCanvas &canvas)
{
    // Works on the inner size, which is 2 less than the outer one each way, so the result can be
    // compared directly with the pixels of a .pbm.
    Pixels p = Pixels::blank(canvas.innerWidth(), canvas.innerHeight());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.black[y * p.width + x] = canvas.pixelColour(x, y) == 0;
    return p;
}

// What LoadTi92Picture makes of a file by its path, or of bytes already
// read, with the info text as the viewer shows it.
Result<QString> loaded(PixelSurface &canvas, const QString &path)
{
    const Result<std::string> result = LoadTi92Picture(canvas, CoreText(path));
    return {result.status, QtText(result.value)};
}

Result<QString> loaded(PixelSurface &canvas, const QByteArray &bytes)
{
    const Result<std::string> result = LoadTi92Picture(canvas, CoreBytes(bytes));
    return {result.status, QtText(result.value)};
}

// A picture file as its bytes, for cases built in place.
QByteArray pictureBytes(int rows, int cols, const QByteArray &bitmap)
{
    // All other header bytes stay zero, so the cases that expect success also show that the reader
    // does not insist on a signature. Only the low byte of each big-endian size is set, which
    // limits rows and cols to 0..255.
    QByteArray bytes(Ti92::BitmapOffset, '\0');
    bytes[Ti92::RowsOffset + 1] = char(rows);
    bytes[Ti92::ColsOffset + 1] = char(cols);
    return bytes + bitmap;
}

} // namespace

class TestTi92Reader : public QObject
{
    Q_OBJECT

private slots:
    // Every fixture with a .pbm beside it decodes to exactly those pixels,
    // onto the canvas and onto a plain model alike, with its info text.
    void decodesFixture_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = fixtures(".pbm");
        QVERIFY(names.size() >= 10);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void decodesFixture()
    {
        QFETCH(QString, name);
        const Pixels expected = readPbm(codecFixture(name + ".pbm"));
        QVERIFY(expected.width >= 0);
        const QString info = QString::fromLatin1(ReadBytes(codecFixture(name + ".info")));
        const QString path = codecFixture(name + ".92i");

        RecordingSurface model;
        const Result<QString> onModel = loaded(model, path);
        QVERIFY2(onModel.ok(), CodecErrorText(onModel.status).c_str());
        QCOMPARE(onModel.value, info);
        QCOMPARE(model.resizes, 1);
        QCOMPARE(model.outside, 0);   // padding bits and the next row's byte never plot
        QCOMPARE(model.pixels().width, expected.width);
        QCOMPARE(model.pixels().height, expected.height);
        QVERIFY(model.pixels() == expected);

        PictureCanvas canvas;
        const Result<QString> onCanvas = loaded(canvas, path);
        QVERIFY(onCanvas.ok());
        QCOMPARE(onCanvas.value, info);
        QCOMPARE(canvas.outerWidth(), expected.width + 2);
        QCOMPARE(canvas.outerHeight(), expected.height + 2);
        QVERIFY(canvasPixels(canvas) == expected);
        QVERIFY(!onCanvas.value.endsWith(u'\n'));
        QCOMPARE(onCanvas.value.count(QStringLiteral("\r\n")), 4);
    }

    // Refused files draw nothing and leave the canvas at its size.
    void refusesFixture_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : fixtures(".error"))
            QTest::newRow(qPrintable(name)) << name;
    }
    void refusesFixture()
    {
        QFETCH(QString, name);
        const QString expected = QString::fromLatin1(ReadBytes(codecFixture(name + ".error"))).trimmed();
        RecordingSurface model;
        model.setOuterSize(5, 6);
        const Result<QString> result = loaded(model, codecFixture(name + ".92i"));
        QCOMPARE(errorName(result.status.error), expected);
        QVERIFY(result.value.isEmpty());
        QCOMPARE(model.resizes, 1);
        QCOMPARE(model.plots, 0);
        QVERIFY(!CodecErrorText(result.status).empty());
    }

    // The length needed is the header and the whole bitmap: one byte less
    // is refused, the tag and checksum may be missing.
    // The length needed is the header and the whole bitmap: one byte less
    // is refused, the tag and checksum may be missing, and anything after
    // them changes nothing. From a buffer and from a file alike.
    void lengthAtTheEdge_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("bitmapBytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("8x3 whole") << 3 << 8 << 3 << true;
        QTest::newRow("8x3 one short") << 3 << 8 << 2 << false;
        QTest::newRow("255x255 whole") << 255 << 255 << 32 * 255 << true;
        QTest::newRow("255x255 one short") << 255 << 255 << 32 * 255 - 1 << false;
        QTest::newRow("255x255 and 20000 bytes more") << 255 << 255 << 32 * 255 + 20000 << true;
        QTest::newRow("247x255 odd bpr, whole") << 255 << 247 << 31 * 255 << true;
        QTest::newRow("0x0 header only") << 0 << 0 << 0 << true;
        QTest::newRow("9x1 odd last word past end") << 1 << 9 << 2 << true;
    }
    void lengthAtTheEdge()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, bitmapBytes);
        QFETCH(bool, ok);
        QByteArray bytes = pictureBytes(rows, cols, QByteArray(bitmapBytes, '\xFF'));
        QTemporaryDir dir;
        const QString path = dir.filePath("edge.92i");
        QVERIFY(WriteBytes(path, bytes));

        for (const bool fromFile : {false, true}) {
            RecordingSurface model;
            const Result<QString> result = fromFile ? loaded(model, path) : loaded(model, bytes);
            QCOMPARE(result.ok(), ok);
            if (ok) {
                QCOMPARE(model.plots, rows * cols);
                QCOMPARE(model.outside, 0);
            } else {
                QCOMPARE(result.status.error, CodecError::TooShort);
                QCOMPARE(model.resizes, 0);
                QVERIFY(QtText(result.status.detail).contains(QString::number(bytes.size())));
            }
        }
    }

    // Everything the reader draws comes from bytes 0x5C on: a file whose
    // bitmap is followed by anything at all decodes the same.
    void trailingBytesChangeNothing()
    {
        QByteArray bytes = pictureBytes(2, 12, QByteArray::fromHex("A5F05A0F"));
        bytes += QByteArray(40, '\xFF');
        RecordingSurface model;
        QVERIFY(loaded(model, bytes).ok());
        // 0xA5 0xF0 -> 1010 0101 1111 (12 columns); 0x5A 0x0F -> 0101 1010 0000.
        QCOMPARE(model.plots, 8 + 4);
        QVERIFY(model.pixels().at(0, 0) && !model.pixels().at(1, 0) && model.pixels().at(11, 0));
        QVERIFY(!model.pixels().at(0, 1) && model.pixels().at(1, 1) && !model.pixels().at(11, 1));
    }

    void cannotOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "does-not-exist.92i" << "No such file or directory";
        QTest::newRow("directory") << "." << "directory";
    }
    void cannotOpen()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        RecordingSurface model;
        const Result<QString> result = loaded(model, dir.filePath(path));
        QCOMPARE(result.status.error, CodecError::CannotOpen);
        QVERIFY2(QtText(result.status.detail).contains(reason, Qt::CaseInsensitive), result.status.detail.c_str());
        QVERIFY(QtErrorText(result.status).contains(QtText(result.status.detail)));
        QCOMPARE(model.resizes, 0);
    }

    // A canvas that cannot get its raster is an error for the caller to
    // report, and nothing is drawn.
    void canvasWithoutMemory()
    {
        class NoMemory final : public PixelSurface
        {
        public:
            bool setOuterSize(int, int) override { return false; }
            int innerWidth() const override { return 239; }
            int innerHeight() const override { return 103; }
            void plotBlack(int, int) override { ++plots; }
            std::uint32_t pixelColour(int, int) const override { return 0x00FFFFFF; }
            int plots = 0;
        } surface;
        const Result<QString> result = loaded(surface, codecFixture("239x103-random.92i"));
        QCOMPARE(result.status.error, CodecError::OutOfMemory);
        QCOMPARE(result.status.detail, std::string("239 x 103"));
        QCOMPARE(surface.plots, 0);
    }

    // The reader plots onto what the caller cleared; it neither clears nor
    // erases, so a pixel already black stays black.
    void drawsOverWhatIsThere()
    {
        PictureCanvas canvas;
        canvas.setOuterSize(18, 4);
        canvas.plotBlack(3, 1);
        QVERIFY(loaded(canvas, codecFixture("16x2.92i")).ok());
        QCOMPARE(canvas.pixelColour(3, 1), 0u);
        QCOMPARE(canvas.pixelColour(3, 0), 0x00FFFFFFu);
    }

    void drawBitRow_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("bpr");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QList<int>>("plotted");
        QTest::newRow("cols bound the row") << "1000000001111111" << 2 << 10 << QList<int>{0, 9};
        QTest::newRow("zeros leave pixels") << "00000000" << 1 << 8 << QList<int>{};
        QTest::newRow("only 1 plots") << "1x1 1" << 1 << 5 << QList<int>{0, 2, 4};
        QTest::newRow("short string") << "11" << 1 << 8 << QList<int>{0, 1};
    }
    void drawBitRow()
    {
        QFETCH(QString, bits);
        QFETCH(int, bpr);
        QFETCH(int, cols);
        QFETCH(QList<int>, plotted);
        RecordingSurface model;
        model.setOuterSize(cols + 2, 4);
        DrawBitRow(model, CoreText(bits), bpr, cols, 2);
        QCOMPARE(model.outside, 0);
        QList<int> got;
        for (int x = 0; x < cols; ++x) {
            QVERIFY(!model.pixels().at(x, 0));
            if (model.pixels().at(x, 1))
                got.append(x);
        }
        QCOMPARE(got, plotted);
    }
};

// Runs without a GUI application object, so no display is needed. The .moc file has to be included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTi92Reader)
#include "tst_ti92reader.moc"
