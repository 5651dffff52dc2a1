#include "cli/inspect.h"

#include "canvas/qtbridge.h"
#include "picture/raster.h"
#include "cli/convert.h"
#include "cli/imagework.h"
#include "codec/tifile.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "picture/imagefiles.h"

#include <QSet>


namespace {

QString checkLine(const QStringList &problems)
{
    return QStringLiteral("Check : ") + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; ")));
}

QString printable(const std::string &name)
{
    return QtText(TiPrintableName(name));
}

// A Check line's reason: a sentence of the converter's without its full stop.
QString reasonOf(const CodecStatus &status)
{
    QString text = QtErrorText(status);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString coloursOfPicture(const Picture &picture)
{
    const std::vector<std::uint8_t> rgba = Rgba8Of(picture.raster);
    return ColoursOf({rgba.data(), picture.raster.width, picture.raster.height, std::ptrdiff_t(picture.raster.width) * 4});
}

// A file that is no TI file: an image as convert reads it (its kind and
// size from its header, its colours from its first picture), or what it
// is not. Reports whether it reads.
bool describeOther(const QByteArray &bytes, const QStringList &signature, const QString &fileLine, InspectReport &report)
{
    // The core's own formats by the core, the others by the module.
    const std::optional<ImageFileHeader> core = ReadCoreImageHeader(CoreBytes(bytes));
    const ImageWork *work = core ? nullptr : Imaging();
    ImageHeader header;
    if (core) {
        header.kind = QStringLiteral("%1 image").arg(QLatin1String(core->format));
        header.size = core->size ? QtSize(*core->size) : QSize();
    } else if (work) {
        header = work->readHeader(bytes);
    }
    const Source source(bytes, QString(), ImageBounds());
    if ((!core && !work) || header.kind.isEmpty() || !source.status().ok()) {
        const QString kind = core || work ? QStringLiteral("not a picture file") : QtErrorText(ImagingMissing());
        report.lines << fileLine << QStringLiteral("Kind : ") + kind << checkLine(signature.mid(0, 1));
        report.shortRows << QStringList{kind};
        return false;
    }
    const SourcePicture picture = source.picture(0);
    QStringList kind{header.kind};
    const QSize size = !header.size.isEmpty() ? header.size : picture.image.size();
    if (!size.isEmpty())
        kind << QtText(SizeDetail(size.width(), size.height()));
    if (picture.status.ok() && !picture.image.isNull())
        kind << coloursOfPicture(picture.image);
    if (header.frames > 1)
        kind << QStringLiteral("%1 frames").arg(QString::number(header.frames));
    const QString what = kind.join(QStringLiteral(", "));
    const bool reads = picture.status.ok();
    report.lines << fileLine << QStringLiteral("Kind : ") + what
                 << checkLine(reads ? QStringList() : QStringList{reasonOf(picture.status)});
    report.shortRows << QStringList{reads ? what : QStringLiteral("%1; %2").arg(what, reasonOf(picture.status))};
    return reads;
}

QString modelName(TiModel model)
{
    return QtText(std::string(TiModelRowOf(model).name));
}

QStringList shortRow(TiModel model, const TiVariable &var, const TiPictureFacts &facts, const QStringList &problems)
{
    return {modelName(model), printable(var.name), var.layout != TiLayout::M68k ? QStringLiteral("-") : printable(var.folder),
            QStringLiteral("%1x%2").arg(QString::number(facts.cols), QString::number(facts.rows)),
            QString::number(facts.size),
            problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; "))};
}

} // namespace

InspectReport InspectTiFile(const QByteArray &bytes, const QString &name)
{
    InspectReport report;
    report.lines << name;
    // The file's own size, beside the variable's that the Size line gives.
    if (bytes.isEmpty()) {
        report.lines << QStringLiteral("File : empty") << checkLine({QStringLiteral("empty")});
        report.shortRows << QStringList{QStringLiteral("empty")};
        return report;
    }
    const QString fileLine = QStringLiteral("File : %1 bytes").arg(QString::number(bytes.size()));
    const TiFile file = ParseTiFile(CoreBytes(bytes), CoreText(name));
    const QStringList fileProblems = QtTexts(file.problems);

    // Neither a TI file nor, named otherwise, a picture: what it is, and
    // no rows or columns read from places that hold something else.
    if (!file.model) {
        report.sound = describeOther(bytes, fileProblems, fileLine, report);
        return report;
    }
    // The name tells apart models that share a signature (the Voyage 200's
    // files carry the TI-92 Plus's).
    const TiModel model = TiModelRowOf(*file.model).layout() == TiLayout::M68k ? *TiModelOfFile(CoreBytes(bytes), CoreText(name))
                                                                               : *file.model;
    report.lines << QStringLiteral("Model : ") + modelName(model) << fileLine;
    // A name with its folder, as the calculator lists it; the others have none.
    const auto fullName = [](const TiVariable &var) {
        return var.layout != TiLayout::M68k ? printable(var.name) : printable(var.folder) + u'\\' + printable(var.name);
    };
    const bool picture = IsTiPictureName(CoreText(name));
    if (!file.group && !picture && !file.variables.empty() && !IsTiPictureVariable(file.variables.front())) {
        const TiVariable &var = file.variables.front();
        const QString type = QtText(TiTypeName(var.type, var.layout));
        const QString kind = QStringLiteral("%1 variable %2, %3").arg(modelName(*file.model), fullName(var), type);
        report.lines << QStringLiteral("Kind : ") + kind
                     << checkLine(fileProblems + QStringList{QStringLiteral("not a picture variable (%1)").arg(type)});
        report.shortRows << QStringList{kind};
        return report;
    }

    bool sound = file.problems.empty();
    for (const TiVariable &var : file.variables) {
        const std::string varName = TiPrintableName(var.name);
        const std::string folder = TiPrintableName(var.folder);
        // A group's entries an empty line apart, as the viewer's info of each.
        if (file.group)
            report.lines << QString();
        if (file.group && !IsTiPictureVariable(var)) {
            report.lines << QStringLiteral("Skipped : %1 (%2)").arg(fullName(var), QtText(TiTypeName(var.type, var.layout)));
            continue;
        }
        const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
        // The Size line counts a 68k picture's checksum with its data, as
        // the viewer does; a Z80 variable's is its data's length.
        report.lines << QtText(Ti92InfoText(varName, folder, facts.rows, facts.cols, facts.size))
                            .split(QStringLiteral("\r\n"));
        // A single file's header belongs to its picture; a group's is reported apart.
        const QStringList problems = file.group ? QtTexts(facts.problems) : fileProblems + QtTexts(facts.problems);
        report.lines << checkLine(problems);
        report.shortRows << shortRow(*file.model, var, facts, problems);
        sound = sound && facts.problems.empty();
    }
    if (file.group && !file.problems.empty()) {
        report.lines << QString() << checkLine(fileProblems);
        report.shortRows << QStringList{QStringLiteral("group: ") + fileProblems.join(QStringLiteral("; "))};
    }
    report.sound = sound;
    return report;
}

QString ColoursOf(const Rgba8View &pixels)
{
    // Past this many, a count says nothing more to a person.
    constexpr qsizetype MostCounted = 256;
    QSet<quint32> colours;
    bool grey = true;
    bool transparent = false;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t *p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 4) {
            if (p[3] < 255) {
                transparent = true;
                // A pixel that shows nothing has no colour.
                if (p[3] == 0)
                    continue;
            }
            grey = grey && p[0] == p[1] && p[1] == p[2];
            if (colours.size() <= MostCounted)
                colours.insert(quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]);
        }
    }
    const qsizetype count = colours.size();
    const QString tones = grey ? QStringLiteral("greys") : QStringLiteral("colours");
    QString text;
    if (count == 0)
        return QStringLiteral("transparent");
    if (count == 2 && colours.contains(0) && colours.contains(0xFFFFFF))
        text = QStringLiteral("black and white");
    else if (count == 1)
        text = QStringLiteral("one colour");
    else if (count > MostCounted)
        text = QStringLiteral("more than %1 %2").arg(QString::number(MostCounted), tones);
    else
        text = QStringLiteral("%1 %2").arg(QString::number(count), tones);
    return transparent ? text + QStringLiteral(", with transparency") : text;
}
