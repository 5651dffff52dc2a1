// The TI-84 Evo's files: the container (its CBOR, its checksum), the
// picture and image data, the names; what TI's calculator wrote, byte for
// byte; libcbor as an independent reader of what we write.
#include "corebytes.h"
#include "evosamples.h"
#include "codec/evocontainer.h"
#include "codec/evopicture.h"

#include <QTest>

#include <cbor.h>

#include <map>
#include <string>

namespace {

using Evo::IndexedPicture;
using Evo::Rgb565Picture;

IndexedPicture blankPicture()
{
    return {Evo::PictureWidth, Evo::PictureHeight,
            std::vector<std::uint8_t>(std::size_t(Evo::PictureWidth) * Evo::PictureHeight, 0)};
}

// Every pixel its own colour, so that a row or byte out of place shows.
Rgb565Picture patternImage()
{
    Rgb565Picture image{Evo::ImageWidth, Evo::ImageHeight, {}, Evo::CalculatorImageMarker};
    // The column part x * 3 + 1 stays below the 512 that a row adds as long as x is at most 170,
    // so no two pixels share a value. Rows up to 127 fit in 16 bits; a larger image would bring
    // repeats.
    for (int y = 0; y < Evo::ImageHeight; ++y)
        for (int x = 0; x < Evo::ImageWidth; ++x)
            image.colours.push_back(std::uint16_t(y * 512 + x * 3 + 1));
    return image;
}

// A refused write comes back as an empty array. Callers that index into the result have to check
// its size first.
QByteArray pictureFile(const IndexedPicture &picture, const char *name)
{
    const auto file = Evo::WriteEvoPictureFile(picture, name);
    return file.ok() ? QtBytes(file.value) : QByteArray();
}

// What libcbor finds in a file less its checksum: the keys of the top map
// and of metaData, with their unsigned values or byte strings.
struct CborView
{
    // Stays false when libcbor finds no item, reports an error, or finds something other than a
    // map at the top; the keys and values are then left empty.
    bool parsed = false;
    bool indefinite = false;
    // Bytes libcbor used for the one item it read. Anything left over lies behind the end of the
    // top map.
    std::size_t consumed = 0;
    // Both lists keep the order of the file, so comparing them checks order as well as presence.
    std::vector<std::string> keys, metaKeys;
    // Stored under the full dotted key, such as "metaData.type", which keeps the inner "version"
    // apart from the outer one.
    std::map<std::string, std::uint64_t> numbers;
    std::map<std::string, QByteArray> strings;
};

// The item must be a text string of definite length. libcbor's text has no terminating zero, so
// the length is passed along.
std::string keyOf(cbor_item_t *item)
{
    return std::string(reinterpret_cast<const char *>(cbor_string_handle(item)), cbor_string_length(item));
}

// Lists the keys of one map and calls itself for a map inside it, with the key and a dot as the
// new prefix. The outer keys go to the list passed in, those of a nested map to view.metaKeys. A
// value of another kind leaves its key in the list but no entry in numbers or strings, so a later
// at() on it throws.
void readMap(cbor_item_t *map, const std::string &prefix, std::vector<std::string> &keys, CborView &view)
{
    const cbor_pair *pairs = cbor_map_handle(map);
    for (std::size_t i = 0; i < cbor_map_size(map); ++i) {
        const std::string key = prefix + keyOf(pairs[i].key);
        keys.push_back(key);
        if (cbor_isa_uint(pairs[i].value))
            view.numbers[key] = cbor_get_int(pairs[i].value);
        else if (cbor_isa_bytestring(pairs[i].value))
            view.strings[key] = QByteArray(reinterpret_cast<const char *>(cbor_bytestring_handle(pairs[i].value)),
                                           qsizetype(cbor_bytestring_length(pairs[i].value)));
        else if (cbor_isa_map(pairs[i].value))
            readMap(pairs[i].value, key + ".", view.metaKeys, view);
    }
}

// Parses everything but the last two bytes, the checksum, which is not CBOR. The file must
// therefore have at least two bytes.
CborView viewWithLibcbor(const QByteArray &file)
{
    CborView view;
    cbor_load_result result;
    cbor_item_t *root = cbor_load(reinterpret_cast<const unsigned char *>(file.constData()),
                                  std::size_t(file.size() - 2), &result);
    if (!root)
        return view;
    // The error code and the type are both checked before the map functions are used, since those
    // may only be given a map.
    view.parsed = result.error.code == CBOR_ERR_NONE && cbor_isa_map(root);
    view.indefinite = view.parsed && cbor_map_is_indefinite(root);
    view.consumed = result.read;
    if (view.parsed)
        readMap(root, "", view.keys, view);
    // Drops the only reference and frees the whole tree. This is possible here because readMap has
    // copied every key and value into the view.
    cbor_decref(&root);
    return view;
}

} // namespace

// The writer is held to digests of the calculator's files and to libcbor's reading, so that what
// it writes can serve elsewhere as good input for the reader, whole or damaged on purpose.
class TestEvoFile : public QObject
{
    Q_OBJECT

private slots:
    // Pic2 ... Pic6 of the calculator (tivars_lib_cpp's evo samples): one
    // blank, the others with their top-left pixel set. Our writer makes
    // the same files, every byte, the checksum included.
    void writerMakesTheCalculatorsFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("topLeft");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<int>("checksum");
        QTest::newRow("Pic2 blank") << "Pic2" << 0
            << QByteArray("13e63a1e4fde31be5dffb1d12be855c3b01baf691264fdd043d0f42e78b6f20f") << 0x61AC;
        QTest::newRow("Pic3 index 1") << "Pic3" << 1
            << QByteArray("364cb165fe2015932c2658d8fe68667fb20cd8ea3a6c68a27d80917def467037") << 0x62BC;
        QTest::newRow("Pic4 index 3") << "Pic4" << 3
            << QByteArray("9b46748b7da35d915e434a214a1437640dafe3c2d0bb2122b20053f343551b06") << 0x639C;
        QTest::newRow("Pic5 index 2") << "Pic5" << 2
            << QByteArray("9270817944e5a08b89b73d4fcbf61b1ea111c12290c0d6b30a880e50ed5f5211") << 0x648C;
        QTest::newRow("Pic6 index 4") << "Pic6" << 4
            << QByteArray("533623ba047864741747257704939c7f5e5c6edfd63b0f5de18c94a9d2ae0f91") << 0x65EC;
    }
    void writerMakesTheCalculatorsFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, topLeft);
        QFETCH(QByteArray, sha256);
        QFETCH(int, checksum);
        IndexedPicture picture = blankPicture();
        // Indices are stored top row first, so element 0 is the top-left pixel. It and the name
        // are all that differs between the rows.
        picture.indices[0] = std::uint8_t(topLeft);
        const QByteArray file = pictureFile(picture, name.toLatin1().constData());
        // Has to come before the checksum: a failed comparison leaves the test, so at() below is
        // never asked for a byte of an empty file.
        QCOMPARE(file.size(), 33513);
        // The checksum is stored high byte first, so Pic2 ends in 61 AC. The words it is summed
        // from are read the other way round, low byte first.
        QCOMPARE(std::uint8_t(file.at(file.size() - 2)) << 8 | std::uint8_t(file.at(file.size() - 1)), checksum);
        QCOMPARE(sha256Hex(file), sha256);
    }

    // The layout, byte by byte where it is fixed, for both kinds.
    void writerLayout_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = QByteArray::fromHex("bf686d65746144617461bf6474797065");
        QTest::newRow("picture head") << false << 0 << head;
        QTest::newRow("picture type") << false << 16 << QByteArray::fromHex("04");
        QTest::newRow("picture flags") << false << 26 << QByteArray::fromHex("65666c61677301");
        QTest::newRow("picture name Pic7") << false << 33 << QByteArray::fromHex("646e616d654486e80000ff");
        QTest::newRow("picture size") << false << 53 << QByteArray::fromHex("6473697a651982a1");
        // The offsets follow from one another: the data head starts at 61 and its key and length
        // take 8 bytes, so 33441 bytes of data from 69 on put the end of the map at 33510. The
        // checksum makes it 33513 bytes in all.
        QTest::newRow("picture data") << false << 61 << QByteArray::fromHex("64646174615982a10f");
        QTest::newRow("picture end") << false << 33510 << QByteArray::fromHex("ff");
        QTest::newRow("image type") << true << 11 << QByteArray::fromHex("647479706505");
        QTest::newRow("image name Image0") << true << 38 << QByteArray::fromHex("44b9e80000ff");
        QTest::newRow("image data") << true << 53 << QByteArray::fromHex("6473697a651983416464617461598341" "16");
        // The same sum for an image: 69 + 33601 = 33670, and 33673 with the end byte and the
        // checksum.
        QTest::newRow("image end") << true << 33670 << QByteArray::fromHex("ff");
    }
    void writerLayout()
    {
        QFETCH(bool, image);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        const auto file = image ? Evo::WriteEvoImageFile(patternImage(), "Image0")
                                : Evo::WriteEvoPictureFile(blankPicture(), "Pic7");
        QVERIFY(file.ok());
        QCOMPARE(int(file->size()), image ? 33673 : 33513);
        // mid() returns fewer bytes where the file ends early, so a short file fails the
        // comparison instead of being read past its end.
        QCOMPARE(QtBytes(file.value).mid(offset, bytes.size()).toHex(), bytes.toHex());
    }

    // libcbor, not our reader, takes our files apart.
    void libcborReadsWhatWeWrite()
    {
        const auto file = Evo::WriteEvoImageFile(patternImage(), "Image3");
        QVERIFY(file.ok());
        const QByteArray bytes = QtBytes(file.value);
        const CborView view = viewWithLibcbor(bytes);
        QVERIFY(view.parsed);
        QVERIFY(view.indefinite);
        // The map has to end exactly where the checksum begins, with no stray byte between them.
        QCOMPARE(view.consumed, std::size_t(bytes.size() - 2));
        QCOMPARE(view.keys, (std::vector<std::string>{"metaData", "version", "size", "data"}));
        QCOMPARE(view.metaKeys, (std::vector<std::string>{"metaData.type", "metaData.version", "metaData.flags",
                                                          "metaData.name"}));
        // at() throws for a missing key, so a value that was not written as an unsigned number
        // cannot pass for 0.
        QCOMPARE(view.numbers.at("metaData.type"), 5u);
        QCOMPARE(view.numbers.at("metaData.version"), 1u);
        QCOMPARE(view.numbers.at("metaData.flags"), 1u);
        QCOMPARE(view.numbers.at("version"), 1u);
        // One marker byte and 33600 bytes of colours, two to a pixel.
        QCOMPARE(view.numbers.at("size"), 33601u);
        // Image1 starts with b0, so Image3 is two further on, b2.
        QCOMPARE(view.strings.at("metaData.name").toHex(), QByteArray("b2e80000"));
        const QByteArray data = view.strings.at("data");
        QCOMPARE(data.size(), 33601);
        // Stored bottom row first: the first stored pixel is the last row's first.
        const std::uint16_t first = std::uint16_t(std::uint8_t(data.at(1)) | std::uint8_t(data.at(2)) << 8);
        // The first stored colour, read low byte first behind the marker, belongs to the left end
        // of the bottom row.
        QCOMPARE(first, patternImage().colours[std::size_t(Evo::ImageHeight - 1) * Evo::ImageWidth]);
    }

    void picturesAndImagesComeBack()
    {
        IndexedPicture picture = blankPicture();
        // 7 shares no factor with 16, so any 16 neighbouring indices up to the next multiple of
        // 320 take all 16 values. The second term shifts the pattern by one every 320 pixels;
        // without it each stretch of 320 would be the same, as 320 * 7 is a multiple of 16, and
        // exchanged stretches would go unnoticed.
        for (std::size_t i = 0; i < picture.indices.size(); ++i)
            picture.indices[i] = std::uint8_t((i * 7 + i / 320) % 16);
        const auto file = Evo::WriteEvoPictureFile(picture, "Pic0");
        QVERIFY(file.ok());
        const auto var = Evo::ReadEvoFile(file.value);
        QVERIFY2(var.ok(), var.status.detail.c_str());
        QVERIFY(var->checksumOk());
        QCOMPARE(var->kind, Evo::KindPicture);
        QCOMPARE(Evo::EvoNameText(var->kind, var->name).value, std::string("Pic0"));
        const auto back = Evo::DecodeEvoPicture(var->data);
        QVERIFY(back.ok());
        QVERIFY(back->indices == picture.indices);

        const auto imageFile = Evo::WriteEvoImageFile(patternImage(), "Image1");
        QVERIFY(imageFile.ok());
        const auto imageVar = Evo::ReadEvoFile(imageFile.value);
        // The && keeps the arrow from being used on a result that failed.
        QVERIFY(imageVar.ok() && imageVar->checksumOk());
        const auto image = Evo::DecodeEvoImage(imageVar->data);
        QVERIFY(image.ok());
        QVERIFY(image->colours == patternImage().colours);
    }

    // The formula on small files, worked by hand: the words of the first
    // (size - 5) bytes, one word fewer when that is odd.
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expected");
        const QByteArray bytes = QByteArray::fromHex("0102030405060708090a");
        // 4 - 5 would wrap round to a huge number in std::size_t, so sizes below 5 need their own
        // answer, 0.
        QTest::newRow("4 bytes: none") << bytes.left(4) << 0;
        QTest::newRow("7 bytes: one word") << bytes.left(7) << 0x0201;
        // 8 - 5 leaves 3 bytes, which hold one whole word; being odd, that is one word fewer, so
        // none. With 10 bytes, 5 are left, and the two words become one.
        QTest::newRow("8 bytes: odd 3, no word") << bytes.left(8) << 0;
        QTest::newRow("9 bytes: two words") << bytes.left(9) << (0x0201 ^ 0x0403);
        QTest::newRow("10 bytes: odd 5, one word") << bytes.left(10) << 0x0201;
        // The bytes are 01 to 0b and 11 - 5 = 6 of them count, so the result is 0x0201 ^ 0x0403 ^
        // 0x0605 = 0x0007.
        QTest::newRow("11 bytes: three words") << bytes + '\x0b' << (0x0201 ^ 0x0403 ^ 0x0605);
    }
    void checksum()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, expected);
        QCOMPARE(int(Evo::EvoChecksum(CoreBytes(file), std::size_t(file.size()))), expected);
    }

    void names_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");   // empty: refused
        QTest::newRow("Pic1") << 4 << "Pic1" << QByteArray("80e80000");
        QTest::newRow("Pic9") << 4 << "Pic9" << QByteArray("88e80000");
        // The digit 0 comes after 9, not before 1: Pic1 starts with 80, Pic9 with 88 and Pic0 with
        // 89. The images run the same way from b0 to b9.
        QTest::newRow("Pic0") << 4 << "Pic0" << QByteArray("89e80000");
        QTest::newRow("Image1") << 5 << "Image1" << QByteArray("b0e80000");
        QTest::newRow("Image0") << 5 << "Image0" << QByteArray("b9e80000");
        QTest::newRow("Image for a picture") << 4 << "Image1" << QByteArray();
        QTest::newRow("lower case") << 4 << "pic1" << QByteArray();
        QTest::newRow("two digits") << 4 << "Pic10" << QByteArray();
        QTest::newRow("no digit") << 5 << "Image" << QByteArray();
    }
    void names()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto made = Evo::EvoNameBytes(std::uint64_t(kind), name.toStdString());
        // An empty bytes column stands for a refusal, so this fails both when a good name is
        // refused and when a bad one is accepted.
        QCOMPARE(made.ok(), !bytes.isEmpty());
        if (!made.ok()) {
            QCOMPARE(made.status.error, CodecError::NotATokenName);
            return;
        }
        QCOMPARE(QtBytes(made.value).toHex(), bytes);
        // The way back needs the kind as well as the bytes, and must give the very name that went
        // in.
        QCOMPARE(Evo::EvoNameText(std::uint64_t(kind), made.value).value, name.toStdString());
    }

    // Damaged files: each refused for what it is, nothing read past the end.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<CodecError>("fault");
        const QByteArray good = pictureFile(blankPicture(), "Pic1");
        // Overwrites bytes of a copy in place. The length stays the same, so the offsets known
        // from writerLayout_data remain right and each row has just its one change.
        auto with = [&](int at, const char *hex) {
            QByteArray b = good;
            const QByteArray patch = QByteArray::fromHex(hex);
            b.replace(at, patch.size(), patch);
            return b;
        };
        QTest::newRow("empty") << QByteArray() << CodecError::UnknownFileType;
        QTest::newRow("a TI-83 Plus file") << QByteArray("**TI83F*\x1a\x0a") << CodecError::UnknownFileType;
        // The first byte alone is enough to pass as an Evo file: from here on a cut file is
        // TooShort, no longer UnknownFileType.
        QTest::newRow("only the map") << good.left(1) << CodecError::TooShort;
        QTest::newRow("cut in metaData") << good.left(40) << CodecError::TooShort;
        QTest::newRow("cut in the data") << good.left(20000) << CodecError::TooShort;
        QTest::newRow("no checksum") << good.left(good.size() - 2) << CodecError::TooShort;
        QTest::newRow("half a checksum") << good.left(good.size() - 1) << CodecError::TooShort;
        QTest::newRow("a byte more") << good + '\0' << CodecError::DamagedPicture;
        // The size entry starts at 53 and its key takes 5 bytes, so its value is at 58. Here it
        // says 33440 while the data still has 33441 bytes.
        QTest::newRow("size not the data's") << with(58, "1982a0") << CodecError::DamagedPicture;
        QTest::newRow("type as text") << with(16, "61") << CodecError::DamagedPicture;
        QTest::newRow("a reserved byte") << with(16, "1c") << CodecError::DamagedPicture;
        // The head of the data, at 66 behind its key, now claims 4294967295 bytes. The claim must
        // be measured against what is left of the file.
        QTest::newRow("data longer than the file") << with(66, "5affffffff") << CodecError::TooShort;
        // The name entry starts at 33 and takes 11 bytes with the end of metaData, so at 44 the
        // next key of the top map begins.
        QTest::newRow("a key not text") << with(44, "07") << CodecError::DamagedPicture;
        QTest::newRow("no metaData") << QByteArray::fromHex("bf6776657273696f6e01ff0000") << CodecError::DamagedPicture;
        // The inner map claims 2^64 - 1 pairs with a few bytes behind it. The reader has to run
        // out of input, not to reckon or reserve by the count.
        QTest::newRow("a definite map counting past the end")
            << QByteArray::fromHex("bf6178bbffffffffffffffff0000") << CodecError::TooShort;
        QByteArray deep = QByteArray::fromHex("bf6178");
        // Each 0x81 opens an array of one item, so the 0 in the middle lies 40 levels down. The
        // nesting is well-formed CBOR, which a reader without a limit would follow as deep as it
        // goes.
        deep += QByteArray(40, char(0x81)) + QByteArray(1, '\0') + QByteArray::fromHex("ff0000");
        QTest::newRow("arrays nested 40 deep") << deep << CodecError::DamagedPicture;
        // One byte over the limit, and filled with the byte a good file starts with, so that the
        // first byte gives no reason to refuse it.
        QTest::newRow("larger than any variable") << QByteArray(Evo::MaxFileSize + 1, char(0xBF)) << CodecError::FileTooLarge;
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(CodecError, fault);
        const auto var = Evo::ReadEvoFile(CoreBytes(file));
        QVERIFY(!var.ok());
        QCOMPARE(var.status.error, fault);
        QVERIFY(!var.status.detail.empty());
    }

    void badChecksumIsReportedNotRefused()
    {
        QByteArray file = pictureFile(blankPicture(), "Pic1");
        // Flips one bit of the stored checksum and leaves all it covers alone. Reading still
        // succeeds, so callers have to ask checksumOk() themselves.
        file[file.size() - 1] = char(file.at(file.size() - 1) ^ 1);
        const auto var = Evo::ReadEvoFile(CoreBytes(file));
        QVERIFY(var.ok());
        QVERIFY(!var->checksumOk());
    }

    void damagedData_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<CodecError>("fault");
        // Data of the right size with the right marker in front; every row below changes either
        // the length or the marker, not both.
        QByteArray picture(int(Evo::PictureDataSize), '\0');
        picture[0] = char(Evo::PictureMarker);
        QByteArray image(int(Evo::ImageDataSize), '\0');
        image[0] = char(Evo::ConnectImageMarker);
        QTest::newRow("picture a byte short") << false << picture.chopped(1) << CodecError::TooShort;
        QTest::newRow("picture a byte long") << false << picture + '\0' << CodecError::DamagedPicture;
        // The marker is replaced, not added, so the length stays right and cannot be the reason
        // for the refusal.
        QTest::newRow("picture marker of an image") << false << QByteArray(1, 0x16) + picture.mid(1) << CodecError::DamagedPicture;
        QTest::newRow("image a byte short") << true << image.chopped(1) << CodecError::TooShort;
        QTest::newRow("image marker of a picture") << true << QByteArray(1, 0x0F) + image.mid(1) << CodecError::DamagedPicture;
    }
    void damagedData()
    {
        QFETCH(bool, image);
        QFETCH(QByteArray, data);
        QFETCH(CodecError, fault);
        const CodecStatus status = image ? Evo::DecodeEvoImage(CoreBytes(data)).status
                                          : Evo::DecodeEvoPicture(CoreBytes(data)).status;
        QCOMPARE(status.error, fault);
    }

    void writerRefusesWhatTheLayoutCannotHold()
    {
        IndexedPicture picture = blankPicture();
        // Indices run from 0 to 15, so 16 is the smallest that must be refused.
        picture.indices[5] = 16;
        QCOMPARE(Evo::EncodeEvoPicture(picture).status.error, CodecError::DamagedPicture);
        // The vector has exactly 266 * 165 entries, so it is the dimensions that are refused and
        // not a wrong number of indices.
        QCOMPARE(Evo::EncodeEvoPicture({266, 165, std::vector<std::uint8_t>(266 * 165)}).status.error,
                 CodecError::TooLargeForFile);
        // The writer passes on the refusal of the name, even though the picture itself is good.
        QCOMPARE(Evo::WriteEvoPictureFile(blankPicture(), "Image1").status.error, CodecError::NotATokenName);
    }

    // Every picture and image of the public samples, read and decoded:
    // the digests are of tivars_lib_cpp's reading (the SHA-256 of the
    // indices, or of the RGB565 words, top row first).
    void publicSamples_data() { AddEvoSampleRows(); }
    void publicSamples()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(int, marker);
        QFETCH(QByteArray, sha256);
        const QString path = sampleFile(QStringLiteral("evo/") + file);
        // Without the samples the test is skipped, not failed, as they are found through a setting
        // outside the source.
        if (path.isEmpty())
            QSKIP("CORVANE_TI_SAMPLES names no folder with the Evo samples");
        const QByteArray bytes = readAll(path);
        const auto var = Evo::ReadEvoFile(CoreBytes(bytes));
        QVERIFY2(var.ok(), var.status.detail.c_str());
        QVERIFY(var->checksumOk());
        QCOMPARE(var->metaVersion, 1u);
        QCOMPARE(var->flags, 1u);
        QCOMPARE(var->version, 1u);
        QCOMPARE(Evo::EvoNameText(var->kind, var->name).value, name.toStdString());
        // The marker is the first byte of the data, ahead of the pixels.
        QCOMPARE(int(std::to_integer<std::uint8_t>(var->data.at(0))), marker);
        QByteArray pixels;
        if (var->kind == Evo::KindPicture) {
            const auto picture = Evo::DecodeEvoPicture(var->data);
            QVERIFY(picture.ok());
            pixels = QByteArray(reinterpret_cast<const char *>(picture->indices.data()), qsizetype(picture->indices.size()));
        } else {
            const auto image = Evo::DecodeEvoImage(var->data);
            QVERIFY(image.ok());
            // Written out low byte first by hand, so the digest does not depend on the byte order
            // of the machine.
            for (std::uint16_t c : image->colours)
                pixels.append(char(c & 0xFF)).append(char(c >> 8));
        }
        QCOMPARE(sha256Hex(pixels), sha256);
        // Read and written again, the same file.
        QCOMPARE(QtBytes(Evo::WriteEvoFile(var.value)), bytes);
    }
};

QTEST_GUILESS_MAIN(TestEvoFile)
#include "tst_evofile.moc"
