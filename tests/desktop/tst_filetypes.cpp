#include "installedtree.h"
#include "tifilesoracle.h"

#include "codec/ti8xfile.h"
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
    TiPictureKind z80;     // None for the 68k models
    Content content;
};

const Kind Kinds[] = {
    {"92i", "image/x-ti92-picture", OracleModel::Ti92, TiPictureKind::None, Content::Picture},
    {"9xi", "image/x-ti92plus-picture", OracleModel::Ti92Plus, TiPictureKind::None, Content::Picture},
    {"v2i", "image/x-voyage200-picture", OracleModel::V200, TiPictureKind::None, Content::Picture},
    {"89i", "image/x-ti89-picture", OracleModel::Ti89, TiPictureKind::None, Content::Picture},
    {"92g", "application/x-ti92-group", OracleModel::Ti92, TiPictureKind::None, Content::Group},
    {"9xg", "application/x-ti92plus-group", OracleModel::Ti92Plus, TiPictureKind::None, Content::Group},
    {"v2g", "application/x-voyage200-group", OracleModel::V200, TiPictureKind::None, Content::Group},
    {"89g", "application/x-ti89-group", OracleModel::Ti89, TiPictureKind::None, Content::Group},
    {"83i", "image/x-ti83-picture", OracleModel::Ti83, TiPictureKind::Monochrome, Content::Picture},
    {"8xi", "image/x-ti83plus-picture", OracleModel::Ti83Plus, TiPictureKind::Monochrome, Content::Picture},
    {"8ci", "image/x-ti84plusce-picture", OracleModel::Ti84PlusCe, TiPictureKind::Colour, Content::Picture},
    {"8ca", "image/x-ti84plusce-image", OracleModel::Ti84PlusCe, TiPictureKind::Image, Content::Picture},
    {"83g", "application/x-ti83-group", OracleModel::Ti83, TiPictureKind::Monochrome, Content::Group},
    {"8xg", "application/x-ti83plus-group", OracleModel::Ti83Plus, TiPictureKind::Monochrome, Content::Group},
};

const char *const Tools[] = {"QMimeDatabase", "gio", "xdg-mime"};

// A variable of the kind, as libtifiles is given it: blank pixels.
OracleVariable variableOf(const Kind &kind, int index)
{
    if (kind.z80 == TiPictureKind::None) {
        QImage blank(20 + index, 10, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return {QStringLiteral("main"), QStringLiteral("pic%1").arg(index), 0x10, OraclePictureData(blank)};
    }
    const TiPictureKindFacts &facts = TiPictureKindFactsOf(kind.z80);
    QByteArray data;
    if (kind.z80 == TiPictureKind::Monochrome) {
        QImage blank(facts.size, QImage::Format_RGB32);
        blank.fill(Qt::white);
        data = OracleMonoPictureData(blank);
    } else if (kind.z80 == TiPictureKind::Colour) {
        QImage blank(facts.size, QImage::Format_Indexed8);
        blank.setColorTable({qRgb(255, 255, 255)});
        blank.fill(0);
        data = OracleColourPictureData(blank);
    } else {
        QImage blank(facts.size, QImage::Format_RGB16);
        blank.fill(Qt::white);
        data = OracleImageData(blank);
    }
    const QString token = kind.z80 == TiPictureKind::Image ? QStringLiteral("Image%1") : QStringLiteral("Pic%1");
    return {{}, token.arg(index + 1), facts.type, data, facts.version};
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
    for (const TiModelFacts &model : TiFamilyModels()) {
        for (const char *suffix : {model.pictureSuffix, model.groupSuffix, model.imageSuffix}) {
            if (!suffix)
                continue;
            QVERIFY2(covered.contains(QLatin1String(suffix)), suffix);
            QVERIFY2(globs.contains(QStringLiteral("*.") + QLatin1String(suffix)), suffix);
        }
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

    QFile entry(m_tree.path(QStringLiteral("share/applications/corvane.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList opened;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("MimeType=")))
            opened = line.mid(9).split(u';', Qt::SkipEmptyParts);
    }
    opened.sort();
    QCOMPARE(opened, expected);

    // The viewer is the one to open each of them.
    QFile handlers(m_tree.path(QStringLiteral("share/applications/mimeinfo.cache")));
    QVERIFY(handlers.open(QIODevice::ReadOnly));
    const QByteArray cache = handlers.readAll();
    for (const QString &type : expected)
        QVERIFY2(cache.contains((type + QStringLiteral("=corvane.desktop;")).toUtf8()), qPrintable(type));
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
        QList<OracleVariable> variables{variableOf(kind, 0)};
        if (kind.content == Content::Group)
            variables << variableOf(kind, 1);
        QCOMPARE(OracleWrite(path, kind.model, variables), 0);
        QString type = QLatin1String(kind.type);
        // Without its name a Voyage 200 file is the TI-92 Plus's it is signed as.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        if (kind.model == OracleModel::V200 && written.read(8) == TiModelFactsOf(TiModel::Ti92Plus).signature)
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
