// TI pictures as QImages: what an image gives each Z80 kind (its size,
// its colours, what fills the rest), and what a variable of any model shows.
#include "picture/cepalette.h"
#include "corebridge.h"
#include "testfiles.h"
#include "testsupport.h"
#include "canvas/rasterimage.h"
#include "canvas/tiimage.h"

#include <QTest>

// The tables below use this enum and the layout enum as column types, which needs them known to
// QVariant.
Q_DECLARE_METATYPE(CodecError)
Q_DECLARE_METATYPE(TiPictureLayout)

namespace {

// ARGB32 keeps the alpha of the colour as given, which the rows with see-through colours rely on.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The first kind whose pictures lie so.
const TiKind &kindOf(TiPictureLayout layout)
{
    // The layout must belong to an entry of TiKinds, as the search result is dereferenced
    // directly. Several kinds may share a layout; the first one stands for them.
    return *std::find_if(std::begin(TiKinds), std::end(TiKinds), [&](const TiKind &kind) { return kind.layout == layout; });
}

} // namespace

// Goes from QImage to calculator pixels, then from pixels back to images, and last from a 68k file
// to an image. The slots are only declared here and defined below.
class TestTiImage : public QObject
{
    Q_OBJECT

private slots:
    void sizesRefused_data();
    void sizesRefused();
    void smallerImagesFillTheCorner_data();
    void smallerImagesFillTheCorner();
    void coloursOfEachKind_data();
    void coloursOfEachKind();
    void indexedImagesKeepTheirIndices();
    void imagesOfThePixels();
    void picturesOfThe68kModels();
};

void TestTiImage::sizesRefused_data()
{
    QTest::addColumn<TiPictureLayout>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<CodecError>("error");
    QTest::addColumn<QString>("detail");
    using K = TiPictureLayout;
    QTest::newRow("picture fits") << K::Mono96x63 << QSize(96, 63) << CodecError::None << "";
    // One column too many, with the height still fitting. The detail names the size of the image,
    // not the limit.
    QTest::newRow("picture too wide") << K::Mono96x63 << QSize(97, 63) << CodecError::TooLarge << "97 x 63";
    QTest::newRow("picture too tall") << K::Mono96x63 << QSize(96, 64) << CodecError::TooLarge << "96 x 64";
    QTest::newRow("colour fits") << K::Colour266x165 << QSize(266, 165) << CodecError::None << "";
    // Narrower than the stored width is no error; the missing column is filled as for any smaller
    // image.
    QTest::newRow("colour a column narrower") << K::Colour266x165 << QSize(265, 165) << CodecError::None << "";
    QTest::newRow("colour too wide") << K::Colour266x165 << QSize(267, 165) << CodecError::TooLarge << "267 x 165";
    QTest::newRow("image fits") << K::Image133x83 << QSize(133, 83) << CodecError::None << "";
    QTest::newRow("image too tall") << K::Image133x83 << QSize(133, 84) << CodecError::TooLarge << "133 x 84";
    // An empty size has its own error and no detail, and is not taken for an image that merely
    // leaves everything blank.
    QTest::newRow("no pixels") << K::Image133x83 << QSize(0, 0) << CodecError::EmptyPicture << "";
}

void TestTiImage::sizesRefused()
{
    QFETCH(TiPictureLayout, kind);
    QFETCH(QSize, size);
    QFETCH(CodecError, error);
    QFETCH(QString, detail);
    // A null image stands for the empty size, as there is nothing to fill.
    const QImage image = size.isEmpty() ? QImage() : filled(size.width(), size.height(), qRgb(0, 0, 0));
    const auto [pixelsStatus, pixels] = TiPixelsOfImage(image, kind);
    QCOMPARE(pixelsStatus.error, error);
    QCOMPARE(QtText(pixelsStatus.detail), detail);
    // The full encoder must refuse with the same error as the pixel step, so the same image goes
    // through both. The default token name keeps the name from being a cause of failure.
    const Result<QByteArray> encoded = EncodeTiPictureImage(image, kindOf(kind), QtText(TiDefaultTokenName(kindOf(kind))), {});
    QCOMPARE(encoded.status.error, error);
    // Bytes come back exactly when there is no error.
    QCOMPARE(encoded.value.isEmpty(), error != CodecError::None);
}

void TestTiImage::smallerImagesFillTheCorner_data()
{
    QTest::addColumn<TiPictureLayout>("kind");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("inside");   // the value every pixel of the image gets
    QTest::addColumn<int>("outside");  // and every other pixel
    // For a monochrome picture 1 is a black pixel and 0 an empty one.
    QTest::newRow("picture") << TiPictureLayout::Mono96x63 << qRgb(0, 0, 0) << 1 << 0;
    QTest::newRow("colour picture") << TiPictureLayout::Colour266x165 << qRgb(255, 0, 0) << 2 << 0;
    // These pixels are 16-bit colours, so black is 0 and the fill is white, 0xFFFF, where the
    // other two kinds fill with 0.
    QTest::newRow("image") << TiPictureLayout::Image133x83 << qRgb(0, 0, 0) << 0x0000 << 0xFFFF;
}

void TestTiImage::smallerImagesFillTheCorner()
{
    QFETCH(TiPictureLayout, kind);
    QFETCH(QRgb, colour);
    QFETCH(int, inside);
    QFETCH(int, outside);
    const auto [pixelsStatus, pixels] = TiPixelsOfImage(filled(10, 7, colour), kind);
    QVERIFY(pixelsStatus.ok());
    // The result has the stored size of the kind, whatever the size of the image.
    QCOMPARE(QSize(pixels.width, pixels.height), QtSize(TiLayoutRowOf(kind).stored));
    // The image sits in the top left corner: (9, 6) is its last pixel, and (10, 6) and (9, 7)
    // already belong to the fill.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            QCOMPARE(int(pixels.at(x, y)), x < 10 && y < 7 ? inside : outside);
}

void TestTiImage::coloursOfEachKind_data()
{
    QTest::addColumn<TiPictureLayout>("kind");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("value");
    using K = TiPictureLayout;
    // Only opaque pure black is black, as the viewer saves.
    QTest::newRow("black") << K::Mono96x63 << qRgb(0, 0, 0) << 1;
    QTest::newRow("near black") << K::Mono96x63 << qRgb(1, 0, 0) << 0;
    // One step below full alpha is enough to lose the black.
    QTest::newRow("black not quite opaque") << K::Mono96x63 << qRgba(0, 0, 0, 254) << 0;
    QTest::newRow("grey") << K::Mono96x63 << qRgb(128, 128, 128) << 0;
    QTest::newRow("palette red") << K::Colour266x165 << qRgb(255, 0, 0) << 2;
    // Not a colour of the palette, yet it is given an index and not refused.
    QTest::newRow("near navy") << K::Colour266x165 << qRgb(0, 0, 100) << 8;
    // Index 0 is the transparent entry, so a red this faint is dropped and not blended.
    QTest::newRow("see-through") << K::Colour266x165 << qRgba(255, 0, 0, 100) << 0;
    QTest::newRow("red") << K::Image133x83 << qRgb(255, 0, 0) << 0xF800;
    // Five bits of red, six of green and five of blue: full red is 31 << 11. The orange below
    // scales to 31, 35 and 4, which makes 0xF800 + 0x0460 + 0x0004 = 0xFC64.
    QTest::newRow("orange, rounded") << K::Image133x83 << qRgb(255, 142, 33) << 0xFC64;
    QTest::newRow("clear, over white") << K::Image133x83 << qRgba(0, 0, 0, 0) << 0xFFFF;
    // Alpha 128 over white leaves 127 in each channel, which scales to 15, 31 and 15: 0x7800 +
    // 0x03E0 + 0x000F = 0x7BEF.
    QTest::newRow("half black, over white") << K::Image133x83 << qRgba(0, 0, 0, 128) << 0x7BEF;
}

void TestTiImage::coloursOfEachKind()
{
    QFETCH(TiPictureLayout, kind);
    QFETCH(QRgb, colour);
    QFETCH(int, value);
    const auto [pixelsStatus, pixels] = TiPixelsOfImage(filled(1, 1, colour), kind);
    QVERIFY(pixelsStatus.ok());
    QCOMPARE(int(pixels.at(0, 0)), value);
}

void TestTiImage::indexedImagesKeepTheirIndices()
{
    // An image in the palette already is taken index by index, the
    // transparent one and WHITE apart though both look white.
    QImage indexed(16, 1, QImage::Format_Indexed8);
    // The table has to be set before the pixels, since setPixel accepts only indices that the
    // colour table holds.
    indexed.setColorTable(QtCeColourTable());
    for (int i = 0; i < 16; ++i)
        indexed.setPixel(i, 0, i);
    const auto [pixelsStatus, pixels] = TiPixelsOfImage(indexed, TiPictureLayout::Colour266x165);
    QVERIFY(pixelsStatus.ok());
    for (int i = 0; i < 16; ++i)
        QCOMPARE(int(pixels.at(i, 0)), i);
    // The first column right of the 16 pixels is fill again.
    QCOMPARE(int(pixels.at(16, 0)), 0);
}

void TestTiImage::imagesOfThePixels()
{
    TiPixels mono = BlankTiPixels(TiPictureLayout::Mono96x63);
    mono.values[0] = 1;
    const QImage monoImage = TiPixelsImage(mono);
    // Each layout has its own image format, so the formats are checked along with the colours.
    QCOMPARE(monoImage.format(), QImage::Format_Mono);
    QCOMPARE(monoImage.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(monoImage.pixel(1, 0), qRgb(255, 255, 255));

    TiPixels colour = BlankTiPixels(TiPictureLayout::Colour266x165);
    // Values lie row by row, so the second one is the pixel at (1, 0).
    colour.values[1] = 9;
    const QImage colourImage = TiPixelsImage(colour);
    QCOMPARE(colourImage.format(), QImage::Format_Indexed8);
    QCOMPARE(colourImage.pixelIndex(1, 0), 9);
    // Pixel (0, 0) was left blank, and blank has to stay see-through in the image.
    QCOMPARE(qAlpha(colourImage.pixel(0, 0)), 0);

    TiPixels image = BlankTiPixels(TiPictureLayout::Image133x83);
    // The last value is the bottom right pixel, (132, 82) in a picture of 133 x 83. Only its five
    // blue bits are set, which widen to a full 255.
    image.values.back() = 0x001F;
    const QImage rgb = TiPixelsImage(image);
    QCOMPARE(rgb.format(), QImage::Format_RGB16);
    QCOMPARE(rgb.pixel(132, 82), qRgb(0, 0, 255));
    // Pixels without a size give a null image and no failure.
    QVERIFY(TiPixelsImage(TiPixels()).isNull());
}

void TestTiImage::picturesOfThe68kModels()
{
    // A 68k picture shows as the viewer draws it, and its damage as the
    // checks find it.
    const QByteArray bytes = ReadBytes(codecFixture(QStringLiteral("16x2.92i")));
    const Pixels expected = readPbm(codecFixture(QStringLiteral("16x2.pbm")));
    const TiFile file = ParseTiFile(CoreBytes(bytes), "16x2.92i");
    // Has to hold before front() is used below.
    QCOMPARE(file.variables.size(), std::size_t(1));
    const Result<QImage> decoded = DecodeTiPictureImage(bytes, file.variables.front());
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.value.size(), QSize(expected.width, expected.height));
    // Compares both ways: a black pixel must be expected, and an expected one must be black.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            QCOMPARE(decoded.value.pixel(x, y) == qRgb(0, 0, 0), expected.at(x, y));

    const QByteArray cut = ReadBytes(codecFixture(QStringLiteral("bitmap-cut-short.92i")));
    // Parsing still yields the variable of a file cut short; the damage is reported only when the
    // picture is decoded.
    const Result<QImage> damaged = DecodeTiPictureImage(cut, ParseTiFile(CoreBytes(cut), "a.92i").variables.front());
    QCOMPARE(damaged.status.error, CodecError::DamagedPicture);
    // A copy with another type over the same bytes, so only the type can cause the refusal.
    TiVariable string = file.variables.front();
    string.type = 0x0C;
    QCOMPARE(DecodeTiPictureImage(bytes, string).status.error, CodecError::NotAPicture);
    // The detail names the kind of variable found, for a message to the user.
    QCOMPARE(DecodeTiPictureImage(bytes, string).status.detail, std::string("a string, type 0x0C"));
}

// QImage works without a GUI application, so these tests need no display either.
QTEST_GUILESS_MAIN(TestTiImage)
#include "tst_tiimage.moc"
