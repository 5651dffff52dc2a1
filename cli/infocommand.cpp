#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/inspect.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "common/text.h"

#include <algorithm>
#include <string>
#include <vector>

// corvane-convert info FILE...

namespace {

// A cell as wide as width characters.
std::string padded(const std::string &text, std::size_t width, bool right)
{
    const std::size_t has = CharacterCount(text);
    const std::string pad(width > has ? width - has : 0, ' ');
    return right ? pad + text : text + pad;
}

using ShortRow = std::pair<std::string, std::vector<std::string>>;

// info --short's rows as columns that line up over the whole run, each
// as wide as its widest cell, the sizes and byte counts to the right; a
// row of one cell (what a file is) stands after the name alone. Several
// files name theirs first, as grep does.
std::string shortTable(const std::vector<ShortRow> &rows, bool named)
{
    std::size_t nameWidth = 0;
    std::vector<std::size_t> widths;
    for (const auto &[name, cells] : rows) {
        nameWidth = std::max(nameWidth, CharacterCount(name) + 1);
        if (cells.size() < 2)
            continue;
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], CharacterCount(cells[i]));
    }
    // Sizes in pixels and bytes, right-aligned as ls aligns sizes.
    const auto numeric = [](std::size_t column) { return column == 3 || column == 4; };
    std::string text;
    for (const auto &[name, cells] : rows) {
        std::string line = named ? padded(name + ':', nameWidth + 1, false) : std::string();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string &cell = cells[i];
            if (cells.size() < 2 || i + 1 == cells.size())
                line += cell;
            else
                line += padded(cell, widths[i], numeric(i)) + "  ";
        }
        text += PrintableText(line) + '\n';
    }
    return text;
}

} // namespace

int RunInfo(const Request &request)
{
    Reporter reporter;
    Output out;
    bool allSound = true;
    const std::vector<std::string> &paths = request.files;
    // A report appended to one of the files it reports on would damage it.
    OutputGuard guard;
    for (const std::string &path : paths)
        ProtectInput(guard, path);
    if (const std::optional<std::string> refusal = RefusalOf(guard, StandardStream)) {
        reporter.fail(DisplayName(paths.front()), *refusal);
        return ConverterFailed;
    }
    std::vector<ShortRow> shortRows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::optional<Bytes> bytes = ReadWhole(paths[i], reporter);
        if (!bytes)
            continue;
        // Named as given: its suffix tells the models apart; shown printable.
        const std::string name = paths[i] == StandardStream ? DisplayName(StandardStream) : paths[i];
        const InspectReport report = InspectTiFile(*bytes, name);
        if (request.shortInfo) {
            for (const std::vector<std::string> &row : report.shortRows)
                shortRows.emplace_back(name, row);
        } else {
            std::string text = i > 0 ? "\n" : "";
            for (const std::string &line : report.lines)
                text += PrintableText(line) + '\n';
            out.print(text);
        }
        allSound = allSound && report.sound;
    }
    if (request.shortInfo)
        out.print(shortTable(shortRows, paths.size() > 1));
    return Finished(out, allSound && !reporter.failed() ? ConverterDone : ConverterFailed);
}
