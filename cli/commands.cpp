#include "cli/commands.h"

#include "cli/convert.h"
#include "cli/request.h"
#include "cli/texts.h"
#include "common/text.h"

#include <algorithm>

// To add a command: a row below, in the place --help should list it, with
// the files it takes for the shells' completion; its run function in a
// file of its own (cli/<name>command.cpp), declared in commands.h; its
// checks in request.cpp. The options it takes name it in the option table
// (optiontable.cpp).

namespace {

// The kinds written, a line per model: "        92i, 92g    TI-92".
std::string kindsByModel()
{
    std::vector<std::pair<std::string, std::vector<std::string>>> lines;   // model, suffixes
    for (const OutputKind &kind : OutputKinds()) {
        const std::string model = kind.ti ? std::string(TiModelRowOf(kind.ti->model).name) : "image files";
        auto line = std::find_if(lines.begin(), lines.end(), [&](const auto &l) { return l.first == model; });
        if (line == lines.end())
            line = lines.insert(lines.end(), {model, {}});
        line->second.push_back(SuffixOf(kind));
    }
    std::string text;
    for (const auto &[model, suffixes] : lines)
        text += "        " + LeftJustified(Joined(suffixes, ", "), 16) + model + "\n";
    return text;
}

std::vector<ConverterCommand> table()
{
    std::vector<std::string> tiSuffixes;
    std::string groupSuffix;
    for (const TiKind &kind : TiKinds) {
        if (kind.role != TiRole::Group)
            tiSuffixes.emplace_back(kind.id);
        else if (groupSuffix.empty())
            groupSuffix = kind.id;
    }
    return {
        {"info",
         "  corvane-convert info FILE...\n"
         "      Describes every picture in TI picture or group files and checks it.\n",
         CheckInfo, RunInfo, ConverterCommand::Operands::TiFiles},
        {"convert",
         Filled("  corvane-convert convert INPUT OUTPUT\n"
                "  corvane-convert convert [--to FORMAT] --output FILE INPUT...\n"
                "  corvane-convert convert [--to FORMAT] --output-dir DIR INPUT...\n"
                "      Converts pictures; the output's extension or --to gives its kind:\n"
                "%1"
                "      A group kind (%3 ...) puts every input's pictures into one file.\n"
                "      Inputs are TI picture and group files (%2,\n"
                "      %3 ...) and images Qt reads. \"-\" reads standard input, and\n"
                "      --output - writes one picture to standard output.\n",
                {kindsByModel(), Joined(tiSuffixes, ", "), groupSuffix}),
         CheckConvert, RunConvert, ConverterCommand::Operands::Pictures},
        {"send",
         "  corvane-convert send [--cable CABLE] [--replace] FILE...\n"
         "      Sends TI picture and group files of the connected calculator's model, and\n"
         "      images converted for it, to the calculator; a name it holds already is\n"
         "      written over only with --replace.\n",
         CheckSend, RunSend, ConverterCommand::Operands::Pictures},
        {"receive",
         "  corvane-convert receive [--cable CABLE] [--output-dir DIR] [NAME...]\n"
         "      Lists the calculator's pictures, or copies the named ones into files of\n"
         "      its own kind.\n",
         CheckReceive, RunReceive, ConverterCommand::Operands::None},
        {"screenshot",
         "  corvane-convert screenshot [--cable CABLE] OUT\n"
         "      Writes the calculator's screen as OUT: png or bmp as it is shown, or a\n"
         "      TI picture of the calculator's model.\n",
         CheckScreenshot, RunScreenshot, ConverterCommand::Operands::AnyFile},
        {"probe",
         "  corvane-convert probe [--cable CABLE]\n"
         "      Lists the link cables plugged in and the calculator on each.\n",
         CheckProbe, RunProbe, ConverterCommand::Operands::None},
        {"thumbnail",
         "  corvane-convert thumbnail [--size SIZE] INPUT OUTPUT\n"
         "      Writes the first picture of INPUT as a PNG thumbnail OUTPUT, enlarged\n"
         "      by the largest whole number within SIZE pixels, as file managers ask.\n",
         CheckThumbnail, RunThumbnail, ConverterCommand::Operands::TiFiles},
        {"formats",
         "  corvane-convert formats\n"
         "      Lists every kind of file: model, screen, colours, read and write.\n",
         CheckFormats, RunFormats, ConverterCommand::Operands::None},
    };
}

} // namespace

const std::vector<ConverterCommand> &ConverterCommands()
{
    static const std::vector<ConverterCommand> commands = table();
    return commands;
}
