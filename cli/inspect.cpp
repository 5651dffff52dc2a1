#include "inspect.h"

#include "tifile.h"
#include "ti92format.h"
#include "ti92reader.h"

namespace {

QString checkLine(const QStringList &problems)
{
    return QStringLiteral("Check : ") + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; ")));
}

} // namespace

InspectReport InspectTiFile(const QByteArray &bytes, const QString &name)
{
    InspectReport report;
    report.lines << name;
    const TiFile file = ParseTiFile(bytes, name);
    bool sound = file.problems.isEmpty();

    for (const TiVariable &var : file.variables) {
        const QString name = TiPrintableName(var.name);
        const QString folder = TiPrintableName(var.folder);
        if (file.group && var.type != Ti92::PictureType) {
            report.lines << QStringLiteral("Skipped : %1\\%2 (%3)").arg(folder, name, TiTypeName(var.type));
            continue;
        }
        const TiPictureFacts facts = CheckTiPicture(bytes, var);
        // The Size line counts the checksum with the data, as the viewer does.
        report.lines << Ti92InfoText(name, folder, facts.rows, facts.cols, facts.dataSize + 2)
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
