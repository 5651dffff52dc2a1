#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/inspect.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"

#include <algorithm>

// corvane-convert info FILE...

namespace {

// info --short's rows as columns that line up over the whole run, each
// as wide as its widest cell, the sizes and byte counts to the right; a
// row of one cell (what a file is) stands after the name alone. Several
// files name theirs first, as grep does.
QString shortTable(const QList<std::pair<QString, QStringList>> &rows, bool named)
{
    qsizetype nameWidth = 0;
    QList<qsizetype> widths;
    for (const auto &[name, cells] : rows) {
        nameWidth = std::max(nameWidth, name.size() + 1);
        if (cells.size() < 2)
            continue;
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths.at(i), cells.at(i).size());
    }
    // Sizes in pixels and bytes, right-aligned as ls aligns sizes.
    const auto numeric = [](qsizetype column) { return column == 3 || column == 4; };
    QString text;
    for (const auto &[name, cells] : rows) {
        QString line = named ? (name + u':').leftJustified(nameWidth + 1) : QString();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QString &cell = cells.at(i);
            if (cells.size() < 2 || i + 1 == cells.size())
                line += cell;
            else
                line += (numeric(i) ? cell.rightJustified(widths.at(i)) : cell.leftJustified(widths.at(i))) + QStringLiteral("  ");
        }
        text += PrintableText(line) + u'\n';
    }
    return text;
}

} // namespace

int RunInfo(const Request &request)
{
    Reporter reporter;
    Output out;
    bool allSound = true;
    const QStringList paths = QtTexts(request.files);
    // A report appended to one of the files it reports on would damage it.
    OutputGuard guard;
    for (const QString &path : paths)
        ProtectInput(guard, path);
    if (const std::optional<QString> refusal = RefusalOf(guard, Standard)) {
        reporter.fail(DisplayName(paths.first()), *refusal);
        return ConverterFailed;
    }
    QList<std::pair<QString, QStringList>> shortRows;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::optional<QByteArray> bytes = ReadWhole(paths.at(i), reporter);
        if (!bytes)
            continue;
        // Named as given: its suffix tells the models apart; shown printable.
        const QString name = paths.at(i) == Standard ? DisplayName(Standard) : paths.at(i);
        const InspectReport report = InspectTiFile(*bytes, name);
        if (request.shortInfo) {
            for (const QStringList &row : report.shortRows)
                shortRows.append({name, row});
        } else {
            QString text = i > 0 ? QStringLiteral("\n") : QString();
            for (const QString &line : report.lines)
                text += PrintableText(line) + u'\n';
            out.print(text);
        }
        allSound = allSound && report.sound;
    }
    if (request.shortInfo)
        out.print(shortTable(shortRows, paths.size() > 1));
    return Finished(out, allSound && !reporter.failed() ? ConverterDone : ConverterFailed);
}
