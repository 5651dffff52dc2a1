#include "inspect.h"

#include "quietstderr.h"
#include "tifile.h"
#include "ti92format.h"
#include "ti92reader.h"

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
    const bool picture = IsTiPictureName(name);
    if (!file.group && !picture && file.variables.value(0).type != Ti92::PictureType) {
        const TiVariable &var = file.variables.first();
        report.lines << QStringLiteral("Kind : %1 variable %2\\%3, %4")
                            .arg(QLatin1String(TiModelFactsOf(file.model).name), TiPrintableName(var.folder),
                                 TiPrintableName(var.name), TiTypeName(var.type))
                     << checkLine(file.problems + QStringList{QStringLiteral("not a picture variable (%1)")
                                                                   .arg(TiTypeName(var.type))});
        return report;
    }

    bool sound = file.problems.isEmpty();
    for (const TiVariable &var : file.variables) {
        const QString varName = TiPrintableName(var.name);
        const QString folder = TiPrintableName(var.folder);
        if (file.group && var.type != Ti92::PictureType) {
            report.lines << QStringLiteral("Skipped : %1\\%2 (%3)").arg(folder, varName, TiTypeName(var.type));
            continue;
        }
        const TiPictureFacts facts = CheckTiPicture(bytes, var);
        // The Size line counts the checksum with the data, as the viewer does.
        report.lines << Ti92InfoText(varName, folder, facts.rows, facts.cols, facts.dataSize + 2)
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
