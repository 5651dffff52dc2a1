#include "installedtree.h"
#include "corebridge.h"
#include "tifilesoracle.h"

#include "codec/evopicture.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/tifile.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

enum class Content { Picture, Group };

// Every kind the programs read, with the type the desktop must give it.
struct Kind
{
    const char *suffix;
    const char *type;
    OracleModel model;
    TiPictureLayout z80;   // None for the 68k models
    Content content;
};

const Kind Kinds[] = {
    {"92i", "image/x-ti92-picture", OracleModel::Ti92, TiPictureLayout::None, Content::Picture},
    {"9xi", "image/x-ti92plus-picture", OracleModel::Ti92Plus, TiPictureLayout::None, Content::Picture},
    {"v2i", "image/x-voyage200-picture", OracleModel::V200, TiPictureLayout::None, Content::Picture},
    {"89i", "image/x-ti89-picture", OracleModel::Ti89, TiPictureLayout::None, Content::Picture},
    {"92g", "application/x-ti92-group", OracleModel::Ti92, TiPictureLayout::None, Content::Group},
    {"9xg", "application/x-ti92plus-group", OracleModel::Ti92Plus, TiPictureLayout::None, Content::Group},
    {"v2g", "application/x-voyage200-group", OracleModel::V200, TiPictureLayout::None, Content::Group},
    {"89g", "application/x-ti89-group", OracleModel::Ti89, TiPictureLayout::None, Content::Group},
    {"73i", "image/x-ti73-picture", OracleModel::Ti73, TiPictureLayout::Mono96x63, Content::Picture},
    {"73g", "application/x-ti73-group", OracleModel::Ti73, TiPictureLayout::Mono96x63, Content::Group},
    {"82i", "image/x-ti82-picture", OracleModel::Ti82, TiPictureLayout::Mono96x63, Content::Picture},
    {"82g", "application/x-ti82-group", OracleModel::Ti82, TiPictureLayout::Mono96x63, Content::Group},
    {"83i", "image/x-ti83-picture", OracleModel::Ti83, TiPictureLayout::Mono96x63, Content::Picture},
    {"8xi", "image/x-ti83plus-picture", OracleModel::Ti83Plus, TiPictureLayout::Mono96x63, Content::Picture},
    {"8ci", "image/x-ti84plusce-picture", OracleModel::Ti84PlusCe, TiPictureLayout::Colour266x165, Content::Picture},
    {"8ca", "image/x-ti84plusce-image", OracleModel::Ti84PlusCe, TiPictureLayout::Image133x83, Content::Picture},
    {"83g", "application/x-ti83-group", OracleModel::Ti83, TiPictureLayout::Mono96x63, Content::Group},
    {"8xg", "application/x-ti83plus-group", OracleModel::Ti83Plus, TiPictureLayout::Mono96x63, Content::Group},
    {"85i", "image/x-ti85-picture", OracleModel::Ti85, TiPictureLayout::Mono128x63, Content::Picture},
    {"86i", "image/x-ti86-picture", OracleModel::Ti86, TiPictureLayout::Mono128x63, Content::Picture},
    {"85g", "application/x-ti85-group", OracleModel::Ti85, TiPictureLayout::Mono128x63, Content::Group},
    {"86g", "application/x-ti86-group", OracleModel::Ti86, TiPictureLayout::Mono128x63, Content::Group},
    // No oracle writes the TI-84 Evo's: our writer, whose bytes tst_evofile
    // holds to the calculator's own files.
    {"8ci2", "image/x-ti84evo-picture", OracleModel::Ti84PlusCe, TiPictureLayout::Colour320x209, Content::Picture},
    {"8ca2", "image/x-ti84evo-image", OracleModel::Ti84PlusCe, TiPictureLayout::Image160x105, Content::Picture},
};

const char *const Tools[] = {"QMimeDatabase", "gio", "xdg-mime"};

// A pattern neither symmetric nor periodic, so that a shifted, mirrored or
// wrongly scaled thumbnail shows; index is 0 or 1.
bool patternAt(int x, int y, int index)
{
    return x == 0 || y == 0 || (x + 2 * y + index) % 7 == 0;
}

QImage monoPattern(QSize size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, patternAt(x, y, index) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

// The size of the pictures of the kind.
QSize pictureSize(const Kind &kind, int index)
{
    return kind.z80 == TiPictureLayout::None ? QSize(20 + index, 10) : QtSize(TiLayoutRowOf(kind.z80).stored);
}

// A variable of the kind, as libtifiles is given it.
OracleVariable variableOf(const Kind &kind, int index)
{
    const QSize size = pictureSize(kind, index);
    if (kind.z80 == TiPictureLayout::None)
        return {QStringLiteral("main"), QStringLiteral("pic%1").arg(index), 0x10, OraclePictureData(monoPattern(size, index))};
    // A group's members are of its model's picture kind.
    const TiKind &facts = *TiKindOfSuffix(kind.z80 == TiPictureLayout::Mono96x63    ? "8xi"
                                          : kind.z80 == TiPictureLayout::Mono128x63 ? "85i"
                                                                                    : kind.suffix);
    QByteArray data;
    if (kind.z80 == TiPictureLayout::Mono96x63 || kind.z80 == TiPictureLayout::Mono128x63) {
        data = OracleMonoPictureData(monoPattern(size, index));
    } else if (kind.z80 == TiPictureLayout::Colour266x165) {
        QImage indices(size, QImage::Format_Indexed8);
        indices.setColorCount(Ti8x::PaletteSize);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                indices.setPixel(x, y, patternAt(x, y, index) ? 2 : 1);   // two colours of the palette
        }
        data = OracleColourPictureData(indices);
    } else {
        const QImage image = monoPattern(size, index).convertToFormat(QImage::Format_RGB16);
        data = OracleImageData(image);
    }
    const QString token = kind.z80 == TiPictureLayout::Image133x83 ? QStringLiteral("Image%1") : QStringLiteral("Pic%1");
    return {{}, token.arg(index + 1), facts.type, data, facts.version};
}

bool evoKind(const Kind &kind)
{
    return kind.z80 == TiPictureLayout::Colour320x209 || kind.z80 == TiPictureLayout::Image160x105;
}

int writeEvo(const Kind &kind, const QString &path)
{
    const QImage pattern = monoPattern(pictureSize(kind, 0), 0);
    Result<Bytes> file;
    if (kind.z80 == TiPictureLayout::Colour320x209) {
        Evo::IndexedPicture picture{pattern.width(), pattern.height(), {}};
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                picture.indices.push_back(patternAt(x, y, 0) ? 2 : 1);
        file = Evo::WriteEvoPictureFile(picture, "Pic1");
    } else {
        const QImage rgb = pattern.convertToFormat(QImage::Format_RGB16);
        Evo::Rgb565Picture image{rgb.width(), rgb.height(), {}};
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                image.colours.push_back(reinterpret_cast<const std::uint16_t *>(rgb.constScanLine(y))[x]);
        file = Evo::WriteEvoImageFile(image, "Image1");
    }
    QFile out(path);
    if (!file.ok() || !out.open(QIODevice::WriteOnly))
        return 1;
    return out.write(reinterpret_cast<const char *>(file->data()), qint64(file->size())) == qint64(file->size()) ? 0 : 1;
}

// The file of the kind, written by libtifiles: a group holds two pictures.
int writeKind(const Kind &kind, const QString &path)
{
    if (evoKind(kind))
        return writeEvo(kind, path);
    QList<OracleVariable> variables{variableOf(kind, 0)};
    if (kind.content == Content::Group)
        variables << variableOf(kind, 1);
    return OracleWrite(path, kind.model, variables);
}

QStringList entryList(const QString &path, const QString &key)
{
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read ") + path};
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1).split(key == u"Exec" ? u' ' : u';', Qt::SkipEmptyParts);
    }
    return {};
}

// The type the desktop says a file has.
QString typeOf(const QString &tool, const QString &path, const QProcessEnvironment &environment, QString *failure)
{
    if (tool == u"QMimeDatabase")
        return QMimeDatabase().mimeTypeForFile(path).name();
    const QStringList arguments = tool == u"gio"
        ? QStringList{QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), path}
        : QStringList{QStringLiteral("query"), QStringLiteral("filetype"), path};
    const ToolRun query = RunTool(tool, arguments, environment);
    if (query.exitCode != 0)
        *failure = QString::fromUtf8(query.out + query.err);
    return QString::fromUtf8(query.out).trimmed().section(u' ', -1);
}

QStringList elementTexts(const QString &path, const QString &element, const QString &attribute = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QXmlStreamReader xml(&file);
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != element)
            continue;
        texts << (attribute.isEmpty() ? xml.readElementText() : xml.attributes().value(attribute).toString());
    }
    if (xml.hasError())
        texts << xml.errorString();
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(const Kind *)

// The file types installed for the desktop: every kind by its name in any
// case and by its content alone, through Qt, GLib and xdg-utils.
class TestFileTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKindOfTheFamilyHasAType();
    void typesListedAlike();
    void byName_data();
    void byName();
    void byContent_data();
    void byContent();
    void thumbnailerExecLine_data();
    void thumbnailerExecLine();
    void thumbnailOfNoPicture();

private:
    void compareType(const QString &tool, const QString &path, const QString &type);

    InstalledTree m_tree;
    QTemporaryDir m_files;
};

void TestFileTypes::initTestCase()
{
    QVERIFY(m_files.isValid());
    const QByteArray failure = m_tree.install();
    QVERIFY2(failure.isEmpty(), failure.constData());
    // Qt reads the types from the data folders; set before its first look-up.
    const QProcessEnvironment desktop = m_tree.environment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
        qputenv(name, desktop.value(QLatin1String(name)).toLocal8Bit());
}

void TestFileTypes::everyKindOfTheFamilyHasAType()
{
    QStringList globs = elementTexts(m_tree.path(QStringLiteral("share/mime/packages/corvane.xml")),
                                     QStringLiteral("glob"), QStringLiteral("pattern"));
    QSet<QString> covered;
    for (const Kind &kind : Kinds)
        covered << QLatin1String(kind.suffix);
    for (const TiKind &kind : TiKinds) {
        const QString suffix = QString::fromLatin1(kind.id.data(), qsizetype(kind.id.size()));
        QVERIFY2(covered.contains(suffix), qPrintable(suffix));
        QVERIFY2(globs.contains(QStringLiteral("*.") + suffix), qPrintable(suffix));
    }
}

void TestFileTypes::typesListedAlike()
{
    QStringList expected;
    for (const Kind &kind : Kinds)
        expected << QLatin1String(kind.type);
    expected.sort();

    QStringList defined = elementTexts(m_tree.path(QStringLiteral("share/mime/packages/corvane.xml")),
                                       QStringLiteral("mime-type"), QStringLiteral("type"));
    defined.sort();
    QCOMPARE(defined, expected);

    QStringList provided = elementTexts(m_tree.path(QStringLiteral("share/metainfo/org.corvane.corvane.metainfo.xml")),
                                        QStringLiteral("mediatype"));
    provided.sort();
    QCOMPARE(provided, expected);

    for (const char *entry : {"share/applications/org.corvane.corvane.desktop", "share/thumbnailers/corvane.thumbnailer"}) {
        QStringList listed = entryList(m_tree.path(QLatin1String(entry)), QStringLiteral("MimeType"));
        listed.sort();
        QCOMPARE(listed, expected);
    }

    // The viewer is the one to open each of them.
    QFile handlers(m_tree.path(QStringLiteral("share/applications/mimeinfo.cache")));
    QVERIFY(handlers.open(QIODevice::ReadOnly));
    const QByteArray cache = handlers.readAll();
    for (const QString &type : expected)
        QVERIFY2(cache.contains((type + QStringLiteral("=org.corvane.corvane.desktop;")).toUtf8()), qPrintable(type));
}

void TestFileTypes::byName_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");
    for (const char *tool : Tools) {
        for (const Kind &kind : Kinds) {
            const QString name = QStringLiteral("a.") + QLatin1String(kind.suffix);
            QTest::addRow("%s, %s", tool, qPrintable(name)) << tool << name << kind.type;
            QTest::addRow("%s, %s", tool, qPrintable(name.toUpper())) << tool << name.toUpper() << kind.type;
        }
    }
}

void TestFileTypes::byName()
{
    QFETCH(QString, tool);
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    // Bytes that say nothing by themselves: the name alone must tell.
    const QString path = m_files.filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02\x03\x04 not a picture \x05\x06\x07");
    file.close();
    compareType(tool, path, type);
}

void TestFileTypes::byContent_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    for (const Kind &kind : Kinds) {
        // Written by libtifiles, named as nothing.
        const QString path = m_files.filePath(QStringLiteral("content-") + QLatin1String(kind.suffix));
        QCOMPARE(writeKind(kind, path), 0);
        QString type = QLatin1String(kind.type);
        // Without its name a Voyage 200 file is the TI-92 Plus's it is signed as.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        if (kind.model == OracleModel::V200 && written.read(8) == QByteArray::fromStdString(std::string(TiModelRowOf(TiModel::Ti92Plus).signature)))
            type.replace(QLatin1String("voyage200"), QLatin1String("ti92plus"));
        for (const char *tool : Tools)
            QTest::addRow("%s, %s", tool, kind.suffix) << tool << path << type;
    }
}

void TestFileTypes::byContent()
{
    QFETCH(QString, tool);
    QFETCH(QString, path);
    QFETCH(QString, type);
    compareType(tool, path, type);
}

void TestFileTypes::thumbnailerExecLine_data()
{
    QTest::addColumn<const Kind *>("kind");
    QTest::addColumn<int>("size");
    for (const Kind &kind : Kinds) {
        for (int size : {128, 256})
            QTest::addRow("%s at %d", kind.suffix, size) << &kind << size;
    }
}

// As a file manager runs it: the installed entry's Exec line, %s %i %o
// filled in, the program found on PATH.
void TestFileTypes::thumbnailerExecLine()
{
    QFETCH(const Kind *, kind);
    QFETCH(int, size);
    QTemporaryDir in, out;
    QVERIFY(in.isValid() && out.isValid());
    const QString input = in.filePath(QStringLiteral("picture.") + QLatin1String(kind->suffix));
    QCOMPARE(writeKind(*kind, input), 0);
    const QString output = out.filePath(QStringLiteral("thumbnail.png"));

    const QString entry = m_tree.path(QStringLiteral("share/thumbnailers/corvane.thumbnailer"));
    QCOMPARE(entryList(entry, QStringLiteral("TryExec")), QStringList{QStringLiteral("corvane-convert")});
    QStringList exec = entryList(entry, QStringLiteral("Exec"));
    QVERIFY(!exec.isEmpty());
    for (QString &word : exec)
        word.replace(QLatin1String("%s"), QString::number(size)).replace(QLatin1String("%i"), input).replace(QLatin1String("%o"), output);
    const QString program = exec.takeFirst();
    // Found as the file manager finds it, on its PATH.
    const QProcessEnvironment environment = m_tree.environment();
    const QString found = QStandardPaths::findExecutable(program, environment.value(QStringLiteral("PATH")).split(u':'));
    QCOMPARE(found, m_tree.path(QStringLiteral("bin/corvane-convert")));
    const ToolRun run = RunTool(found, exec, environment, out.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.isEmpty(), run.err.constData());

    // Nothing but the thumbnail written, the input untouched.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("thumbnail.png")});
    QCOMPARE(QDir(in.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(input).fileName()});

    // Read back by Qt: a group's first picture, enlarged by the most whole
    // times within size, or shrunk to fit.
    const QImage thumbnail(output, "PNG");
    QVERIFY(!thumbnail.isNull());
    const QSize picture = pictureSize(*kind, 0);
    const int longest = std::max(picture.width(), picture.height());
    if (longest > size) {
        QCOMPARE(std::max(thumbnail.width(), thumbnail.height()), size);
        return;
    }
    const int factor = size / longest;
    QCOMPARE(thumbnail.size(), picture * factor);
    const QRgb ink = thumbnail.pixel(0, 0);
    const QRgb paper = thumbnail.pixel(factor, factor);
    QVERIFY(ink != paper);
    for (int y = 0; y < thumbnail.height(); ++y) {
        for (int x = 0; x < thumbnail.width(); ++x) {
            const QRgb want = patternAt(x / factor, y / factor, 0) ? ink : paper;
            if (thumbnail.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("thumbnail pixel %1, %2").arg(x).arg(y)));
        }
    }
}

void TestFileTypes::thumbnailOfNoPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("cut.92i"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("**TI92**");
    file.close();
    const ToolRun run = RunTool(m_tree.path(QStringLiteral("bin/corvane-convert")),
                                {QStringLiteral("thumbnail"), QStringLiteral("-s"), QStringLiteral("128"), input,
                                 dir.filePath(QStringLiteral("out.png"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("corvane-convert: " + input.toUtf8() + ": "), run.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("cut.92i")});
}

void TestFileTypes::compareType(const QString &tool, const QString &path, const QString &type)
{
    if (tool != u"QMimeDatabase" && QStandardPaths::findExecutable(tool).isEmpty())
        QSKIP(qPrintable(tool + QStringLiteral(" is not installed here")));
    QString failure;
    QCOMPARE(typeOf(tool, path, m_tree.environment(), &failure), type);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
