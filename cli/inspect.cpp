#include "cli/inspect.h"

#include "canvas/qtbridge.h"
#include "cli/imagework.h"
#include "codec/tifile.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"


namespace {

QString checkLine(const QStringList &problems)
{
    return QStringLiteral("Check : ") + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; ")));
}

QString printable(const std::string &name)
{
    return QtText(TiPrintableName(name));
}

// What a file that is no TI file holds, as far as its first bytes say.
QString kindOfOther(const QByteArray &bytes)
{
    const ImageWork *work = Imaging();
    if (!work)
        return QtErrorText(ImagingMissing());
    const QString kind = work->describe(bytes);
    return kind.isEmpty() ? QStringLiteral("not a picture file") : kind;
}

QString shortLine(TiModel model, const TiVariable &var, const TiPictureFacts &facts, const QStringList &problems)
{
    return QStringLiteral("%1  %2  %3  %4  %5  %6")
        .arg(QString::fromLatin1(TiModelFactsOf(model).name).leftJustified(23), printable(var.name).leftJustified(8),
             (var.layout == TiLayout::Z80 ? QStringLiteral("-") : printable(var.folder)).leftJustified(8),
             QStringLiteral("%1x%2").arg(QString::number(facts.cols), QString::number(facts.rows)).rightJustified(7),
             QString::number(facts.size).rightJustified(5),
             problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; ")));
}

} // namespace

InspectReport InspectTiFile(const QByteArray &bytes, const QString &name)
{
    InspectReport report;
    report.lines << name;
    // The file's own size, beside the variable's that the Size line gives.
    if (bytes.isEmpty()) {
        report.lines << QStringLiteral("File : empty") << checkLine({QStringLiteral("empty")});
        report.shortLines << QStringLiteral("empty");
        return report;
    }
    const QString fileLine = QStringLiteral("File : %1 bytes").arg(QString::number(bytes.size()));
    const TiFile file = ParseTiFile(CoreBytes(bytes), CoreText(name));
    const QStringList fileProblems = QtTexts(file.problems);

    // Neither a TI file nor, named otherwise, a picture: what it is, and
    // no rows or columns read from places that hold something else.
    if (file.model == TiModel::Unknown) {
        const QString kind = kindOfOther(bytes);
        report.lines << fileLine << QStringLiteral("Kind : ") + kind << checkLine(fileProblems.mid(0, 1));
        report.shortLines << kind;
        return report;
    }
    // The name tells apart models that share a signature (the Voyage 200's
    // files carry the TI-92 Plus's).
    const TiModel model = TiModelFactsOf(file.model).layout == TiLayout::M68k ? TiModelOfFile(CoreBytes(bytes), CoreText(name))
                                                                              : file.model;
    report.lines << QStringLiteral("Model : ") + QLatin1String(TiModelFactsOf(model).name) << fileLine;
    // A name with its folder, as the calculator lists it; the Z80 models have none.
    const auto fullName = [](const TiVariable &var) {
        return var.layout == TiLayout::Z80 ? printable(var.name) : printable(var.folder) + u'\\' + printable(var.name);
    };
    const bool picture = IsTiPictureName(CoreText(name));
    if (!file.group && !picture && !file.variables.empty() && !IsTiPictureVariable(file.variables.front())) {
        const TiVariable &var = file.variables.front();
        const QString type = QtText(TiTypeName(var.type, var.layout));
        const QString kind = QStringLiteral("%1 variable %2, %3").arg(QLatin1String(TiModelFactsOf(file.model).name), fullName(var), type);
        report.lines << QStringLiteral("Kind : ") + kind
                     << checkLine(fileProblems + QStringList{QStringLiteral("not a picture variable (%1)").arg(type)});
        report.shortLines << kind;
        return report;
    }

    bool sound = file.problems.empty();
    for (const TiVariable &var : file.variables) {
        const std::string varName = TiPrintableName(var.name);
        const std::string folder = TiPrintableName(var.folder);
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
        report.shortLines << shortLine(file.model, var, facts, problems);
        sound = sound && facts.problems.empty();
    }
    if (file.group && !file.problems.empty()) {
        report.lines << checkLine(fileProblems);
        report.shortLines << QStringLiteral("group: ") + fileProblems.join(QStringLiteral("; "));
    }
    report.sound = sound;
    return report;
}
