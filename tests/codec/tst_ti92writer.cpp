/*
 * Encodes surfaces of coloured pixels to .92i bytes and holds the result against fixtures, single
 * header fields and a checksum counted here. The tests of format use encode(), which stays in
 * memory and takes default fields; the tests of files go through save() to a real path, then look
 * at what is left on disk. Each such run works in a temporary directory of its own, so a directory
 * listing shows stray files at once. Progress is checked along the way: the recorded texts tell
 * whether a save was refused, failed while writing or finished.
 */
#include "corebridge.h"
#include "filesizelimit.h"
#include "testfiles.h"
#include "testsupport.h"
#include "common/bytes.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"
#include "io/writesafety.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Lets a CodecError be a column type in the test tables, for addColumn and QFETCH.
Q_DECLARE_METATYPE(CodecError)

namespace {

// The fixtures compared byte for byte hold this folder and the comment below, so changing either
// makes encodesLikeFixture fail.
const QString Folder = QStringLiteral("main");
const QString Comment = QStringLiteral("Corvane 2 (VESTRAND)");

// A failed encoding comes back as an empty array. Callers compare a size or whole contents before
// they index into it, so a failure shows as a mismatch there.
QByteArray encode(const PixelSurface &surface, const QString &varName = QStringLiteral("pic"))
{
    NoProgress progress;
    const Result<Bytes> result = EncodeTi92Picture(surface, progress, CoreText(varName), CoreText(Folder), CoreText(Comment));
    return result.status.ok() ? QtBytes(result.value) : QByteArray();
}

// SaveTi92Picture, named as the tests name their files and fields.
CodecStatus save(const PixelSurface &surface, ProgressReadout &progress, const QString &path,
                 const QString &varName = QStringLiteral("pic"), const QString &folder = Folder,
                 const QString &comment = Comment)
{
    return SaveTi92Picture(surface, progress, CoreText(path), CoreText(varName), CoreText(folder), CoreText(comment));
}

// Where char is signed, 0xDF would come out as -33 and spoil both the shifts and the checksum,
// hence the cast.
int byteAt(const QByteArray &bytes, int offset) { return static_cast<unsigned char>(bytes.at(offset)); }
// Low byte first: 60 00 reads as 96. The shift binds tighter than the |, so only the second byte
// is moved up.
int le16(const QByteArray &b, int at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }
// High byte first: 00 0B reads as 11. The file mixes both orders, so each field needs the right
// one of these two.
int be16(const QByteArray &b, int at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }

// False also when the path does not exist. Asked before and after a save, it shows whether the
// node is still a device.
bool isCharDevice(const QString &path)
{
    // The struct keyword is needed, as stat is also the name of the function called below.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A device node of our own with the numbers of /dev/full or /dev/null, so
// that a writer that replaced its target would only replace this one. As
// root /dev itself is writable, and it is never used then.
QString deviceNode(const QTemporaryDir &dir, const char *name, unsigned minor)
{
    const QString node = dir.filePath(QString::fromLatin1(name));
    // Making a device node usually takes privileges, and the umask may trim the mode. A failure
    // here is no error, it only leads to the fallback below.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
        // A node can be made and still not open, for instance on a file system mounted without
        // device support, so it is tried before it is handed out.
        QFile probe(node);
        if (probe.open(QIODevice::WriteOnly))
            return node;
    }
    // An empty string means that no device may be used, and the caller then skips its test.
    return ::geteuid() != 0 ? QStringLiteral("/dev/") + QLatin1String(name) : QString();
}

} // namespace

// A slot with a _data partner runs once for each row of that partner's table, and its temporary
// directory and surfaces are made anew every time.
class TestTi92Writer : public QObject
{
    Q_OBJECT

private slots:
    // Set up as both programs are at their start.
    void initTestCase() { GuardWrites(); }

    // The fixtures with default fields are byte for byte what the writer
    // makes of their pixels.
    void encodesLikeFixture_data()
    {
        QTest::addColumn<QString>("name");
        // Each name needs both a .pbm for the pixels and a .92i for the expected bytes.
        for (const char *name : {"8x1", "10x2", "12x3", "16x2", "0-cols", "0-rows", "239x103-random"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void encodesLikeFixture()
    {
        QFETCH(QString, name);
        const Pixels pixels = readPbm(codecFixture(name + ".pbm"));
        QVERIFY(pixels.width >= 0);
        const QByteArray expected = ReadBytes(codecFixture(name + ".92i"));
        QVERIFY(!expected.isEmpty());
        const QByteArray bytes = encode(ColourSurface(pixels));
        // The hex comparison is reached only when the bytes differ, so it always fails then; it is
        // there for a readable message.
        if (bytes != expected)
            QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    }

    // Sizes, fields and checksum agree with the bytes for every shape.
    void fieldsAgreeWithBytes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("allBlack");
        QTest::addColumn<int>("fileSize");
        // A file has 95 bytes besides its bitmap: 92 of header, the tag and two of checksum. Here
        // one row of one byte makes 96.
        QTest::newRow("8x1") << 8 << 1 << false << 96;
        QTest::newRow("9x3") << 9 << 3 << true << 95 + 2 * 3;
        QTest::newRow("10x2") << 10 << 2 << false << 99;
        QTest::newRow("239x103 blank") << 239 << 103 << false << 95 + 30 * 103;
        // Each row is 29 bytes of 0xFF and one of 0xFE, 7649 in sum, so 103 rows give 787847, far
        // over 16 bits.
        QTest::newRow("239x103 black, checksum over 0xFFFF") << 239 << 103 << true << 95 + 30 * 103;
        QTest::newRow("255x255 black") << 255 << 255 << true << 95 + 32 * 255;
        // No columns means no bytes in a row, so five rows still add nothing to the 95.
        QTest::newRow("width 0") << 0 << 5 << false << 95;
        // Three bytes a row, but no row to hold them.
        QTest::newRow("height 0") << 17 << 0 << false << 95;
        QTest::newRow("1x1") << 1 << 1 << true << 96;
    }
    void fieldsAgreeWithBytes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, allBlack);
        QFETCH(int, fileSize);
        const QByteArray bytes = encode(ColourSurface(width, height, allBlack ? 0 : 0x00FFFFFF));
        // Rounded up to whole bytes: 8 columns take 1 byte, 9 take 2 and 0 take none.
        const int bpr = (width + 7) / 8;
        QCOMPARE(int(bytes.size()), fileSize);
        QCOMPARE(le16(bytes, Ti92::FileSizeOffset), fileSize);
        QCOMPARE(le16(bytes, Ti92::FileSizeOffset + 2), 0);
        // The 5 are two bytes each for rows and columns and one for the tag; the size field itself
        // and the checksum are not counted. For 9x3 that is 2 * 3 + 5 = 11.
        QCOMPARE(be16(bytes, Ti92::DataSizeOffset), bpr * height + 5);
        QCOMPARE(be16(bytes, Ti92::RowsOffset), height);
        QCOMPARE(be16(bytes, Ti92::ColsOffset), width);
        // The tag comes right before the two checksum bytes that end the file.
        QCOMPARE(byteAt(bytes, fileSize - 3), 0xDF);

        unsigned sum = 0;
        // The sum starts with the data size field and takes in the tag. For the black 1x1 picture
        // the bytes 00 06 00 01 00 01 80 DF give 359.
        for (int i = Ti92::DataSizeOffset; i <= fileSize - 3; ++i)
            sum += byteAt(bytes, i);
        // Makes sure that this row really overflows 16 bits; otherwise the mask below would go
        // untested.
        if (QByteArray(QTest::currentDataTag()).contains("over 0xFFFF"))
            QVERIFY(sum > 0xFFFF);
        QCOMPARE(le16(bytes, fileSize - 2), int(sum & 0xFFFF));

        // Set bits are the black pixels and nothing else: padding stays 0.
        for (int y = 0; y < height; ++y) {
            // With width 0 this index is one before the bitmap, on the low byte of the column
            // count, which is 0 too, so the checks below still hold.
            const int last = byteAt(bytes, Ti92::BitmapOffset + y * bpr + bpr - 1);
            const int padding = bpr * 8 - width;
            // For 9 columns 7 bits are padding and the mask is 0x7F; a black row ends in 0x80 and
            // passes.
            QCOMPARE(last & ((1 << padding) - 1), 0);
            QCOMPARE(last != 0, allBlack);
        }
    }

    void header()
    {
        // Eight letters fill the name field completely, leaving no room for a closing zero.
        const QByteArray bytes = encode(ColourSurface(8, 1), QStringLiteral("ABCDEFGH"));
        // The lengths are given because these literals contain zero bytes, at which a QByteArray
        // made from the bare literal would end.
        QCOMPARE(bytes.left(10), QByteArray("**TI92**\x01\x00", 10));
        QCOMPARE(bytes.mid(Ti92::FolderOffset, 8), QByteArray("main\0\0\0\0", 8));
        QCOMPARE(bytes.mid(Ti92::CommentOffset, 40), Comment.toLatin1().leftJustified(40, '\0'));
        QCOMPARE(bytes.mid(Ti92::VarCountOffset, 6), QByteArray("\x01\x00\x52\x00\x00\x00", 6));
        QCOMPARE(bytes.mid(Ti92::VarNameOffset, 8), QByteArray("ABCDEFGH"));
        QCOMPARE(bytes.mid(Ti92::VarTypeOffset, 4), QByteArray("\x10\x00\x00\x00", 4));
        QCOMPARE(bytes.mid(Ti92::MarkerOffset, 6), QByteArray("\xA5\x5A\x00\x00\x00\x00", 6));
    }

    // Only colour value 0 is a set bit; near-black and colours are not.
    void onlyPureBlackIsSet_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("set");
        QTest::newRow("black") << 0u << true;
        QTest::newRow("dark grey") << 0x00010101u << false;
        // Red is the low byte of a colour value and blue the third, so this row and the next try
        // both ends of the value.
        QTest::newRow("red 1") << 0x00000001u << false;
        QTest::newRow("blue 1") << 0x00010000u << false;
        QTest::newRow("green") << 0x0000FF00u << false;
        QTest::newRow("grey") << 0x00808080u << false;
        QTest::newRow("white") << 0x00FFFFFFu << false;
    }
    void onlyPureBlackIsSet()
    {
        QFETCH(quint32, colour);
        QFETCH(bool, set);
        // Nine columns put the last pixel into the second byte as its top bit, 0x80, which also
        // shows that the bit order starts from the left.
        ColourSurface surface(9, 1);
        surface.setColour(8, 0, colour);
        const QByteArray bytes = encode(surface);
        QCOMPARE(bytes.mid(Ti92::BitmapOffset, 2), QByteArray(set ? "\x00\x80" : "\x00\x00", 2));
    }

    void progress_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("texts");
        // A single row is first and last at once and counts as finished. The empty text at the end
        // is the readout being cleared after a successful save.
        QTest::newRow("one row") << 1 << QStringList{"100 %", ""};
        QTest::newRow("two rows") << 2 << QStringList{"000 %", "100 %", ""};
        QTest::newRow("three rows") << 3 << QStringList{"000 %", "050 %", "100 %", ""};
        // A third and two thirds are 33.3 and 66.7, shown as 033 and 067, so the percentage is
        // rounded and not cut.
        QTest::newRow("four rows round") << 4 << QStringList{"000 %", "033 %", "067 %", "100 %", ""};
        QTest::newRow("no rows") << 0 << QStringList{""};
    }
    void progress()
    {
        QFETCH(int, height);
        QFETCH(QStringList, texts);
        QTemporaryDir dir;
        RecordingProgress progress;
        QVERIFY(save(ColourSurface(3, height), progress, dir.filePath("p.92i"), "p").ok());
        QCOMPARE(progress.texts, texts);
    }

    void progressOfTheLargestPicture()
    {
        RecordingProgress progress;
        // Encoding alone, without a save, so no empty text follows the last percentage.
        QVERIFY(EncodeTi92Picture(ColourSurface(239, 103), progress, "p", CoreText(Folder), CoreText(Comment)).status.ok());
        QCOMPARE(progress.texts.size(), 103);   // clearing it is for the caller that writes
        const QRegularExpression pattern(QStringLiteral("^\\d{3} %$"));
        int previous = -1;
        for (const QString &text : std::as_const(progress.texts)) {
            QVERIFY2(pattern.match(text).hasMatch(), qPrintable(text));
            const int percent = text.left(3).toInt();
            // Equal neighbours are allowed: 103 rows share the 101 values from 0 to 100, so some
            // must repeat.
            QVERIFY(percent >= previous);
            previous = percent;
        }
        QCOMPARE(progress.texts.first(), QStringLiteral("000 %"));
        // Rows count from 0 to 102, which puts row 51 exactly half way.
        QCOMPARE(progress.texts.at(51), QStringLiteral("050 %"));
        QCOMPARE(progress.texts.last(), QStringLiteral("100 %"));
    }

    // Refusals happen before anything is opened: an existing file stays as
    // it was and a new one is never created; no progress is shown.
    void refusedBeforeOpening_data()
    {
        QTest::addColumn<QString>("varName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<CodecError>("error");
        const QString c40(40, u'c');
        QTest::newRow("empty name") << "" << "main" << "" << 8 << 1 << CodecError::EmptyName;
        QTest::newRow("name of 9") << "ABCDEFGHI" << "main" << "" << 8 << 1 << CodecError::NameTooLong;
        QTest::newRow("folder of 9") << "pic" << "ABCDEFGHI" << "" << 8 << 1 << CodecError::FolderTooLong;
        QTest::newRow("comment of 41") << "pic" << "main" << c40 + "c" << 8 << 1 << CodecError::CommentTooLong;
        QTest::newRow("256 wide") << "pic" << "main" << "" << 256 << 1 << CodecError::TooLargeForFile;
        QTest::newRow("256 high") << "pic" << "main" << "" << 1 << 256 << CodecError::TooLargeForFile;
        QTest::newRow("8, 8 and 40 fit") << "ABCDEFGH" << "ABCDEFGH" << c40 << 8 << 1 << CodecError::None;
        // Folder and comment may be empty; only the variable name may not.
        QTest::newRow("255 x 255 fits") << "pic" << "" << "" << 255 << 255 << CodecError::None;
        // One byte a character: Latin-1 counts once, whatever UTF-8 takes.
        QTest::newRow("8 Latin-1 letters fit") << "ABCDEFG\u00E9" << "main" << "" << 8 << 1 << CodecError::None;
        QTest::newRow("9 Latin-1 letters") << "ABCDEFG\u00E9\u00E9" << "main" << "" << 8 << 1 << CodecError::NameTooLong;
        QTest::newRow("beyond Latin-1") << "pic" << "main" << "\u2713" << 8 << 1 << CodecError::CannotHold;
    }
    void refusedBeforeOpening()
    {
        QFETCH(QString, varName);
        QFETCH(QString, folder);
        QFETCH(QString, comment);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(CodecError, error);
        QTemporaryDir dir;
        const QString existing = dir.filePath("old.92i");
        const QString fresh = dir.filePath("new.92i");
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old content") == 11);
        old.close();

        const ColourSurface surface(width, height, 0);
        // Both saves report to this one recorder, so the check for no texts further down covers
        // them together.
        RecordingProgress progress;
        const CodecStatus overOld = save(surface, progress, existing, varName, folder, comment);
        const CodecStatus asNew = save(surface, progress, fresh, varName, folder, comment);
        QCOMPARE(overOld.error, error);
        QCOMPARE(asNew.error, error);
        if (error == CodecError::None) {
            // The old file held 11 bytes and the new one holds more. Equal sizes show that the
            // existing file got the same full picture as the fresh one.
            QCOMPARE(QFileInfo(existing).size(), QFileInfo(fresh).size());
            // The name as the calculator holds it, one byte a character.
            QCOMPARE(ReadBytes(fresh).mid(Ti92::VarNameOffset, 8), varName.toLatin1().leftJustified(8, '\0'));
            // The checks below are for refused rows only.
            return;
        }
        QCOMPARE(ReadBytes(existing), QByteArray("old content"));
        QVERIFY(!QFileInfo::exists(fresh));
        QVERIFY(progress.texts.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.92i"});
        QVERIFY(!CodecErrorText(overOld).empty());
    }

    void replacesLongerFileExactly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pic.92i");
        QFile old(path);
        // Far longer than the 99 bytes that follow, so any remainder of the old content would show
        // in the size.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(5000, 'x')) == 5000);
        old.close();
        const ColourSurface surface(Pixels::random(10, 2, 7));
        NoProgress progress;
        QVERIFY(save(surface, progress, path).ok());
        QCOMPARE(ReadBytes(path), encode(surface));
        QCOMPARE(QFileInfo(path).size(), 99);
    }

    // A write that fails part way leaves the old file whole and no stray
    // temporary file beside it; progress keeps its last text.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pic.92i");
        const QByteArray old = ReadBytes(codecFixture("16x2.92i"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();

        RecordingProgress progress;
        CodecStatus status;
        {
            // The picture needs 95 + 30 * 103 = 3185 bytes, so a limit of 1000 stops the write in
            // the middle. The inner block ends the limit's lifetime before the checks run.
            FileSizeLimit limit(1000);
            status = save(ColourSurface(239, 103, 0), progress, path);
        }
        QCOMPARE(status.error, CodecError::CannotWrite);
        QVERIFY2(QtText(status.detail).contains("large", Qt::CaseInsensitive), status.detail.c_str());
        QCOMPARE(ReadBytes(path), old);
        // Hidden files are listed too, as a temporary file may have a name starting with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pic.92i"});
        // All rows were encoded before the write failed, and the readout is cleared only on
        // success.
        QCOMPARE(progress.texts.last(), QStringLiteral("100 %"));
    }

    void directoryIsNotReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pic.92i");
        // The directory takes the very name that the picture is to be saved under.
        QVERIFY(QDir(dir.path()).mkdir("pic.92i"));
        NoProgress progress;
        const CodecStatus status = save(ColourSurface(8, 1), progress, path);
        QCOMPARE(status.error, CodecError::CannotWrite);
        QVERIFY(!status.detail.empty());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"pic.92i"});
    }

    void missingDirectoryFails()
    {
        QTemporaryDir dir;
        NoProgress progress;
        // The parent directory does not exist, and the save is expected to fail instead of making
        // it.
        const CodecStatus status = save(ColourSurface(8, 1), progress, dir.filePath("nowhere/pic.92i"));
        QCOMPARE(status.error, CodecError::CannotWrite);
        QVERIFY(!status.detail.empty());
    }

    // A device is written in place, never swapped for a regular file: a
    // full one fails with the system's reason, a null one takes it all.
    void devices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("minor");
        QTest::addColumn<bool>("ok");
        QTest::newRow("full") << "full" << 7u << false;
        QTest::newRow("null") << "null" << 3u << true;
    }
    void devices()
    {
        QFETCH(QString, name);
        QFETCH(unsigned, minor);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString node = deviceNode(dir, qPrintable(name), minor);
        if (node.isEmpty())
            QSKIP("no device node of our own can be made here");
        // Without this the same check after the save would prove nothing.
        QVERIFY(isCharDevice(node));
        RecordingProgress progress;
        const CodecStatus status = save(ColourSurface(239, 103), progress, node);
        QCOMPARE(status.ok(), ok);
        QVERIFY(isCharDevice(node));
        if (!ok) {
            QCOMPARE(status.error, CodecError::CannotWrite);
            // The system's words for a full device are "No space left on device".
            QVERIFY2(QtText(status.detail).contains("space", Qt::CaseInsensitive), status.detail.c_str());
            QCOMPARE(progress.texts.last(), QStringLiteral("100 %"));
        } else {
            // A save to the null device counts as finished, so the readout ends up cleared.
            QCOMPARE(progress.texts.last(), QString());
        }
    }

    void checksumKeepsLow16Bits()
    {
        // 300 * 255 is 76500, and 76500 - 65536 leaves 10964.
        QCOMPARE(ByteSum(CoreBytes(QByteArray(300, '\xFF'))), quint16(300 * 255 & 0xFFFF));
        QCOMPARE(ByteSum({}), quint16(0));
    }
};

// Runs the slots without a GUI application, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestTi92Writer)
#include "tst_ti92writer.moc"
