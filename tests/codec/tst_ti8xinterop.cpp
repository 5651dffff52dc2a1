// The Z80 models' pictures through libtifiles, both ways: what we write it
// reads as that model and variable, with the same pixels and, where it
// writes the same variable, the same bytes; what it writes we read pixel
// for pixel. Hand-made variables pin the corners, and the colours.
#include "cecolours.h"
#include "corebridge.h"
#include "testfiles.h"
#include "picture/cepalette.h"
#include "testsupport.h"
#include "tifilesoracle.h"
#include "canvas/rasterimage.h"
#include "canvas/tiimage.h"
#include "codec/ti8xfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <random>

// Test rows hold their values in QVariant, so column types are declared to the metatype system.
// The macro has to stand outside any namespace, which is why the anonymous one is closed and
// reopened for the two further down.
Q_DECLARE_METATYPE(TiPictureLayout)

namespace {

const QString Comment = QStringLiteral("Corvane 2 (VESTRAND)");

// Each Z80 kind and what libtifiles calls its model.
struct Kind
{
    const char *suffix;
    OracleModel oracleModel;

    // The pointer is dereferenced unchecked, so each suffix in Kinds has to be one that
    // TiKindOfSuffix finds.
    const TiKind &row() const { return *TiKindOfSuffix(suffix); }
    TiModel model() const { return row().model; }
    TiPictureLayout kind() const { return row().layout; }
};
// The hand-checked rows pick their kind by position, Kinds[0] to Kinds[3], so a new entry belongs
// at the end. The last two share an oracle model and differ by suffix alone.
constexpr Kind Kinds[] = {
    {"83i", OracleModel::Ti83},
    {"8xi", OracleModel::Ti83Plus},
    {"8ci", OracleModel::Ti84PlusCe},
    {"8ca", OracleModel::Ti84PlusCe},
};

struct Pixel
{
    int x;
    int y;
    QRgb shown;   // with its alpha
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QList<Pixel>)

namespace {

// Random pixels of the kind, as the oracle takes them: black and white,
// palette indices (transparent among them), RGB565.
QImage randomImage(TiPictureLayout kind, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on
    // every run and a failure can be repeated.
    std::mt19937 gen(seed);
    const QSize size = QtSize(TiLayoutRowOf(kind).stored);
    QImage image;
    switch (kind) {
    // Any other layout leaves the image null.
    default:
        break;
    case TiPictureLayout::Mono96x63:
        image = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, gen() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        break;
    case TiPictureLayout::Colour266x165:
        image = QImage(size, QImage::Format_Indexed8);
        // On an indexed image setPixel takes an index and Qt rejects one beyond the colour table,
        // so the table has to be in place before the pixels.
        image.setColorTable(QtCeColourTable());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, gen() % 16);
        break;
    case TiPictureLayout::Image133x83:
        image = QImage(size, QImage::Format_RGB16);
        for (int y = 0; y < size.height(); ++y) {
            // Whole 16-bit words are written straight into the line, so no colour is rounded on
            // the way through QRgb. The 133 pixels take 266 bytes, while QImage pads its lines to
            // a multiple of four, here 268; firstDifference stops at the width and never looks at
            // the padding.
            auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = quint16(gen());
        }
        break;
    }
    return image;
}

// The image has to be in the format randomImage gives for the same kind. A layout without a case
// gives empty data.
QByteArray oracleData(TiPictureLayout kind, const QImage &image)
{
    switch (kind) {
    case TiPictureLayout::Mono96x63: return OracleMonoPictureData(image);
    case TiPictureLayout::Colour266x165: return OracleColourPictureData(image);
    case TiPictureLayout::Image133x83: return OracleImageData(image);
    default: break;
    }
    return {};
}

// The first pixel where two pictures of the kind differ; empty when none does.
QString firstDifference(TiPictureLayout kind, const QImage &ours, const QImage &theirs)
{
    // Sizes are compared first because the loops below run over our size and would otherwise read
    // outside a smaller image of theirs.
    if (ours.size() != theirs.size())
        return QStringLiteral("%1 x %2 against %3 x %4")
            .arg(ours.width()).arg(ours.height()).arg(theirs.width()).arg(theirs.height());
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            bool same = true;
            // Each kind is compared in its own terms. Mono ignores alpha, so only the colour
            // counts. Colour compares palette indices, which needs both images indexed and tells
            // apart entries that look alike. The rest compares raw 16-bit words, so both images
            // must be RGB565, and a difference in a single low bit is found.
            if (kind == TiPictureLayout::Mono96x63)
                same = (ours.pixel(x, y) & 0xFFFFFF) == (theirs.pixel(x, y) & 0xFFFFFF);
            else if (kind == TiPictureLayout::Colour266x165)
                same = ours.pixelIndex(x, y) == theirs.pixelIndex(x, y);
            else
                same = reinterpret_cast<const quint16 *>(ours.constScanLine(y))[x]
                       == reinterpret_cast<const quint16 *>(theirs.constScanLine(y))[x];
            if (!same)
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    }
    return {};
}

// A picture variable as libtifiles takes it, written as the kind is kept.
OracleVariable oracleVariable(const TiKind &kind, const QString &name, const QImage &image)
{
    // The version and the archive flag come from our own table, since they end up in the file and
    // the byte-for-byte comparison depends on them.
    return {{}, name, kind.type, oracleData(kind.layout, image), kind.version, kind.archived};
}

void addKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    // Every name is offered to every kind, and only those that ParseTiTokenName accepts for the
    // kind become rows.
    const char *names[] = {"Pic0", "Pic3", "Pic9", "Image1", "Image0"};
    for (const Kind &k : Kinds) {
        for (const char *name : names) {
            if (ParseTiTokenName(name, k.row()).ok())
                QTest::addRow("%s %s", k.suffix, name) << k << QString::fromLatin1(name);
        }
    }
}

// The kind of the model's signature with the layout: the CE's in its group.
const TiKind &kindOfLayout(TiModel model, TiPictureLayout layout)
{
    // The layout alone is not enough: 83i and 8xi are both Mono96x63, and the signature separates
    // them. Signatures are compared rather than models, so a kind listed under another model with
    // the same signature is found too. The first match wins, and without one the first kind of the
    // table is returned.
    for (const TiKind &kind : TiKinds) {
        if (kind.layout == layout && TiModelRowOf(kind.model).written == TiModelRowOf(model).written)
            return kind;
    }
    return TiKinds[0];
}

// The whole data of a variable of the kind, blank, with bytes set by hand.
QByteArray handMade(TiPictureLayout kind, const QList<QPair<int, QByteArray>> &patches)
{
    const int size = Ti8xDataSize(kind);
    QByteArray data(size, '\0');
    // The length word is low byte first and doesn't count itself. A mono picture has 2 + 63 * 12 =
    // 758 bytes, so the word is 756, or 0x02F4, stored as F4 02.
    data[0] = char((size - 2) & 0xFF);
    data[1] = char((size - 2) >> 8);
    // The tag takes the byte after the length word, so the pixels of this layout start at 3 and
    // not at 2.
    if (kind == TiPictureLayout::Image133x83)
        data[2] = char(0x81);
    // Each patch replaces as many bytes as it brings, so the size stays and the offsets of later
    // patches still hold. Offsets count from the start of the data, length word included.
    for (const auto &[at, bytes] : patches)
        data.replace(at, bytes.size(), bytes);
    return data;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name ending in _data has
// filled in.
class TestTi8xInterop : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on the
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void libtifilesReadsWhatWeWrite_data() { addKinds(); }
    void libtifilesReadsWhatWeWrite();
    void weDrawWhatLibtifilesWrites_data() { addKinds(); }
    void weDrawWhatLibtifilesWrites();
    void handCheckedPixels_data();
    void handCheckedPixels();
    void groups_data();
    void groups();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Removed with its contents when the test object goes. Rows reuse the same file names in it,
    // each overwriting the last.
    QTemporaryDir m_dir;
};

void TestTi8xInterop::libtifilesReadsWhatWeWrite()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    const TiKind &facts = kind.row();
    const QString suffix = QLatin1String(kind.suffix);
    for (unsigned seed : {1u, 2u}) {
        // The name's length is mixed into the seed: Pic0 with seed 1 gives 7923 and Image1 gives
        // 7925. Names of equal length share their pictures.
        const QImage image = randomImage(kind.kind(), seed * 7919 + unsigned(name.size()));
        const Result<QByteArray> encoded = EncodeTiPictureImage(image, facts, name, Comment);
        QVERIFY2(encoded.ok(), CodecErrorText(encoded.status).c_str());
        const QString ours = path(QStringLiteral("ours.") + suffix);
        QFile out(ours);
        // The second seed writes to the same path, so the old content has to go first.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(encoded.value), encoded.value.size());
        // Closing flushes what QFile still buffers; libtifiles opens the file by its path and
        // would otherwise miss it.
        out.close();

        const OracleFile read = OracleRead(ours);
        QVERIFY2(read.error == 0, qPrintable(read.errorText));
        // The signature is the TI-83 Plus's for the CE too; the name tells.
        const bool ce = kind.oracleModel == OracleModel::Ti84PlusCe;
        QCOMPARE(read.model, ce ? OracleModel::Ti83Plus : kind.oracleModel);
        QCOMPARE(read.modelOfName, kind.oracleModel);
        QCOMPARE(read.fileClass, 1);
        QCOMPARE(read.comment, Comment);
        QCOMPARE(read.storedChecksum, read.checksum);
        QCOMPARE(read.variables.size(), 1);
        const OracleVariable &var = read.variables.constFirst();
        QCOMPARE(var.name, name);
        QCOMPARE(var.type, facts.type);
        // The TI-83's entries carry no version and no flag.
        const bool shortHeader = TiModelRowOf(kind.model()).header == TiEntryHeader::Short;
        QCOMPARE(var.version, shortHeader ? 0 : facts.version);
        QCOMPARE(var.archived, !shortHeader && facts.archived);
        QCOMPARE(var.data.size(), Ti8xDataSize(facts.layout));
        // The pixels come back through the oracle's own conversion, so our decoder has no part in
        // this check and can't hide a mistake that our encoder shares with it.
        QCOMPARE(firstDifference(kind.kind(), OracleZ80PictureImage(var), image), QString());

        // libtifiles writing the same variable writes the same file.
        const QString theirs = path(QStringLiteral("theirs.") + suffix);
        // The file comment is passed along because it is part of the bytes compared next.
        QCOMPARE(OracleWrite(theirs, kind.oracleModel, {oracleVariable(facts, name, image)}, Comment), 0);
        QCOMPARE(ReadBytes(theirs).toHex(), encoded.value.toHex());
    }
}

void TestTi8xInterop::weDrawWhatLibtifilesWrites()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    for (unsigned seed : {3u, 4u}) {
        // Other seeds and another factor than in the writing test, so the two directions see
        // different pictures.
        const QImage image = randomImage(kind.kind(), seed * 104729 + unsigned(name.size()));
        const QString file = path(QStringLiteral("theirs.") + QLatin1String(kind.suffix));
        QCOMPARE(OracleWrite(file, kind.oracleModel, {oracleVariable(kind.row(), name, image)}), 0);
        const QByteArray bytes = ReadBytes(file);
        const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
        QCOMPARE(QtTexts(parsed.problems), QStringList());
        QCOMPARE(parsed.model, std::optional(kind.model()));
        QVERIFY(!parsed.group);
        QCOMPARE(parsed.variables.size(), std::size_t(1));
        const TiVariable &var = parsed.variables.front();
        QCOMPARE(QtText(var.name), name);
        // This compares addresses: the parser has to point at the very table entry that row()
        // refers to, not at an equal copy.
        QCOMPARE(var.kind, &kind.row());
        const TiPictureFacts checked = CheckTiPicture(CoreBytes(bytes), var);
        QCOMPARE(QtTexts(checked.problems), QStringList());
        QCOMPARE(checked.size, Ti8xDataSize(kind.kind()));

        // The decoder takes the bytes of the whole file, so they must be the same ones the
        // variable was parsed from.
        const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
        QVERIFY2(decoded.ok(), CodecErrorText(decoded.status).c_str());
        QCOMPARE(firstDifference(kind.kind(), decoded.value, image), QString());
    }
}

void TestTi8xInterop::handCheckedPixels_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<Pixel>>("pixels");
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);

    // 12 bytes a row after the length word; row 62 starts at 2 + 62 * 12 = 746.
    const QByteArray mono = handMade(TiPictureLayout::Mono96x63,
                                     {{2, "\x80"}, {13, "\x01"}, {14, "\x40"}, {746, "\x80"}, {757, "\x01"}});
    // Bit 7 is the leftmost pixel of a byte. Byte 13 is the last of row 0, so its 0x01 is column
    // 95; byte 14 opens row 1, and its 0x40 is column 1. The white neighbours catch a picture
    // shifted by a pixel or with its bits reversed.
    const QList<Pixel> monoPixels{{0, 0, black}, {1, 0, white}, {95, 0, black}, {94, 0, white}, {1, 1, black},
                                  {0, 1, white}, {0, 62, black}, {95, 62, black}, {94, 62, white}, {50, 30, white}};
    QTest::newRow("83i") << Kinds[0] << mono << monoPixels;
    QTest::newRow("8xi") << Kinds[1] << mono << monoPixels;

    // 133 bytes a row, two pixels a byte, the left one high: row 1 holds
    // every index from 1 at (0, 1) to 15 at (14, 1); row 164 starts at
    // 2 + 164 * 133 = 21814. The low nibble of a row's last byte is the
    // 266th column, shown like any other.
    QByteArray everyIndex;
    // Gives the bytes 12 34 56 78 9A BC DE F0. The modulo turns the 16 after the last index into
    // 0, so (15, 1) is transparent.
    for (int index = 1; index <= 15; index += 2)
        everyIndex.append(char(index << 4 | (index + 1) % 16));
    // Byte 134 is 2 + 132, the last of row 0: 0x3A puts index 3 at column 264 and index 10 at
    // column 265. Byte 21946 is likewise the last of row 164. All bytes left at zero are index 0,
    // transparent.
    const QByteArray colour = handMade(TiPictureLayout::Colour266x165, {{2, "\x12"}, {134, "\x3A"}, {2 + 133, everyIndex},
                                                               {21814, "\x40"}, {21946, "\x5B"}});
    QList<Pixel> colourPixels{{0, 0, qRgb(0, 0, 255)}, {1, 0, qRgb(255, 0, 0)}, {264, 0, black},
                              {2, 0, qRgba(255, 255, 255, 0)}, {0, 164, qRgb(255, 0, 255)},
                              {264, 164, qRgb(0, 158, 0)}, {15, 1, qRgba(255, 255, 255, 0)},
                              {265, 0, qRgb(255, 255, 0)}, {265, 164, white}, {265, 1, qRgba(255, 255, 255, 0)}};
    // Index 1 lies at column 0 of row 1, so a colour is found one column left of its index.
    for (const KnownCeColour &known : KnownCeColours)
        colourPixels.append({known.index - 1, 1, known.shown});
    QTest::newRow("8ci") << Kinds[2] << colour << colourPixels;

    // After the tag, rows of 268 bytes from the bottom: the top row is
    // stored last, at 3 + 82 * 268 = 21979; RGB565 low byte first.
    const QByteArray image = handMade(TiPictureLayout::Image133x83, {{21979, QByteArray("\x00\xF8", 2)},
                                                             {21979 + 264, QByteArray("\x1F\x00", 2)},
                                                             {3, QByteArray("\xE0\x07", 2)},
                                                             {3 + 264, QByteArray("\xFF\xFF", 2)},
                                                             {3 + 268, QByteArray("\x64\xFC", 2)}});
    // Column 132 is 264 bytes into its row. The bytes 64 FC make 0xFC64, which splits into red 31,
    // green 35 and blue 4; widened by repeating their high bits these are 255, 142 and 33. They
    // sit one row above the bottom, at y 81. The byte arrays are given their length because a zero
    // byte would end a plain string.
    QTest::newRow("8ca") << Kinds[3] << image
                         << QList<Pixel>{{0, 0, qRgb(255, 0, 0)}, {132, 0, qRgb(0, 0, 255)},
                                         {0, 82, qRgb(0, 255, 0)}, {132, 82, white}, {1, 0, black},
                                         {0, 81, qRgb(255, 142, 33)}, {131, 82, black}};
}

// libtifiles only wraps the data here. The expected colours are written out by hand, so a mistake
// that both libraries shared would still show.
void TestTi8xInterop::handCheckedPixels()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, data);
    QFETCH(QList<Pixel>, pixels);
    const TiKind &facts = kind.row();
    const QString name = QtText(TiDefaultTokenName(facts));
    const QString file = path(QStringLiteral("hand.") + QLatin1String(kind.suffix));
    QCOMPARE(OracleWrite(file, kind.oracleModel, {{{}, name, facts.type, data, facts.version, facts.archived}}), 0);
    const QByteArray bytes = ReadBytes(file);
    const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
    QCOMPARE(parsed.variables.size(), std::size_t(1));
    const Result<QImage> decoded = DecodeTiPictureImage(bytes, parsed.variables.front());
    QVERIFY2(decoded.ok(), CodecErrorText(decoded.status).c_str());
    for (const Pixel &pixel : pixels) {
        // The whole QRgb is compared, alpha included, so a transparent pixel can't pass for a
        // white one. A failure prints both as eight hex digits, alpha first.
        QVERIFY2(decoded.value.pixel(pixel.x, pixel.y) == pixel.shown,
                 qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                .arg(pixel.x).arg(pixel.y)
                                .arg(decoded.value.pixel(pixel.x, pixel.y), 8, 16, QLatin1Char('0'))
                                .arg(pixel.shown, 8, 16, QLatin1Char('0'))));
    }
}

void TestTi8xInterop::groups_data()
{
    QTest::addColumn<OracleModel>("oracleModel");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QList<TiPictureLayout>>("kinds");   // None: a program
    QTest::addColumn<TiModel>("model");
    using K = TiPictureLayout;
    // The kinds of the group, by their layout.
    QTest::newRow("8xg") << OracleModel::Ti83Plus << "group.8xg" << QList<K>{K::Mono96x63, K::None, K::Mono96x63}
                         << TiModel::Ti83Plus;
    QTest::newRow("83g") << OracleModel::Ti83 << "group.83g" << QList<K>{K::Mono96x63, K::Mono96x63} << TiModel::Ti83;
    QTest::newRow("CE's 8xg") << OracleModel::Ti84PlusCe << "ce.8xg" << QList<K>{K::Colour266x165, K::None, K::Image133x83}
                              << TiModel::Ti84PlusCe;
}

void TestTi8xInterop::groups()
{
    QFETCH(OracleModel, oracleModel);
    QFETCH(QString, fileName);
    QFETCH(QList<TiPictureLayout>, kinds);
    QFETCH(TiModel, model);

    // The three lists run in step with kinds, so the program adds a null image and its name as
    // well, and one index serves them all.
    QList<OracleVariable> variables;
    QList<QImage> images;
    QStringList names;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const TiPictureLayout kind = kinds.at(i);
        if (kind == TiPictureLayout::None) {
            // A program: its length word, then its tokens.
            variables.append({{}, QStringLiteral("PROG"), 0x05, QByteArray("\x02\x00\x3F\x3F", 4)});
            images.append(QImage());
            names << QStringLiteral("PROG");
            continue;
        }
        const TiKind &row = kindOfLayout(model, kind);
        // Taking the name by position keeps names unique within the group: two mono pictures at 0
        // and 2 get the first and third name of their kind.
        const QString name = QtText(TiTokenNames(row)[std::size_t(i)].name);
        // The seed follows the position, so pictures that came back swapped would differ.
        const QImage image = randomImage(kind, unsigned(i) + 11);
        variables.append(oracleVariable(row, name, image));
        images.append(image);
        names << name;
    }
    const QString file = path(fileName);
    QCOMPARE(OracleWrite(file, oracleModel, variables), 0);
    const QByteArray bytes = ReadBytes(file);

    const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
    QCOMPARE(QtTexts(parsed.problems), QStringList());
    QVERIFY(parsed.group);
    QCOMPARE(parsed.model, std::optional(model));
    QStringList read;
    for (const TiVariable &var : parsed.variables)
        read << QtText(var.name);
    // This proves order and count at once, so the indexing in the loop below stays within the
    // parsed variables.
    QCOMPARE(read, names);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const TiVariable &var = parsed.variables.at(std::size_t(i));
        QCOMPARE(IsTiPictureVariable(var), kinds.at(i) != TiPictureLayout::None);
        if (kinds.at(i) == TiPictureLayout::None)
            continue;
        QCOMPARE(QtTexts(CheckTiPicture(CoreBytes(bytes), var).problems), QStringList());
        const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
        QVERIFY(decoded.ok());
        QCOMPARE(firstDifference(kinds.at(i), decoded.value, images.at(i)), QString());
    }
}

// Starts a QCoreApplication only, so the test needs no display; QImage works without one.
QTEST_GUILESS_MAIN(TestTi8xInterop)
#include "tst_ti8xinterop.moc"
