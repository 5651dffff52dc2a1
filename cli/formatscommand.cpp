#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/report.h"
#include "common/text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// corvane-convert formats: every kind of file the converter knows, from
// the family's table and the converter's own.

namespace {

struct Row
{
    std::string suffix;
    std::string model;
    std::string screen;
    std::string colours;
    // Stays true for the calculator rows, which add() appends without it; image file rows set it
    // themselves.
    bool read = true;
};

std::vector<Row> rows()
{
    std::vector<Row> rows;
    for (const TiKindDescription &kind : DescribeTiKinds())
        rows.push_back({kind.id, kind.models, kind.screen, kind.colours});
    // The image files written are read by the core itself (PNG, the plain
    // bitmaps and PBMs; the module the rest of them): --help and formats
    // load no Qt to say so.
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.format())
            rows.push_back({SuffixOf(kind), "image file", "any", kind == PbmKind ? "2" : "any", true});
    }
    return rows;
}

} // namespace

std::string FormatsTable()
{
    const std::vector<Row> table = rows();
    const std::vector<std::string> heads{"KIND", "MODEL", "SCREEN", "COLOURS", "READ", "WRITE"};
    std::vector<std::vector<std::string>> lines{heads};
    for (const Row &row : table) {
        lines.push_back({row.suffix, row.model, row.screen, row.colours, row.read ? "yes" : "no",
                         OutputKindOfSuffix(row.suffix) ? "yes" : "no"});
    }
    std::vector<std::size_t> widths(heads.size(), 0);
    for (const std::vector<std::string> &line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], CharacterCount(line[i]));
    }
    std::string text;
    for (const std::vector<std::string> &line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size())
                text.append(widths[i] + 2 - CharacterCount(line[i]), ' ');
        }
        text += '\n';
    }
    return text;
}

int RunFormats(const Request &)
{
    Output output;
    output.print(FormatsTable());
    return Finished(output, ConverterDone);
}
