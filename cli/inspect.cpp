#include "cli/inspect.h"

#include "cli/quietstderr.h"
#include "codec/tifile.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QString checkLine(const QStringList &problems)
{
    return QStringLiteral("Check : ") + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; ")));
}

// What a file that is no TI file holds, as far as its first bytes say.
QString kindOfOther(const QByteArray &bytes)
{
    const QuietStderr quiet;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return QStringLiteral("not a picture file");
    const QSize size = reader.size();
    const QString kind = QStringLiteral("%1 image").arg(QString::fromLatin1(format.toUpper()));
    return size.isValid() ? QStringLiteral("%1, %2 x %3").arg(kind, QString::number(size.width()),
                                                              QString::number(size.height()))
                          : kind;
}

} // namespace

InspectReport InspectTiFile(const QByteArray &bytes, const QString &name)
{
    InspectReport report;
    report.lines << name;
    const TiFile file = ParseTiFile(bytes, name);

    // Neither a TI file nor, named otherwise, a picture: what it is, and
    // no rows or columns read from places that hold something else.
    if (file.model == TiModel::Unknown) {
        report.lines << QStringLiteral("Kind : ") + kindOfOther(bytes) << checkLine(file.problems.mid(0, 1));
        return report;
    }
    // The Z80 models' files name their model: one signature serves three.
    const bool z80 = TiModelFactsOf(file.model).layout == TiLayout::Z80;
    if (z80)
        report.lines << QStringLiteral("Model : ") + QLatin1String(TiModelFactsOf(file.model).name);
    // A name with its folder, as the calculator lists it; the Z80 models have none.
    const auto fullName = [](const TiVariable &var) {
        return var.layout == TiLayout::Z80 ? TiPrintableName(var.name)
                                           : TiPrintableName(var.folder) + u'\\' + TiPrintableName(var.name);
    };
    const bool picture = IsTiPictureName(name);
    if (!file.group && !picture && !file.variables.isEmpty() && !IsTiPictureVariable(file.variables.first())) {
        const TiVariable &var = file.variables.first();
        const QString type = TiTypeName(var.type, var.layout);
        report.lines << QStringLiteral("Kind : %1 variable %2, %3")
                            .arg(QLatin1String(TiModelFactsOf(file.model).name), fullName(var), type)
                     << checkLine(file.problems + QStringList{QStringLiteral("not a picture variable (%1)").arg(type)});
        return report;
    }

    bool sound = file.problems.isEmpty();
    for (const TiVariable &var : file.variables) {
        const QString varName = TiPrintableName(var.name);
        const QString folder = TiPrintableName(var.folder);
        if (file.group && !IsTiPictureVariable(var)) {
            report.lines << QStringLiteral("Skipped : %1 (%2)").arg(fullName(var), TiTypeName(var.type, var.layout));
            continue;
        }
        const TiPictureFacts facts = CheckTiPicture(bytes, var);
        // The Size line counts a 68k picture's checksum with its data, as
        // the viewer does; a Z80 variable's is its data's length.
        report.lines << Ti92InfoText(varName, folder, facts.rows, facts.cols, facts.size)
                            .split(QStringLiteral("\r\n"));
        // A single file's header belongs to its picture; a group's is reported apart.
        report.lines << checkLine(file.group ? facts.problems : file.problems + facts.problems);
        sound = sound && facts.problems.isEmpty();
    }
    if (file.group && !file.problems.isEmpty())
        report.lines << checkLine(file.problems);
    report.sound = sound;
    return report;
}
