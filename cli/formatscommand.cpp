#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/report.h"
#include "codec/ti8xformat.h"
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
    bool read = true;
};

std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// The screen, and the picture's stored size where that differs: a Z80
// picture stores a column the screen does not show, as info's Cols says.
std::string screenText(Size screen, std::optional<Size> stored)
{
    if (!stored || *stored == screen)
        return sizeText(screen);
    return sizeText(screen) + " shown, "
           + (stored->height == screen.height ? std::to_string(stored->width) : sizeText(*stored)) + " stored";
}

std::string coloursOf(const TiKind &kind)
{
    switch (ColoursOf(kind)) {
    case TiColours::Palette:
        return std::to_string(Ti8x::PaletteSize - 1) + " and transparent";
    case TiColours::Rgb565:
        return "65536";
    case TiColours::OwnPalette:
        return "up to 256 of 65536";
    case TiColours::BlackWhite:
        break;
    }
    return "2";
}

// A model as the lists name it, with the calculators that share its files.
std::string modelText(TiModel model)
{
    const TiModelRow &row = TiModelRowOf(model);
    return row.alsoFor.empty() ? std::string(row.name) : std::string(row.name) + ", " + std::string(row.alsoFor);
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<Row> rows()
{
    std::vector<Row> rows;
    for (const TiKind &kind : TiKinds) {
        if (kind.role == TiRole::Group) {
            // A group holds the kinds that go into it: the CE's in a .8xg.
            std::vector<std::string> models{modelText(kind.model)};
            for (const TiKind &member : TiKinds) {
                if (member.group == kind.id && !contains(models, modelText(member.model)))
                    models.push_back(modelText(member.model));
            }
            rows.push_back({std::string(kind.id), Joined(models, ", "), "group", "-"});
            continue;
        }
        // An image is shown enlarged; its own pixels are what it stores.
        const std::string screen = kind.zoom > 1 ? sizeText(StoredSize(kind))
                                                 : screenText(kind.shown, FixedSize(kind) ? std::optional(StoredSize(kind)) : std::nullopt);
        rows.push_back({std::string(kind.id), modelText(kind.model), screen, coloursOf(kind)});
    }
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
