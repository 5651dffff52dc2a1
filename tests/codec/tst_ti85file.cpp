// The TI-85's and TI-86's files: our reader and writer against
// libtifiles both ways, the TI-86's four name forms, damaged files, and
// the picture's bits.
#include "corebytes.h"
#include "codec/ti85file.h"
#include "tifilesoracle.h"

#include <QTemporaryDir>
#include <QTest>

// Checks the TI-85 and TI-86 file code against libtifiles and against hand-made bytes. A seeded
// pattern is encoded to picture data, which either passes through our writer to libtifiles or
// through libtifiles to our reader; names, data and checksums must come back equal. Other tests
// build or patch the bytes themselves, to get name forms and faults into the reader. The cases
// share no state, and their files lie in temporary directories that vanish with the case. The
// metatypes stand at global scope, as Qt asks, so that both enums can be columns of the test
// tables.
Q_DECLARE_METATYPE(Ti85::Model)
Q_DECLARE_METATYPE(Ti85::NamePadding)

namespace {

using Ti85::Model;

// 31 leaves 3 modulo 7, so seed 0 starts 1, 0, 0, 1, 0, 1, 0 and repeats every seven pixels. A
// row's 128 pixels are no multiple of seven, so neighbouring rows differ, and so do the pictures
// of seeds 0, 1 and 2.
Ti85::MonoPicture pattern(int seed)
{
    Ti85::MonoPicture p{Ti85::PictureWidth, Ti85::PictureHeight, {}};
    for (int i = 0; i < p.width * p.height; ++i)
        p.pixels.push_back(std::uint8_t(((i * 31 + seed) % 7) < 3));
    return p;
}

// Gives the variable's data, not a file: the length word and the packed bits, 1010 bytes in all.
std::vector<std::byte> pictureData(int seed)
{
    return Ti85::EncodeTi85Picture(pattern(seed)).value;
}

// Whatever is not the TI-85 counts as the TI-86, so a third model would need its own case here.
OracleModel oracleOf(Model model)
{
    return model == Model::Ti85 ? OracleModel::Ti85 : OracleModel::Ti86;
}

QStringList splitNames(const QString &names)
{
    return names.split(u',');
}

// A one-picture TI-86 file whose entry header is written out by hand.
QByteArray ti86WithName(const QByteArray &nameField, int nameLength)
{
    const std::vector<std::byte> data = pictureData(1);
    QByteArray section;
    auto le16 = [&](int v) { section.append(char(v & 0xFF)).append(char(v >> 8)); };
    // The header size counts the data size (2), the type (1) and the name length (1) before the
    // name field: 12 for a field of eight bytes, 7 for a bare "PIC".
    le16(4 + int(nameField.size()));
    le16(int(data.size()));
    // The name length comes separately from the field, so that eight bytes can be stored of which
    // only three are the name.
    section.append(char(Ti85::PictureType)).append(char(nameLength)).append(nameField);
    le16(int(data.size()));
    section.append(QtBytes(data));
    // The explicit 11 keeps the closing NUL, which the literal alone would lose. With the 42
    // comment bytes and the length word after them, the section starts at byte 55.
    QByteArray file("**TI86**\x1a\x0a\x00", 11);
    file.append(QByteArray(42, '\0'));
    file.append(char(section.size() & 0xFF)).append(char(section.size() >> 8)).append(section);
    // The sum covers the section without its length word, and its low 16 bits are stored. The cast
    // to an unsigned byte stops bytes from 0x80 up being added as negative numbers.
    unsigned sum = 0;
    for (char c : section)
        sum += std::uint8_t(c);
    file.append(char(sum & 0xFF)).append(char((sum >> 8) & 0xFF));
    return file;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data added, so the two must be renamed together.
class TestTi85File : public QObject
{
    Q_OBJECT

private slots:
    void models_data()
    {
        QTest::addColumn<Model>("model");
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("headerLength");   // the first entry's
        // A TI-85 header grows with the name, 4 + 1 = 5 for "A" and 4 + 2 = 6 for "P1". A TI-86
        // header is 12 for every name, since the name is padded to eight bytes.
        QTest::newRow("TI-85 picture") << Model::Ti85 << "A" << 5;
        QTest::newRow("TI-85 eight letters") << Model::Ti85 << "Abcdefg8" << 12;
        QTest::newRow("TI-85 group") << Model::Ti85 << "P1,Second,x" << 6;
        QTest::newRow("TI-86 picture") << Model::Ti86 << "PIC" << 12;
        QTest::newRow("TI-86 eight letters") << Model::Ti86 << "Picture8" << 12;
        QTest::newRow("TI-86 group") << Model::Ti86 << "A,Bb,Ccc" << 12;
    }

    // What we write, libtifiles reads: the model, the names, the pictures,
    // the checksum; and the header form each model's software writes.
    void writtenFilesReadByLibtifiles_data() { models_data(); }
    void writtenFilesReadByLibtifiles()
    {
        QFETCH(Model, model);
        QFETCH(QString, names);
        QFETCH(int, headerLength);
        std::vector<Ti85::NewEntry> entries;
        int seed = 0;
        // Each entry gets a picture of its own seed, so that data stored under the wrong name
        // would show.
        for (const QString &name : splitNames(names))
            entries.push_back({name.toStdString(), Ti85::PictureType, pictureData(seed++)});
        const auto file = Ti85::WriteTi85File(model, "Corvane", entries);
        QVERIFY2(file.ok(), file.status.detail.c_str());
        // Only the low byte of the header size is compared, which is enough for sizes up to 12.
        QCOMPARE(int(file->at(Ti85::SectionAt)), headerLength);

        QTemporaryDir dir;
        // The suffix tells a group from a single picture but is the same for both models.
        const QString path = dir.filePath(entries.size() > 1 ? "out.8Xg" : "out.8Xi");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QtBytes(file.value)) == qsizetype(file->size()));
        // Closing flushes the file, which libtifiles then opens by its path.
        out.close();
        const OracleFile read = OracleRead(path);
        // The error text comes first, so that a failed read shows its reason rather than a wrong
        // model or name.
        QCOMPARE(read.errorText, QString());
        QCOMPARE(read.model, oracleOf(model));
        QCOMPARE(read.comment, QString("Corvane"));
        QCOMPARE(read.checksum, read.storedChecksum);
        // The counts must agree before the loop, which indexes both lists by the same number.
        QCOMPARE(read.variables.size(), qsizetype(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(read.variables[qsizetype(i)].name, QString::fromStdString(entries[i].name));
            QCOMPARE(read.variables[qsizetype(i)].type, int(Ti85::PictureType));
            QCOMPARE(read.variables[qsizetype(i)].data, QtBytes(entries[i].data));
        }
    }

    // What libtifiles writes, we read, in the model's own name form.
    void libtifilesFilesRead_data() { models_data(); }
    void libtifilesFilesRead()
    {
        QFETCH(Model, model);
        QFETCH(QString, names);
        QList<OracleVariable> vars;
        int seed = 0;
        for (const QString &name : splitNames(names))
            vars.append({QString(), name, Ti85::PictureType, QtBytes(pictureData(seed++)), 0, false});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.bin"));
        QCOMPARE(OracleWrite(path, oracleOf(model), vars, QStringLiteral("tilibs")), 0);
        const QByteArray bytes = readAll(path);
        const auto file = Ti85::ReadTi85File(CoreBytes(bytes));
        QVERIFY2(file.ok(), file.status.detail.c_str());
        QCOMPARE(file->model, model);
        // The checksum is asked for separately from the status of the read.
        QVERIFY(file->checksumOk());
        QCOMPARE(file->comment, std::string("tilibs"));
        QCOMPARE(file->entries.size(), std::size_t(vars.size()));
        for (std::size_t i = 0; i < file->entries.size(); ++i) {
            const Ti85::Entry &e = file->entries[i];
            QCOMPARE(QString::fromStdString(e.name), vars[qsizetype(i)].name);
            // Only TI-86 names shorter than eight letters have padding to report: "A" is followed
            // by seven spaces, while "Picture8" fills its field.
            QCOMPARE(e.padding, model == Model::Ti86 && e.name.size() < 8 ? Ti85::NamePadding::Spaces
                                                                          : Ti85::NamePadding::None);
            // An entry gives its data as an offset and a size into the file's bytes, so the
            // original bytes must still be there to cut it out.
            QCOMPARE(bytes.mid(qsizetype(e.dataAt), qsizetype(e.dataSize)), vars[qsizetype(i)].data);
        }
    }

    // TI's software takes a TI-86 name in any of four forms; so do we, and
    // so does libtifiles, which must agree on the name.
    void ti86NameForms_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<Ti85::NamePadding>("padding");
        QTest::newRow("spaces") << QByteArray("PIC     ") << Ti85::NamePadding::Spaces;
        QTest::newRow("nuls") << QByteArray("PIC\0\0\0\0\0", 8) << Ti85::NamePadding::Nuls;
        QTest::newRow("unpadded") << QByteArray("PIC") << Ti85::NamePadding::None;
        // The name length 3 ends the name, and the five bytes after it are neither all spaces nor
        // all NULs.
        QTest::newRow("garbage") << QByteArray("PIC\x7fxz\x01q") << Ti85::NamePadding::Other;
    }
    void ti86NameForms()
    {
        QFETCH(QByteArray, field);
        QFETCH(Ti85::NamePadding, padding);
        const QByteArray bytes = ti86WithName(field, 3);
        const auto file = Ti85::ReadTi85File(CoreBytes(bytes));
        QVERIFY2(file.ok(), file.status.detail.c_str());
        QCOMPARE(file->entries.size(), std::size_t(1));
        QCOMPARE(file->entries[0].name, std::string("PIC"));
        QCOMPARE(file->entries[0].padding, padding);
        QCOMPARE(file->entries[0].dataSize, Ti85::PictureDataSize);
        QVERIFY(file->checksumOk());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pic.86i"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        const OracleFile read = OracleRead(path);
        QCOMPARE(read.errorText, QString());
        QCOMPARE(read.variables.size(), 1);
        QCOMPARE(read.variables[0].name, QString("PIC"));
        QCOMPARE(read.variables[0].data, QtBytes(pictureData(1)));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<CodecError>("fault");
        const std::vector<Ti85::NewEntry> one{{"A", Ti85::PictureType, pictureData(0)}};
        const QByteArray good = QtBytes(Ti85::WriteTi85File(Model::Ti85, "", one).value);
        // Patches a copy in place, so the file keeps its length. The checksum is not computed
        // again.
        auto with = [&](int at, const char *hex) {
            QByteArray b = good;
            const QByteArray patch = QByteArray::fromHex(hex);
            b.replace(at, patch.size(), patch);
            return b;
        };
        const int e = int(Ti85::SectionAt);
        QTest::newRow("empty") << QByteArray() << CodecError::UnknownFileType;
        // The literal ends at its NUL, leaving ten bytes. The signature is judged before the
        // length, which is why this row and the empty one expect an unknown type and not a short
        // file.
        QTest::newRow("a TI-83 file") << QByteArray("**TI83**\x1a\x0a\x00") << CodecError::UnknownFileType;
        QTest::newRow("cut in the header") << good.left(40) << CodecError::TooShort;
        QTest::newRow("cut in the data") << good.left(500) << CodecError::TooShort;
        QTest::newRow("no checksum") << good.chopped(2) << CodecError::TooShort;
        QTest::newRow("a byte more") << good + 'x' << CodecError::DamagedPicture;
        QTest::newRow("name length 0") << with(e + 5, "00") << CodecError::DamagedPicture;
        QTest::newRow("name length 9") << with(e + 5, "09") << CodecError::DamagedPicture;
        // Four bytes are the fixed fields alone and leave no room for the name's one letter; the
        // next row's 13 exceeds 4 + 8.
        QTest::newRow("header shorter than the name") << with(e, "0400") << CodecError::DamagedPicture;
        QTest::newRow("header longer than 12") << with(e, "0d00") << CodecError::DamagedPicture;
        // The first size becomes 0x03F1 = 1009 while the second stays 1010.
        QTest::newRow("two data sizes") << with(e + 2, "f103") << CodecError::DamagedPicture;
        QTest::newRow("data past the section") << with(e + 2, "ff7f") << CodecError::DamagedPicture;
        QTest::newRow("a section of two bytes") << with(0x35, "0200") << CodecError::DamagedPicture;
        // The section is the three bytes 05 00 00: a header size of 5 with one byte after it. The
        // length and the checksum 5 are right, so the entry is the only fault.
        QTest::newRow("entry of no fixed fields")
            << QByteArray("**TI85**\x1a\x0c\x00", 11) + QByteArray(42, '\0') + QByteArray::fromHex("03000500000500")
            << CodecError::DamagedPicture;
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(CodecError, fault);
        const auto read = Ti85::ReadTi85File(CoreBytes(file));
        QVERIFY(!read.ok());
        QCOMPARE(read.status.error, fault);
        QVERIFY(!read.status.detail.empty());
    }

    void writerRefusesNames_data()
    {
        QTest::addColumn<QString>("name");
        // A name has one to eight characters and starts with a letter. Digits are fine further on,
        // as in "Picture8" above.
        QTest::newRow("empty") << "";
        QTest::newRow("nine") << "Abcdefghi";
        QTest::newRow("digit first") << "1pic";
        QTest::newRow("space") << "a b";
        QTest::newRow("underscore") << "a_b";
    }
    void writerRefusesNames()
    {
        QFETCH(QString, name);
        const std::vector<Ti85::NewEntry> one{{name.toStdString(), Ti85::PictureType, pictureData(0)}};
        QCOMPARE(Ti85::WriteTi85File(Model::Ti86, "", one).status.error, CodecError::InvalidName);
    }

    // Top row first, the most significant bit leftmost, after the length 1008.
    void pictureBits()
    {
        Ti85::MonoPicture p{Ti85::PictureWidth, Ti85::PictureHeight,
                            std::vector<std::uint8_t>(std::size_t(Ti85::PictureWidth) * Ti85::PictureHeight, 0)};
        p.pixels[0] = 1;                              // (0, 0)
        p.pixels[9] = 1;                              // (9, 0)
        // Pixel 62 * 128 + 127 = 8063 is the lowest bit of the last byte, hence the closing 01.
        p.pixels[p.pixels.size() - 1] = 1;            // (127, 62)
        const auto data = Ti85::EncodeTi85Picture(p);
        QVERIFY(data.ok());
        const QByteArray bytes = QtBytes(data.value);
        QCOMPARE(bytes.size(), 1010);
        // f0 03 is 1008 with the low byte first. Pixel 0 is the top bit of the first picture byte,
        // 0x80, and pixel 9 the second bit of the next, 0x40.
        QCOMPARE(bytes.left(4).toHex(), QByteArray("f0038040"));
        QCOMPARE(bytes.right(1).toHex(), QByteArray("01"));
        QVERIFY(Ti85::DecodeTi85Picture(data.value)->pixels == p.pixels);
        QCOMPARE(Ti85::DecodeTi85Picture(data.value).value.width, 128);
        // Missing bytes and a wrong length word are different errors: 1009 bytes are too short,
        // while 1010 bytes that claim 1007 are damaged.
        QCOMPARE(Ti85::DecodeTi85Picture(CoreBytes(bytes.chopped(1))).status.error, CodecError::TooShort);
        QCOMPARE(Ti85::DecodeTi85Picture(CoreBytes(QByteArray::fromHex("ef03") + bytes.mid(2))).status.error,
                 CodecError::DamagedPicture);
    }
};

// Supplies main() with a core application and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTi85File)
#include "tst_ti85file.moc"
