#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/report.h"

#include <algorithm>

// corvane-convert formats: every kind of file the converter knows, from
// the family's table and the converter's own.

namespace {

struct Row
{
    QString suffix;
    QString model;
    QString screen;
    QString colours;
    bool read = true;
};

QList<Row> rows()
{
    QList<Row> rows;
    for (const TiKindDescription &kind : DescribeTiKinds())
        rows.append({QtText(kind.id), QtText(kind.models), QtText(kind.screen), QtText(kind.colours)});
    const ImageWork *work = Imaging();
    const QList<QByteArray> readable = work ? work->readableFormats() : QList<QByteArray>();
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.format()) {
            rows.append({SuffixOf(kind), QStringLiteral("image file"), QStringLiteral("any"),
                         kind == PbmKind ? QStringLiteral("2") : QStringLiteral("any"), readable.contains(kind.format())});
        }
    }
    return rows;
}

} // namespace

QString FormatsTable()
{
    const QList<Row> table = rows();
    const QStringList heads{QStringLiteral("KIND"), QStringLiteral("MODEL"), QStringLiteral("SCREEN"),
                            QStringLiteral("COLOURS"), QStringLiteral("READ"), QStringLiteral("WRITE")};
    QList<QStringList> lines{heads};
    for (const Row &row : table) {
        lines.append({row.suffix, row.model, row.screen, row.colours, row.read ? QStringLiteral("yes") : QStringLiteral("no"),
                      OutputKindOfSuffix(row.suffix) ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    QList<qsizetype> widths(heads.size(), 0);
    for (const QStringList &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths.at(i), line.at(i).size());
    }
    QString text;
    for (const QStringList &line : lines) {
        QString out;
        for (qsizetype i = 0; i < line.size(); ++i)
            out += i + 1 < line.size() ? line.at(i).leftJustified(widths.at(i) + 2) : line.at(i);
        text += out + u'\n';
    }
    return text;
}

int RunFormats(const Request &)
{
    Output output;
    output.print(FormatsTable());
    return Finished(output, ConverterDone);
}
