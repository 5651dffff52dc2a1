// The CE Python's IM8C images: the run-length stream, the palette, the
// short streams img2calc writes, damaged images refused before anything
// is allocated for them, and the public samples against tivars_lib_cpp's
// reading.
#include "corebytes.h"
#include "codec/im8cimage.h"
#include "codec/tifile.h"

#include <QTest>

namespace {

// Writes the low 24 bits, lowest byte first: 1025 becomes 01 04 00.
QByteArray le24(int v)
{
    // The first byte has to be a QByteArray, so that each + appends a byte; adding bare chars
    // would sum them as integers.
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF);
}

// An AppVar's data: its length word, then the image.
QByteArray appVar(int width, int height, const QList<int> &palette, const QByteArray &stream,
                  bool alpha = false, int transparent = 0, int paletteCount = -1)
{
    // The body is built apart from its length word, because the length is known only once the
    // stream has been added.
    QByteArray body("IM8C");
    body += le24(width) + le24(height);
    body += char(Im8c::PaletteMarker);
    body += char(alpha ? 1 : 0);
    body += char(transparent);
    // The count is a single byte, so a palette of 256 wraps to 0. A paletteCount of 0 or more
    // replaces the real size, which lets a row claim more colours than it supplies.
    body += char(paletteCount >= 0 ? paletteCount : palette.size() & 0xFF);
    // Each colour is 16 bits, low byte first: 0x1003 is written as 03 10.
    for (int c : palette)
        body += char(c & 0xFF) + QByteArray(1, char(c >> 8));
    body += stream;
    // The length leaves out its own two bytes. With 256 colours and a two-byte stream the body is
    // 14 + 512 + 2 = 528 bytes, written as 10 02.
    return QByteArray(1, char(body.size() & 0xFF)) + char(body.size() >> 8) + body;
}

// Every entry differs and carries its index in the low byte, so a misplaced or byte-swapped entry
// shows up in a comparison.
QList<int> palette(int count)
{
    QList<int> p;
    for (int i = 0; i < count; ++i)
        p.append(0x1000 + i);
    return p;
}

} // namespace

// Qt Test runs each slot once for every row its _data partner adds, and the QFETCH names must
// match the column names.
class TestIm8cImage : public QObject
{
    Q_OBJECT

private slots:
    // As these rows show, a control byte below 0x80 is followed by that many plus one literal
    // indices, and one from 0x80 up repeats the next index (control - 0x80) + 2 times.
    void streams_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("indices");
        QTest::addColumn<int>("missing");
        QTest::newRow("literals") << 4 << 1 << QByteArray::fromHex("0300010203") << QByteArray::fromHex("00010203") << 0;
        QTest::newRow("a run of 2") << 2 << 1 << QByteArray::fromHex("8003") << QByteArray::fromHex("0303") << 0;
        // The longest run one control byte can give: 0x7F + 2 = 129.
        QTest::newRow("a run of 129") << 129 << 1 << QByteArray::fromHex("ff02") << QByteArray(129, 2) << 0;
        // 81 01 gives three 1s, then 02 announces the three literals 02 02 01; nothing in the
        // stream marks the end of a row.
        QTest::newRow("runs across rows") << 3 << 2 << QByteArray::fromHex("810102020201") << QByteArray::fromHex("010101020201") << 0;
        // 85 asks for 7 pixels where 3 remain. The surplus is dropped and the image still counts
        // as whole.
        QTest::newRow("a run cut at the last pixel") << 3 << 1 << QByteArray::fromHex("8501") << QByteArray::fromHex("010101") << 0;
        // 82 01 fills 4 of the 8 pixels. The other 4 are expected as index 0 and reported as
        // missing, not as an error.
        QTest::newRow("the last literal left out") << 4 << 2 << QByteArray::fromHex("8201")
            << QByteArray::fromHex("0101010100000000") << 4;
    }
    void streams()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, indices);
        QFETCH(int, missing);
        // Four colours are enough, since no row uses an index above 3.
        const QByteArray data = appVar(width, height, palette(4), stream);
        QVERIFY(Im8c::IsIm8cAppVar(CoreBytes(data)));
        const auto image = Im8c::DecodeIm8cImage(CoreBytes(data));
        QVERIFY2(image.ok(), image.status.detail.c_str());
        QCOMPARE(image->width, width);
        QCOMPARE(image->height, height);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image->indices.data()), qsizetype(image->indices.size())),
                 indices);
        QCOMPARE(int(image->missingPixels), missing);
        QCOMPARE(image->palette.size(), std::size_t(4));
        QCOMPARE(image->palette[3], 0x1003);
    }

    void palette256AndAlpha()
    {
        // The count byte is 0, which must be read as 256 colours; only then is the index 255 of
        // the single literal within the palette.
        const auto image = Im8c::DecodeIm8cImage(CoreBytes(appVar(1, 1, palette(256), QByteArray::fromHex("00ff"), true, 7, 0)));
        QVERIFY2(image.ok(), image.status.detail.c_str());
        QCOMPARE(image->palette.size(), std::size_t(256));
        QCOMPARE(image->palette[255], 0x10FF);
        QCOMPARE(image->indices[0], 255);
        QVERIFY(image->hasAlpha);
        QCOMPARE(image->transparentIndex, 7);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<CodecError>("fault");
        // Offset 2 is just past the length word, so the tag's first letter is what changes.
        QTest::newRow("no tag") << QByteArray::fromHex("0400494d3843").replace(2, 1, "X") << CodecError::UnknownFileType;
        QTest::newRow("only the tag") << QByteArray::fromHex("0400494d3843") << CodecError::TooShort;
        // Only the low byte of the length changes, so it claims 127 bytes, more than the body
        // holds.
        QTest::newRow("length past the data") << appVar(1, 1, palette(1), "\0", false).replace(0, 1, "\x7f")
                                             << CodecError::TooShort;
        QTest::newRow("width 0") << appVar(0, 5, palette(1), "") << CodecError::EmptyPicture;
        // One past the widest accepted: the 1024 x 1024 row below gets beyond the size check and
        // fails for its stream instead.
        QTest::newRow("wider than any screen") << appVar(1025, 1, palette(1), "") << CodecError::TooLarge;
        QTest::newRow("24-bit height") << appVar(1, 0xFFFFFF, palette(1), "") << CodecError::TooLarge;
        // The stream paints 129 of 1,048,576 pixels, so the size alone must not be trusted before
        // the data is measured against it.
        QTest::newRow("a huge image in a few bytes") << appVar(1024, 1024, palette(1), QByteArray::fromHex("ff00"))
                                                    << CodecError::TooShort;
        // Three colours need 6 bytes, but only the 4 bytes of two colours follow.
        QTest::newRow("palette cut") << appVar(1, 1, palette(2), "", false, 0, 3) << CodecError::TooShort;
        QTest::newRow("another palette marker") << appVar(1, 1, palette(1), "\0").replace(int(Im8c::PaletteMarkerAt), 1, "\x02")
                                               << CodecError::DamagedPicture;
        // Two literals, 0 and 2, while the palette ends at index 1.
        QTest::newRow("an index past the palette") << appVar(2, 1, palette(2), QByteArray::fromHex("010002"))
                                                  << CodecError::DamagedPicture;
        // One literal, then a run control byte with nothing after it while three pixels are still
        // wanted.
        QTest::newRow("a run without its index") << appVar(4, 1, palette(2), QByteArray::fromHex("0000ff"))
                                                << CodecError::DamagedPicture;
        // 00 00 already paints the only pixel, leaving one byte over. This is refused, unlike a
        // run that merely overshoots the last pixel.
        QTest::newRow("bytes after the pixels") << appVar(1, 1, palette(1), QByteArray::fromHex("000000"))
                                               << CodecError::DamagedPicture;
        // Two of 200 pixels are painted. Leaving out 198 is an error, where the 4 left out in the
        // streams test are tolerated.
        QTest::newRow("too many pixels left out") << appVar(200, 1, palette(1), QByteArray::fromHex("8000"))
                                                 << CodecError::TooShort;
    }
    void damaged()
    {
        QFETCH(QByteArray, data);
        QFETCH(CodecError, fault);
        const auto image = Im8c::DecodeIm8cImage(CoreBytes(data));
        QVERIFY(!image.ok());
        QCOMPARE(image.status.error, fault);
        // A refusal must also carry a text saying why, not just its code.
        QVERIFY(!image.status.detail.empty());
    }

    // img2calc's and img2appvar's files. The digest: for each pixel, top
    // row first, 1 and its RGB565 colour little-endian, or 0 0 0 where it
    // is transparent; from tivars_lib_cpp's preview of the same files.
    void publicSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("transparent");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("TESTIM8C") << "TESTIM8C.8xv" << 154 << 42 << 0 << 3
            << QByteArray("351a45842270110579f45fe6c3bf90b432b8f5ae8ad74de3c342c874a2200701");
        QTest::newRow("GIRL_150_alpha") << "GIRL_150_alpha.8xv" << 114 << 150 << 8378 << 0
            << QByteArray("34e0cbc78de389641ac5ea3f842bb709eba030f130ae9458d77de98a0b10588e");
        QTest::newRow("GIRL_150_noalpha") << "GIRL_150_noalpha.8xv" << 114 << 150 << 0 << 0
            << QByteArray("91fc2001ad48235deaba6370284c59e2feb3f210decf396d382083dc206b1b8a");
    }
    void publicSamples()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, transparent);
        QFETCH(int, missing);
        QFETCH(QByteArray, sha256);
        const QString path = sampleFile(file);
        // The samples are optional, so without them the row is skipped and does not fail.
        if (path.isEmpty())
            QSKIP("CORVANE_TI_SAMPLES names no folder with the IM8C samples");
        const QByteArray bytes = readAll(path);
        // The AppVar through the Z80 reader the programs use.
        const TiFile ti = ParseTiFile(CoreBytes(bytes), CoreText(file));
        QVERIFY(ti.problems.empty());
        QCOMPARE(ti.variables.size(), std::size_t(1));
        const TiVariable &var = ti.variables.front();
        // Cuts out the variable's own data, which begins with the length word the decoder expects,
        // as appVar's does.
        const QByteArray appVarData = bytes.mid(var.dataOffset, var.dataSize);
        const auto image = Im8c::DecodeIm8cImage(CoreBytes(appVarData));
        QVERIFY2(image.ok(), image.status.detail.c_str());
        QCOMPARE(image->width, width);
        QCOMPARE(image->height, height);
        QCOMPARE(int(image->missingPixels), missing);
        QByteArray digest;
        int seeThrough = 0;
        for (std::uint8_t index : image->indices) {
            // hasAlpha has to be asked first: without it, pixels that happen to use
            // transparentIndex are ordinary colours.
            if (image->hasAlpha && index == image->transparentIndex) {
                // Three bytes, as for an opaque pixel, so the digest stays in step; the leading 0
                // or 1 tells see-through from opaque black, 01 00 00.
                digest.append(3, '\0');
                ++seeThrough;
                continue;
            }
            const std::uint16_t c = image->palette[index];
            digest.append(char(1)).append(char(c & 0xFF)).append(char(c >> 8));
        }
        // Compared before the hash, so that a transparency mistake fails with a readable count.
        QCOMPARE(seeThrough, transparent);
        QCOMPARE(sha256Hex(digest), sha256);
    }
};

QTEST_GUILESS_MAIN(TestIm8cImage)
#include "tst_im8cimage.moc"
