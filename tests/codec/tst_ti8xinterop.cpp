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

#include <QTemporaryDir>
#include <QTest>

#include <random>

Q_DECLARE_METATYPE(TiPictureKind)

namespace {

const QString Comment = QStringLiteral("Corvane 2 (VESTRAND)");

struct Kind
{
    const char *row;
    TiModel model;
    OracleModel oracleModel;
    TiPictureKind kind;
    const char *suffix;
};
constexpr Kind Kinds[] = {
    {"83i", TiModel::Ti83, OracleModel::Ti83, TiPictureKind::Monochrome, "83i"},
    {"8xi", TiModel::Ti83Plus, OracleModel::Ti83Plus, TiPictureKind::Monochrome, "8xi"},
    {"8ci", TiModel::Ti84PlusCe, OracleModel::Ti84PlusCe, TiPictureKind::Colour, "8ci"},
    {"8ca", TiModel::Ti84PlusCe, OracleModel::Ti84PlusCe, TiPictureKind::Image, "8ca"},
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
QImage randomImage(TiPictureKind kind, unsigned seed)
{
    std::mt19937 gen(seed);
    const QSize size = QtSize(TiPictureKindFactsOf(kind).size);
    QImage image;
    switch (kind) {
    case TiPictureKind::Monochrome:
        image = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, gen() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        break;
    case TiPictureKind::Colour:
        image = QImage(size, QImage::Format_Indexed8);
        image.setColorTable(QtCeColourTable());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, gen() % 16);
        break;
    case TiPictureKind::Image:
        image = QImage(size, QImage::Format_RGB16);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = quint16(gen());
        }
        break;
    case TiPictureKind::None:
        break;
    }
    return image;
}

QByteArray oracleData(TiPictureKind kind, const QImage &image)
{
    switch (kind) {
    case TiPictureKind::Monochrome: return OracleMonoPictureData(image);
    case TiPictureKind::Colour: return OracleColourPictureData(image);
    case TiPictureKind::Image: return OracleImageData(image);
    case TiPictureKind::None: break;
    }
    return {};
}

// The first pixel where two pictures of the kind differ; empty when none does.
QString firstDifference(TiPictureKind kind, const QImage &ours, const QImage &theirs)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("%1 x %2 against %3 x %4")
            .arg(ours.width()).arg(ours.height()).arg(theirs.width()).arg(theirs.height());
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            bool same = true;
            if (kind == TiPictureKind::Monochrome)
                same = (ours.pixel(x, y) & 0xFFFFFF) == (theirs.pixel(x, y) & 0xFFFFFF);
            else if (kind == TiPictureKind::Colour)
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
OracleVariable oracleVariable(TiPictureKind kind, const QString &name, const QImage &image)
{
    const TiPictureKindFacts &facts = TiPictureKindFactsOf(kind);
    return {{}, name, facts.type, oracleData(kind, image), facts.version, facts.archived};
}

void addKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    const char *names[] = {"Pic0", "Pic3", "Pic9", "Image1", "Image0"};
    for (const Kind &k : Kinds) {
        for (const char *name : names) {
            if (ParseTiTokenName(name, k.kind).ok())
                QTest::addRow("%s %s", k.row, name) << k << QString::fromLatin1(name);
        }
    }
}

// The whole data of a variable of the kind, blank, with bytes set by hand.
QByteArray handMade(TiPictureKind kind, const QList<QPair<int, QByteArray>> &patches)
{
    const int size = TiPictureKindFactsOf(kind).dataSize;
    QByteArray data(size, '\0');
    data[0] = char((size - 2) & 0xFF);
    data[1] = char((size - 2) >> 8);
    if (kind == TiPictureKind::Image)
        data[2] = char(0x81);
    for (const auto &[at, bytes] : patches)
        data.replace(at, bytes.size(), bytes);
    return data;
}

} // namespace

class TestTi8xInterop : public QObject
{
    Q_OBJECT

private slots:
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
    QTemporaryDir m_dir;
};

void TestTi8xInterop::libtifilesReadsWhatWeWrite()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    const TiPictureKindFacts &facts = TiPictureKindFactsOf(kind.kind);
    const QString suffix = QLatin1String(kind.suffix);
    for (unsigned seed : {1u, 2u}) {
        const QImage image = randomImage(kind.kind, seed * 7919 + unsigned(name.size()));
        const Result<QByteArray> encoded = EncodeTiPictureImage(image, kind.kind, kind.model, name, Comment);
        QVERIFY2(encoded.ok(), CodecErrorText(encoded.status).c_str());
        const QString ours = path(QStringLiteral("ours.") + suffix);
        QFile out(ours);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(encoded.value), encoded.value.size());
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
        const bool ti83 = kind.model == TiModel::Ti83;
        QCOMPARE(var.version, ti83 ? 0 : facts.version);
        QCOMPARE(var.archived, !ti83 && facts.archived);
        QCOMPARE(var.data.size(), facts.dataSize);
        QCOMPARE(firstDifference(kind.kind, OracleZ80PictureImage(var), image), QString());

        // libtifiles writing the same variable writes the same file.
        const QString theirs = path(QStringLiteral("theirs.") + suffix);
        QCOMPARE(OracleWrite(theirs, kind.oracleModel, {oracleVariable(kind.kind, name, image)}, Comment), 0);
        QCOMPARE(ReadBytes(theirs).toHex(), encoded.value.toHex());
    }
}

void TestTi8xInterop::weDrawWhatLibtifilesWrites()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    for (unsigned seed : {3u, 4u}) {
        const QImage image = randomImage(kind.kind, seed * 104729 + unsigned(name.size()));
        const QString file = path(QStringLiteral("theirs.") + QLatin1String(kind.suffix));
        QCOMPARE(OracleWrite(file, kind.oracleModel, {oracleVariable(kind.kind, name, image)}), 0);
        const QByteArray bytes = ReadBytes(file);
        const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
        QCOMPARE(QtTexts(parsed.problems), QStringList());
        QCOMPARE(parsed.model, kind.model);
        QVERIFY(!parsed.group);
        QCOMPARE(parsed.variables.size(), std::size_t(1));
        const TiVariable &var = parsed.variables.front();
        QCOMPARE(QtText(var.name), name);
        QCOMPARE(TiPictureKindOf(var), kind.kind);
        const TiPictureFacts checked = CheckTiPicture(CoreBytes(bytes), var);
        QCOMPARE(QtTexts(checked.problems), QStringList());
        QCOMPARE(checked.size, TiPictureKindFactsOf(kind.kind).dataSize);

        const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
        QVERIFY2(decoded.ok(), CodecErrorText(decoded.status).c_str());
        QCOMPARE(firstDifference(kind.kind, decoded.value, image), QString());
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
    const QByteArray mono = handMade(TiPictureKind::Monochrome,
                                     {{2, "\x80"}, {13, "\x01"}, {14, "\x40"}, {746, "\x80"}, {757, "\x01"}});
    const QList<Pixel> monoPixels{{0, 0, black}, {1, 0, white}, {95, 0, black}, {94, 0, white}, {1, 1, black},
                                  {0, 1, white}, {0, 62, black}, {95, 62, black}, {94, 62, white}, {50, 30, white}};
    QTest::newRow("83i") << Kinds[0] << mono << monoPixels;
    QTest::newRow("8xi") << Kinds[1] << mono << monoPixels;

    // 133 bytes a row, two pixels a byte, the left one high: row 1 holds
    // every index from 1 at (0, 1) to 15 at (14, 1); row 164 starts at
    // 2 + 164 * 133 = 21814. The low nibble of a row's last byte is the
    // 266th column, shown like any other.
    QByteArray everyIndex;
    for (int index = 1; index <= 15; index += 2)
        everyIndex.append(char(index << 4 | (index + 1) % 16));
    const QByteArray colour = handMade(TiPictureKind::Colour, {{2, "\x12"}, {134, "\x3A"}, {2 + 133, everyIndex},
                                                               {21814, "\x40"}, {21946, "\x5B"}});
    QList<Pixel> colourPixels{{0, 0, qRgb(0, 0, 255)}, {1, 0, qRgb(255, 0, 0)}, {264, 0, black},
                              {2, 0, qRgba(255, 255, 255, 0)}, {0, 164, qRgb(255, 0, 255)},
                              {264, 164, qRgb(0, 158, 0)}, {15, 1, qRgba(255, 255, 255, 0)},
                              {265, 0, qRgb(255, 255, 0)}, {265, 164, white}, {265, 1, qRgba(255, 255, 255, 0)}};
    for (const KnownCeColour &known : KnownCeColours)
        colourPixels.append({known.index - 1, 1, known.shown});
    QTest::newRow("8ci") << Kinds[2] << colour << colourPixels;

    // After the tag, rows of 268 bytes from the bottom: the top row is
    // stored last, at 3 + 82 * 268 = 21979; RGB565 low byte first.
    const QByteArray image = handMade(TiPictureKind::Image, {{21979, QByteArray("\x00\xF8", 2)},
                                                             {21979 + 264, QByteArray("\x1F\x00", 2)},
                                                             {3, QByteArray("\xE0\x07", 2)},
                                                             {3 + 264, QByteArray("\xFF\xFF", 2)},
                                                             {3 + 268, QByteArray("\x64\xFC", 2)}});
    QTest::newRow("8ca") << Kinds[3] << image
                         << QList<Pixel>{{0, 0, qRgb(255, 0, 0)}, {132, 0, qRgb(0, 0, 255)},
                                         {0, 82, qRgb(0, 255, 0)}, {132, 82, white}, {1, 0, black},
                                         {0, 81, qRgb(255, 142, 33)}, {131, 82, black}};
}

void TestTi8xInterop::handCheckedPixels()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, data);
    QFETCH(QList<Pixel>, pixels);
    const TiPictureKindFacts &facts = TiPictureKindFactsOf(kind.kind);
    const QString name = QtText(TiDefaultTokenName(kind.kind));
    const QString file = path(QStringLiteral("hand.") + QLatin1String(kind.suffix));
    QCOMPARE(OracleWrite(file, kind.oracleModel, {{{}, name, facts.type, data, facts.version, facts.archived}}), 0);
    const QByteArray bytes = ReadBytes(file);
    const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
    QCOMPARE(parsed.variables.size(), std::size_t(1));
    const Result<QImage> decoded = DecodeTiPictureImage(bytes, parsed.variables.front());
    QVERIFY2(decoded.ok(), CodecErrorText(decoded.status).c_str());
    for (const Pixel &pixel : pixels) {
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
    QTest::addColumn<QList<TiPictureKind>>("kinds");   // None: a program
    QTest::addColumn<TiModel>("model");
    using K = TiPictureKind;
    QTest::newRow("8xg") << OracleModel::Ti83Plus << "group.8xg" << QList<K>{K::Monochrome, K::None, K::Monochrome}
                         << TiModel::Ti83Plus;
    QTest::newRow("83g") << OracleModel::Ti83 << "group.83g" << QList<K>{K::Monochrome, K::Monochrome} << TiModel::Ti83;
    QTest::newRow("CE's 8xg") << OracleModel::Ti84PlusCe << "ce.8xg" << QList<K>{K::Colour, K::None, K::Image}
                              << TiModel::Ti84PlusCe;
}

void TestTi8xInterop::groups()
{
    QFETCH(OracleModel, oracleModel);
    QFETCH(QString, fileName);
    QFETCH(QList<TiPictureKind>, kinds);
    QFETCH(TiModel, model);

    QList<OracleVariable> variables;
    QList<QImage> images;
    QStringList names;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const TiPictureKind kind = kinds.at(i);
        if (kind == TiPictureKind::None) {
            // A program: its length word, then its tokens.
            variables.append({{}, QStringLiteral("PROG"), 0x05, QByteArray("\x02\x00\x3F\x3F", 4)});
            images.append(QImage());
            names << QStringLiteral("PROG");
            continue;
        }
        const QString name = QLatin1String(TiTokenNames(kind)[i].name);
        const QImage image = randomImage(kind, unsigned(i) + 11);
        variables.append(oracleVariable(kind, name, image));
        images.append(image);
        names << name;
    }
    const QString file = path(fileName);
    QCOMPARE(OracleWrite(file, oracleModel, variables), 0);
    const QByteArray bytes = ReadBytes(file);

    const TiFile parsed = ParseTiFile(CoreBytes(bytes), CoreText(file));
    QCOMPARE(QtTexts(parsed.problems), QStringList());
    QVERIFY(parsed.group);
    QCOMPARE(parsed.model, model);
    QStringList read;
    for (const TiVariable &var : parsed.variables)
        read << QtText(var.name);
    QCOMPARE(read, names);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const TiVariable &var = parsed.variables.at(std::size_t(i));
        QCOMPARE(IsTiPictureVariable(var), kinds.at(i) != TiPictureKind::None);
        if (kinds.at(i) == TiPictureKind::None)
            continue;
        QCOMPARE(QtTexts(CheckTiPicture(CoreBytes(bytes), var).problems), QStringList());
        const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
        QVERIFY(decoded.ok());
        QCOMPARE(firstDifference(kinds.at(i), decoded.value, images.at(i)), QString());
    }
}

QTEST_GUILESS_MAIN(TestTi8xInterop)
#include "tst_ti8xinterop.moc"
