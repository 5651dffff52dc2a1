/*
 * Holds the codec against libtifiles, an independent implementation, in both directions. In one
 * the writer saves random pixels and the library reads them back; in the other the library writes
 * the file and the reader draws it. Both compare with variableData(), which packs the expected
 * bytes here without help from the codec, so an error shared by reader and writer would still
 * show.
 */
#include "testsupport.h"
#include "corebridge.h"
#include "tifilesoracle.h"
#include "codec/ti92reader.h"
#include "codec/ti92writer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The bitmap as the file layout has it, packed here bit by bit.
QByteArray packRows(const Pixels &p)
{
    // A row starts on a whole byte: 20 columns take 3 bytes, the last 4 bits of which stay 0.
    const int bpr = (p.width + 7) / 8;
    QByteArray bytes(bpr * p.height, '\0');
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y))
                bytes[y * bpr + x / 8] = char(bytes.at(y * bpr + x / 8) | 0x80 >> (x % 8));
    return bytes;
}

// The variable's data: data size, rows, cols (big-endian), bitmap, tag.
QByteArray variableData(const Pixels &p)
{
    const QByteArray bitmap = packRows(p);
    // The size counts rows, columns and tag, 5 bytes, but not its own two bytes. For 8x1 it is 6,
    // while the data returned is 8 bytes long.
    const int dataSize = int(bitmap.size()) + 5;
    QByteArray data;
    // Height goes before width, the reverse of the order used by Pixels and the surfaces.
    for (int field : {dataSize, p.height, p.width}) {
        data.append(char(field >> 8));
        data.append(char(field & 0xFF));
    }
    return data + bitmap + char(0xDF);
}

// Shared by both directions. The names run from one letter to the full eight.
void addSizes()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("name");
    QTest::newRow("8x1") << 8 << 1 << "pic";
    QTest::newRow("9x3") << 9 << 3 << "a";
    QTest::newRow("16x2") << 16 << 2 << "ABCDEFGH";
    QTest::newRow("20x7 odd bpr") << 20 << 7 << "odd";
    QTest::newRow("100x50") << 100 << 50 << "mid";
    QTest::newRow("239x103") << 239 << 103 << "largest";
    QTest::newRow("1x1") << 1 << 1 << "dot";
}

} // namespace

class TestTifilesInterop : public QObject
{
    Q_OBJECT

private slots:
    void libtifilesReadsWhatWeWrite_data() { addSizes(); }
    void libtifilesReadsWhatWeWrite()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name + ".92i");
        for (unsigned seed : {1u, 2u, 3u}) {
            // The width goes into the seed along with the round, so every round has its own
            // pixels. The path stays the same, and each round replaces the file before it.
            const Pixels pixels = Pixels::random(width, height, seed * 7919 + width);
            NoProgress progress;
            QVERIFY(SaveTi92Picture(ColourSurface(pixels), progress, CoreText(path), CoreText(name), "main",
                                    "Corvane 2 (VESTRAND)").ok());
            const OracleFile read = OracleRead(path);
            QVERIFY2(read.error == 0, qPrintable(read.errorText));
            QCOMPARE(read.model, OracleModel::Ti92);
            // Has to come before constFirst, which needs a list that is not empty.
            QCOMPARE(read.variables.size(), 1);
            const OracleVariable &var = read.variables.constFirst();
            QCOMPARE(var.type, 0x10);
            QCOMPARE(var.name, name);
            QCOMPARE(var.folder, QStringLiteral("main"));
            QCOMPARE(var.data.toHex(), variableData(pixels).toHex());
            // Compares the checksum our writer stored with the one the library gives for the same
            // file.
            QCOMPARE(read.storedChecksum, read.checksum);
        }
    }

    void weDrawWhatLibtifilesWrites_data() { addSizes(); }
    void weDrawWhatLibtifilesWrites()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name + ".92i");
        for (unsigned seed : {4u, 5u, 6u}) {
            const Pixels pixels = Pixels::random(width, height, seed * 104729 + height);
            const QByteArray data = variableData(pixels);
            // The library's writer reports success as 0.
            QCOMPARE(OracleWrite(path, OracleModel::Ti92, {{"main", name, 0x10, data}}), 0);
            RecordingSurface canvas;
            const Result<std::string> result = LoadTi92Picture(canvas, CoreText(path));
            QVERIFY2(result.ok(), CodecErrorText(result.status).c_str());
            QCOMPARE(canvas.outside, 0);
            QVERIFY(canvas.pixels() == pixels);
            // The size in the info text is that of the whole variable data, its two size bytes
            // included.
            QCOMPARE(result.value, Ti92InfoText(CoreText(name), "main", height, width, int(data.size())));
        }
    }
};

// Neither direction needs a display, as pixels go to a recording surface and not to a window.
QTEST_GUILESS_MAIN(TestTifilesInterop)
#include "tst_tifilesinterop.moc"
