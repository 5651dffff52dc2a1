// The Z80 models' files as the TI file module reads and writes them: the
// models in the family's table, the token names, and what the checks find
// in damaged files.
#include "corebridge.h"
#include "testsupport.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/ti8xgroup.h"
#include "codec/tifile.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(CodecError)
Q_DECLARE_METATYPE(TiModel)
Q_DECLARE_METATYPE(const TiKind *)

namespace {

const TiKind &kind(const char *id)
{
    return *TiKindOfSuffix(id);
}

const std::string Comment = "Corvane 2 (VESTRAND)";

// A blank Pic2 of the TI-83 Plus with no comment. Its data section sums,
// by hand: the header size 0x0D, the data length 0x02F6 twice (0xF6 + 0x02
// each), the type 0x07, the name 0x60 0x01, version and flag 0, the
// picture's length 0x02F4 and 756 zero bytes: 0x035B.
QByteArray blankPic2()
{
    const Result<Bytes> encoded = EncodeTi8xPicture(BlankTiPixels(TiPictureLayout::Mono96x63), kind("8xi"), "Pic2", {});
    return QtBytes(encoded.value);
}

constexpr int EntryAt = 0x37;
constexpr int DataAt = 0x48;   // the entry's 2 + 13 + 2 bytes before its data

QByteArray patched(QByteArray bytes, int at, const QByteArray &with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

// The checksum again after a patch, so that only the patched fault shows.
QByteArray resealed(QByteArray bytes)
{
    const int sectionEnd = EntryAt + (uchar(bytes.at(0x35)) | uchar(bytes.at(0x36)) << 8);
    quint16 sum = 0;
    for (int i = EntryAt; i < sectionEnd; ++i)
        sum = quint16(sum + uchar(bytes.at(i)));
    bytes[sectionEnd] = char(sum & 0xFF);
    bytes[sectionEnd + 1] = char(sum >> 8);
    return bytes;
}

Bytes bytesOf(const QByteArray &bytes)
{
    const ByteView view = CoreBytes(bytes);
    return Bytes(view.begin(), view.end());
}

// An entry of the type, name field and data given, neither version nor flag.
Ti8xEntry entryOf(int type, const QByteArray &name, const QByteArray &data, bool archived = false)
{
    return {type, bytesOf(name), 0, archived, bytesOf(data)};
}

QByteArray fileOf(const Ti8xEntry &entry)
{
    return QtBytes(EncodeTi8xFile(TiModel::Ti83Plus, {}, {entry}).value);
}

// A group variable of members as a calculator stores them (type, a byte,
// version, two bytes, archive page, a three-byte token, the data), with
// the group's length word in front.
QByteArray groupData(const QList<QByteArray> &members)
{
    QByteArray data = members.join();
    const qsizetype length = data.size();
    return data.prepend(char(length >> 8)).prepend(char(length & 0xFF));
}

QByteArray blankPicture(int type, int version, char first, char second, const QByteArray &data)
{
    return QByteArray(1, char(type)) + QByteArray(1, '\0') + char(version) + QByteArray(3, '\0') + first + second + '\0'
         + data;
}

} // namespace

class TestTi8xFile : public QObject
{
    Q_OBJECT

private slots:
    void familyTable();
    void modelsOfFiles_data();
    void modelsOfFiles();
    void tokenNames_data();
    void tokenNames();
    void refusedNames_data();
    void refusedNames();
    void everyTokenReadsBack();
    void entriesAsWritten_data();
    void entriesAsWritten();
    void damage_data();
    void damage();
    void refusedFiles();
    void groupVariables_data();
    void groupVariables();
    void groupTokenNames_data();
    void groupTokenNames();
};

void TestTi8xFile::familyTable()
{
    // The 68k four stay what the programs list first; the family adds the rest.
    QStringList listed;
    for (const TiKind &each : TiKinds) {
        if (each.role != TiRole::Group)
            listed << QtText(std::string(each.id)) + (LayoutOf(each) == TiLayout::Z80 ? "/z80" : "");
    }
    QCOMPARE(listed.mid(0, 8), (QStringList{"92i", "9xi", "v2i", "89i", "83i/z80", "8xi/z80", "8ci/z80", "8ca/z80"}));
    // The Z80 rows' sizes are the layout's.
    QCOMPARE(QtSize(StoredSize(kind("8xi"))), QSize(Ti8x::MonoWidth, Ti8x::MonoHeight));
    QCOMPARE(QtSize(StoredSize(kind("8ci"))), QSize(Ti8x::ColourWidth, Ti8x::ColourHeight));
    QCOMPARE(QtSize(StoredSize(kind("8ca"))), QSize(Ti8x::ImageWidth, Ti8x::ImageHeight));
    QCOMPARE(QtSize(kind("8xi").shown), QSize(Ti8x::MonoShownWidth, Ti8x::MonoHeight));
    QCOMPARE(QtSize(kind("8ci").shown), QSize(Ti8x::ColourShownWidth, Ti8x::ColourHeight));
}

void TestTi8xFile::modelsOfFiles_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<TiModel>("model");
    QTest::addColumn<QString>("kind");
    QTest::newRow(".83i") << QByteArray("**TI83**") << "a.83i" << TiModel::Ti83 << "83i";
    QTest::newRow(".8xi") << QByteArray("**TI83F*") << "a.8xi" << TiModel::Ti83Plus << "8xi";
    QTest::newRow(".8XI") << QByteArray("**TI83F*") << "A.8XI" << TiModel::Ti83Plus << "8xi";
    QTest::newRow(".8ci") << QByteArray("**TI83F*") << "a.8ci" << TiModel::Ti84PlusCe << "8ci";
    QTest::newRow(".8Ca") << QByteArray("**TI83F*") << "a.8Ca" << TiModel::Ti84PlusCe << "8ca";
    QTest::newRow(".8xg") << QByteArray("**TI83F*") << "a.8xg" << TiModel::Ti83Plus << "8xg";
    QTest::newRow(".83g") << QByteArray("**TI83**") << "a.83g" << TiModel::Ti83 << "83g";
    QTest::newRow("no suffix") << QByteArray("**TI83F*") << "a" << TiModel::Ti83Plus << "";
    // The name decides only between models of one signature.
    QTest::newRow("TI-83 named .8ci") << QByteArray("**TI83**") << "a.8ci" << TiModel::Ti83 << "8ci";
    QTest::newRow("TI-92 named .8xi") << QByteArray("**TI92**") << "a.8xi" << TiModel::Ti92 << "8xi";
}

void TestTi8xFile::modelsOfFiles()
{
    QFETCH(QByteArray, signature);
    QFETCH(QString, fileName);
    QFETCH(TiModel, model);
    QFETCH(QString, kind);
    QCOMPARE(TiModelOfFile(CoreBytes(signature), CoreText(fileName)), std::optional(model));
    const TiKind *named = TiKindOfSuffix(CoreText(QFileInfo(fileName).suffix()));
    QCOMPARE(named ? QtText(std::string(named->id)) : QString(), kind);
    // No signature, no model.
    QCOMPARE(TiModelOfFile(CoreBytes(QByteArray("**TI99**")), CoreText(fileName)), std::nullopt);
}

void TestTi8xFile::tokenNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<const TiKind *>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");
    const QByteArray pad(6, '\0');
    QTest::newRow("Pic1") << "Pic1" << &kind("8xi") << "Pic1" << QByteArray("\x60\x00", 2) + pad;
    QTest::newRow("pic3") << "pic3" << &kind("8xi") << "Pic3" << QByteArray("\x60\x02", 2) + pad;
    QTest::newRow("PIC9") << "PIC9" << &kind("8ci") << "Pic9" << QByteArray("\x60\x08", 2) + pad;
    QTest::newRow("Pic0") << "Pic0" << &kind("8ci") << "Pic0" << QByteArray("\x60\x09", 2) + pad;
    QTest::newRow("Image1") << "Image1" << &kind("8ca") << "Image1" << QByteArray("\x3C\x00", 2) + pad;
    QTest::newRow("iMaGe5") << "iMaGe5" << &kind("8ca") << "Image5" << QByteArray("\x3C\x04", 2) + pad;
    QTest::newRow("Image0") << "Image0" << &kind("8ca") << "Image0" << QByteArray("\x3C\x09", 2) + pad;
}

void TestTi8xFile::tokenNames()
{
    QFETCH(QString, given);
    QFETCH(const TiKind *, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    const Result<TiToken> token = ParseTiTokenName(CoreText(given), *kind);
    QVERIFY(token.ok());
    QCOMPARE(QtText(token->name), name);
    QCOMPARE(QtBytes(token->field).toHex(' '), field.toHex(' '));
}

void TestTi8xFile::refusedNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<const TiKind *>("kind");
    QTest::addColumn<QString>("sentence");
    const QString pictures = QStringLiteral("the names are Pic1 to Pic9 and Pic0).");
    const QString images = QStringLiteral("the names are Image1 to Image9 and Image0).");
    const QString start = QStringLiteral("The calculator has no such name for this kind of picture (");
    QTest::newRow("Pic10") << "Pic10" << &kind("8xi") << start + "\"Pic10\"; " + pictures;
    QTest::newRow("Pic") << "Pic" << &kind("8xi") << start + "\"Pic\"; " + pictures;
    QTest::newRow("space") << "Pic 3" << &kind("8ci") << start + "\"Pic 3\"; " + pictures;
    QTest::newRow("trailing space") << "Pic3 " << &kind("8xi") << start + "\"Pic3 \"; " + pictures;
    QTest::newRow("empty") << "" << &kind("8xi") << start + "\"\"; " + pictures;
    QTest::newRow("an image's for a picture") << "Image1" << &kind("8xi")
                                              << start + "\"Image1\"; " + pictures;
    QTest::newRow("a picture's for an image") << "Pic1" << &kind("8ca") << start + "\"Pic1\"; " + images;
    QTest::newRow("a string's") << "Str1" << &kind("8ca") << start + "\"Str1\"; " + images;
    QTest::newRow("a 68k name") << "pic" << &kind("8xi") << start + "\"pic\"; " + pictures;
    QTest::newRow("%1 stays") << "%1" << &kind("8ca") << start + "\"%1\"; " + images;
}

void TestTi8xFile::refusedNames()
{
    QFETCH(QString, given);
    QFETCH(const TiKind *, kind);
    QFETCH(QString, sentence);
    const Result<TiToken> token = ParseTiTokenName(CoreText(given), *kind);
    QCOMPARE(token.status.error, CodecError::NotATokenName);
    QCOMPARE(QtErrorText(token.status), sentence);
    // The encoder refuses it alike, before anything is made.
    const Result<Bytes> encoded = EncodeTi8xPicture(BlankTiPixels(kind->layout), *kind, CoreText(given), Comment);
    QCOMPARE(encoded.status.error, CodecError::NotATokenName);
    QVERIFY(encoded.value.empty());
}

void TestTi8xFile::everyTokenReadsBack()
{
    // Each name gives its own field, and the field that name again.
    QSet<QByteArray> fields;
    for (const TiKind *each : {&kind("8xi"), &kind("8ca")}) {
        QCOMPARE(TiTokenNames(*each).size(), std::size_t(10));
        for (const TiTokenName &token : TiTokenNames(*each)) {
            const Result<TiToken> parsed = ParseTiTokenName(token.name, *each);
            QVERIFY(parsed.ok());
            fields.insert(QtBytes(parsed->field));
            QCOMPARE(QtText(TiVariableName(parsed->field, each->model, each->type)), QtText(token.name));
        }
    }
    QCOMPARE(fields.size(), 20);
    QCOMPARE(QtText(TiDefaultTokenName(kind("8ci"))), QStringLiteral("Pic1"));
    QCOMPARE(QtText(TiDefaultTokenName(kind("8ca"))), QStringLiteral("Image1"));
    // Tokens of another type, or out of range, are names as they stand.
    const auto fieldName = [](const QByteArray &field, int type) {
        return QtText(TiVariableName(CoreBytes(field), TiModel::Ti83Plus, type));
    };
    QCOMPARE(fieldName(QByteArray("\x3C\x00", 2), 0x07), QStringLiteral("<"));
    QCOMPARE(fieldName(QByteArray("\x60\x0A", 2), 0x07), QStringLiteral("`\n"));
    QCOMPARE(fieldName(QByteArray("PROG\0\0\0\0", 8), 0x05), QStringLiteral("PROG"));
    QCOMPARE(fieldName(QByteArray("ABCDEFGH"), 0x05), QStringLiteral("ABCDEFGH"));
    // A name's bytes are Latin-1 characters, whatever the layout.
    QCOMPARE(fieldName(QByteArray("caf\xE9"), 0x05), QStringLiteral("caf\u00E9"));
}

void TestTi8xFile::entriesAsWritten_data()
{
    QTest::addColumn<const TiKind *>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("archived");
    QTest::newRow("83i") << &kind("83i") << "a.83i" << 11 << 0 << false;
    QTest::newRow("8xi") << &kind("8xi") << "a.8xi" << 13 << 0 << false;
    QTest::newRow("8ci") << &kind("8ci") << "a.8ci" << 13 << 0x0A << true;
    QTest::newRow("8ca") << &kind("8ca") << "a.8ca" << 13 << 0x0A << true;
}

void TestTi8xFile::entriesAsWritten()
{
    QFETCH(const TiKind *, kind);
    QFETCH(QString, fileName);
    QFETCH(int, headerSize);
    QFETCH(int, version);
    QFETCH(bool, archived);
    const TiModel model = kind->model;
    const QString name = QtText(TiDefaultTokenName(*kind));
    const Result<Bytes> encoded = EncodeTi8xPicture(BlankTiPixels(kind->layout), *kind, CoreText(name), Comment);
    QVERIFY(encoded.ok());
    const QByteArray bytes = QtBytes(encoded.value);
    const int dataSize = Ti8xDataSize(kind->layout);
    QCOMPARE(bytes.size(), 0x37 + 2 + headerSize + 2 + dataSize + 2);
    QCOMPARE(bytes.left(8), QByteArray::fromStdString(std::string(TiModelRowOf(model).written)));
    QCOMPARE(bytes.mid(8, 3), QByteArray("\x1A\x0A\x00", 3));
    QCOMPARE(bytes.mid(0x0B, 42), QByteArray::fromStdString(Comment).leftJustified(42, '\0'));
    QCOMPARE(bytes.at(0x37), char(headerSize));

    const TiFile file = ParseTiFile(CoreBytes(bytes), CoreText(fileName));
    QCOMPARE(QtTexts(file.problems), QStringList());
    QCOMPARE(file.model, std::optional(model));
    QVERIFY(!file.group);
    QCOMPARE(file.variables.size(), std::size_t(1));
    const TiVariable &var = file.variables.front();
    QCOMPARE(QtText(var.name), name);
    QCOMPARE(var.layout, TiLayout::Z80);
    QCOMPARE(var.type, kind->type);
    QCOMPARE(var.dataSize, dataSize);
    QCOMPARE(var.version, version);
    QCOMPARE(var.archived, archived);
    QCOMPARE(var.kind, kind);
    const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
    QCOMPARE(QtTexts(facts.problems), QStringList());
    QVERIFY(facts.decodable);
    QCOMPARE(QSize(facts.cols, facts.rows), QtSize(StoredSize(*kind)));
    QCOMPARE(facts.size, dataSize);
}

void TestTi8xFile::damage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("fileProblems");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("pictureProblems");   // of the first variable
    QTest::addColumn<bool>("decodable");

    const QByteArray pic = blankPic2();
    QTest::newRow("sound") << pic << "a.8xi" << QStringList() << QStringList{"Pic2"} << QStringList() << true;
    QTest::newRow("sound, named as a group") << pic << "a.8xg" << QStringList() << QStringList{"Pic2"}
                                             << QStringList() << true;
    QTest::newRow("checksum") << patched(pic, DataAt + 2, "\x01") << "a.8xi"
                              << QStringList{"checksum stored 0x035B, computed 0x035C"} << QStringList{"Pic2"}
                              << QStringList() << true;
    QTest::newRow("cut in the picture")
        << pic.left(DataAt + 100) << "a.8xi" << QStringList{"file shorter than its data section (172 of 832 bytes)"}
        << QStringList{"Pic2"} << QStringList{"file shorter than its picture (172 of 830 bytes)"} << false;
    QTest::newRow("cut before the checksum")
        << pic.left(831) << "a.8xi" << QStringList{"file shorter than its data section (831 of 832 bytes)"}
        << QStringList{"Pic2"} << QStringList() << true;
    QTest::newRow("cut in the header")
        << pic.left(0x30) << "a.8xi"
        << QStringList{"file ends in its header (48 of 55 bytes)", "no picture variables"} << QStringList()
        << QStringList() << false;
    QTest::newRow("section longer than the file")
        << patched(pic, 0x35, "\x08\x03") << "a.8xi"
        << QStringList{"file shorter than its data section (832 of 833 bytes)",
                       "entry 2 runs past the data section"}
        << QStringList{"Pic2"} << QStringList() << true;
    QTest::newRow("entry header of 12")
        << resealed(patched(pic, EntryAt, "\x0C")) << "a.8xi"
        << QStringList{"entry 1 has a header of 12 bytes, expected 11 or 13", "no picture variables"} << QStringList()
        << QStringList() << false;
    QTest::newRow("lengths differ")
        << resealed(patched(pic, EntryAt + 15, "\xF5")) << "a.8xi"
        << QStringList{"entry 1 gives its data length as 758 and as 757"} << QStringList{"Pic2"} << QStringList()
        << true;
    QTest::newRow("picture length")
        << resealed(patched(pic, DataAt, "\xF3")) << "a.8xi" << QStringList() << QStringList{"Pic2"}
        << QStringList{"picture length 755, expected 756"} << true;
    QTest::newRow("data past the section")
        << resealed(patched(patched(pic, EntryAt + 2, "\xF7"), EntryAt + 15, "\xF7")) << "a.8xi"
        << QStringList{"the data of Pic2 runs past the data section"} << QStringList{"Pic2"}
        << QStringList{"data of 759 bytes, expected 758 or 21947"} << false;
    QTest::newRow("picture of 100 bytes")
        << fileOf(entryOf(0x07, QByteArray("\x60\x00", 2), QByteArray(100, '\0'))) << "a.8xi" << QStringList()
        << QStringList{"Pic1"} << QStringList{"data of 100 bytes, expected 758 or 21947"} << false;
    QTest::newRow("image of a picture's length")
        << fileOf(entryOf(0x1A, QByteArray("\x3C\x00", 2), QByteArray(758, '\0'))) << "a.8ca" << QStringList()
        << QStringList{"Image1"} << QStringList{"data of 758 bytes, expected 22247"} << false;
    QTest::newRow("a program")
        << fileOf(entryOf(0x05, QByteArray("PROG"), QByteArray("\x01\x00\x3F", 3))) << "a.8xp" << QStringList()
        << QStringList{"PROG"} << QStringList{"not a picture variable (a program, type 0x05)"} << false;
    QTest::newRow("a group of no pictures")
        << fileOf(entryOf(0x05, QByteArray("PROG"), QByteArray("\x01\x00\x3F", 3))) << "a.8xg"
        << QStringList{"no picture variables"} << QStringList{"PROG"}
        << QStringList{"not a picture variable (a program, type 0x05)"} << false;

    const QByteArray image = QtBytes(EncodeTi8xPicture(BlankTiPixels(TiPictureLayout::Image133x83), kind("8ca"),
                                                       "Image4", {}).value);
    QTest::newRow("image tag") << resealed(patched(image, DataAt + 2, QByteArray(1, '\0'))) << "a.8ca" << QStringList()
                               << QStringList{"Image4"} << QStringList{"image tag 0x00, expected 0x81"} << true;
    // As older link software wrote the C SE's: read all the same, and said.
    const QByteArray colour = QtBytes(EncodeTi8xPicture(BlankTiPixels(TiPictureLayout::Colour266x165), kind("8ci"),
                                                        "Pic1", {}).value);
    QTest::newRow("colour picture of version 0")
        << resealed(patched(colour, EntryAt + 13, QByteArray(1, '\0'))) << "a.8ci" << QStringList()
        << QStringList{"Pic1"} << QStringList{"entry version 0x00, expected 0x0A"} << true;
}

void TestTi8xFile::damage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QStringList, fileProblems);
    QFETCH(QStringList, names);
    QFETCH(QStringList, pictureProblems);
    QFETCH(bool, decodable);

    const TiFile file = ParseTiFile(CoreBytes(bytes), CoreText(fileName));
    QCOMPARE(QtTexts(file.problems), fileProblems);
    QStringList read;
    for (const TiVariable &var : file.variables)
        read << QtText(var.name);
    QCOMPARE(read, names);
    QCOMPARE(file.group, names.size() != 1 || fileName.endsWith(u'g'));
    if (names.isEmpty())
        return;
    const TiVariable &var = file.variables.front();
    const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
    QCOMPARE(QtTexts(facts.problems), pictureProblems);
    QCOMPARE(facts.decodable, decodable);
    const auto [pixelsStatus, pixels] = DecodeTi8xPicture(CoreBytes(bytes), var);
    if (decodable) {
        QVERIFY(pixelsStatus.ok());
        QCOMPARE(pixels.values.size(), std::size_t(pixels.width) * std::size_t(pixels.height));
    } else {
        QCOMPARE(pixelsStatus.error,
                 IsTiPictureVariable(var) ? CodecError::DamagedPicture : CodecError::NotAPicture);
        QVERIFY(pixels.values.empty());
    }
}

void TestTi8xFile::refusedFiles()
{
    const TiPixels colour = BlankTiPixels(TiPictureLayout::Colour266x165);
    const Result<Bytes> tooLong = EncodeTi8xPicture(colour, kind("8ci"), "Pic1", std::string(41, 'c'));
    QCOMPARE(tooLong.status.error, CodecError::CommentTooLong);
    QVERIFY(EncodeTi8xPicture(colour, kind("8ci"), "Pic1", std::string(40, 'c')).ok());
    // A character no byte of the comment holds is refused, not written as '?'.
    QCOMPARE(EncodeTi8xPicture(colour, kind("8ci"), "Pic1", CoreText(QStringLiteral("Bild \u2713"))).status.error,
             CodecError::CannotHold);
    // One that a byte holds counts once, though UTF-8 takes two bytes for it.
    QVERIFY(EncodeTi8xPicture(colour, kind("8ci"), "Pic1", CoreText(QString(40, u'\u00E9'))).ok());

    // The data section's length is one word: two colour pictures fit, three do not.
    const Ti8xEntry entry{0x07, bytesOf(QByteArray("\x60\x00", 2)), 0x0A, true, Ti8xPictureData(colour)};
    QVERIFY(EncodeTi8xFile(TiModel::Ti84PlusCe, {}, {entry, entry}).ok());
    const Result<Bytes> three = EncodeTi8xFile(TiModel::Ti84PlusCe, {}, {entry, entry, entry});
    QCOMPARE(three.status.error, CodecError::TooLargeForFile);
    QVERIFY(three.value.empty());
    const Ti8xEntry huge = entryOf(0x15, QByteArray("BIG"), QByteArray(0x10000, 'x'));
    QCOMPARE(EncodeTi8xFile(TiModel::Ti83Plus, {}, {huge}).status.error, CodecError::TooLargeForFile);

    // Pixels of the wrong size or kind make no picture; a 68k model no Z80 file.
    TiPixels wrong = BlankTiPixels(TiPictureLayout::Mono96x63);
    wrong.width = 95;
    QCOMPARE(EncodeTi8xPicture(wrong, kind("8xi"), "Pic1", {}).status.error, CodecError::EmptyPicture);
    QCOMPARE(EncodeTi8xPicture(TiPixels(), kind("8xi"), "Pic1", {}).status.error, CodecError::EmptyPicture);
    // Pixels of another kind's layout neither.
    QCOMPARE(EncodeTi8xPicture(colour, kind("8xi"), "Pic1", {}).status.error, CodecError::EmptyPicture);
    QCOMPARE(EncodeTi8xFile(TiModel::Ti92, {}, {entry}).status.error, CodecError::UnknownFileType);
}

void TestTi8xFile::groupVariables_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("problems");
    const QByteArray pic = QtBytes(Ti8xPictureData(BlankTiPixels(TiPictureLayout::Mono96x63)));
    const QByteArray image = QtBytes(Ti8xPictureData(BlankTiPixels(TiPictureLayout::Image133x83)));
    const QByteArray pic3 = blankPicture(0x07, 0, 0x60, 0x02, pic);
    const QByteArray image1 = blankPicture(0x1A, 0x0A, 0x3C, 0x00, image);
    // A program is named by its length; a real number has nine bytes.
    const QByteArray program = QByteArray::fromHex("050000000000" "03" "414243" "0200" "d93f");
    const QByteArray real = QByteArray::fromHex("000000000000" "580000") + QByteArray(9, '\0');
    QTest::newRow("pictures") << groupData({pic3, image1}) << QStringList{"Pic3", "Image1"} << QStringList{};
    QTest::newRow("between other members") << groupData({program, pic3, real, image1})
                                           << QStringList{"ABC", "Pic3", "X", "Image1"} << QStringList{};
    QTest::newRow("a member cut short") << groupData({pic3, image1.left(image1.size() - 1)}) << QStringList{"Pic3"}
                                        << QStringList{"member Image1 of group G runs past the group's data"};
    QTest::newRow("a type it cannot step over") << groupData({pic3, QByteArray::fromHex("1b0000000000410000ff"), image1})
                                                << QStringList{"Pic3"}
                                                << QStringList{"group G holds type 0x1B, which this program cannot step over"};
    QTest::newRow("empty") << groupData({}) << QStringList{} << QStringList{"no picture variables"};
}

// A group variable's members are the file's variables, read where they lie.
void TestTi8xFile::groupVariables()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, names);
    QFETCH(QStringList, problems);
    const QByteArray bytes = fileOf(entryOf(0x17, QByteArray("G"), data, true));
    const TiFile file = ParseTiFile(CoreBytes(bytes), "made.8xg");
    QVERIFY(file.group);
    QStringList read;
    for (const TiVariable &var : file.variables) {
        read << QtText(var.name);
        if (IsTiPictureVariable(var))
            QVERIFY2(CheckTiPicture(CoreBytes(bytes), var).problems.empty(), var.name.c_str());
    }
    QCOMPARE(read, names);
    QCOMPARE(QtTexts(file.problems), problems);
}

void TestTi8xFile::groupTokenNames_data()
{
    using Pictures = QList<std::pair<const TiKind *, QString>>;
    QTest::addColumn<Pictures>("pictures");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("refusal");
    const TiKind *mono = &kind("8xi");
    const TiKind *colour = &kind("8ci");
    const TiKind *image = &kind("8ca");
    QTest::newRow("in order") << Pictures{{mono, ""}, {mono, "photo"}, {image, ""}}
                              << QStringList{"Pic1", "Pic2", "Image1"} << "";
    QTest::newRow("own names first") << Pictures{{mono, ""}, {colour, "Pic1"}, {image, "image3"}, {image, ""}}
                                     << QStringList{"Pic2", "Pic1", "Image3", "Image1"} << "";
    QTest::newRow("an own name taken") << Pictures{{mono, "Pic4"}, {colour, "Pic4"}}
                                       << QStringList{"Pic4", "Pic1"} << "";
    QTest::newRow("an image's name is no picture's") << Pictures{{mono, "Image1"}} << QStringList{"Pic1"} << "";
    Pictures ten(10, {mono, ""});
    QStringList tenNames{"Pic1", "Pic2", "Pic3", "Pic4", "Pic5", "Pic6", "Pic7", "Pic8", "Pic9", "Pic0"};
    QTest::newRow("ten") << ten << tenNames << "";
    QTest::newRow("ten and an image") << ten + Pictures{{image, ""}} << tenNames + QStringList{"Image1"} << "";
    QTest::newRow("eleven") << ten + Pictures{{colour, "Pic3"}} << QStringList{}
                            << "a group holds at most 10 pictures named Pic1 to Pic9 and Pic0";
}

void TestTi8xFile::groupTokenNames()
{
    using Pictures = QList<std::pair<const TiKind *, QString>>;
    QFETCH(Pictures, pictures);
    QFETCH(QStringList, names);
    QFETCH(QString, refusal);
    std::vector<std::pair<const TiKind *, std::string>> asked;
    for (const auto &[kind, name] : pictures)
        asked.emplace_back(kind, CoreText(name));
    const Result<std::vector<std::string>> given = TiGroupTokenNames(asked);
    QCOMPARE(given.status.error, refusal.isEmpty() ? CodecError::None : CodecError::NotATokenName);
    QCOMPARE(QtText(given.status.detail), refusal);
    if (given.ok())
        QCOMPARE(QtTexts(given.value), names);
}

QTEST_GUILESS_MAIN(TestTi8xFile)
#include "tst_ti8xfile.moc"
