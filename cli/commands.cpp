#include "cli/commands.h"

#include "cli/convert.h"
#include "cli/request.h"

// To add a command: a row below, in the place --help should list it; its
// run function in a file of its own (cli/<name>command.cpp), declared in
// commands.h; its checks in request.cpp. The options it takes name it in
// the option table (optiontable.cpp).

namespace {

QList<ConverterCommand> table()
{
    QStringList tiSuffixes;
    for (const TiModelFacts &model : TiFamilyModels()) {
        tiSuffixes << QLatin1String(model.pictureSuffix);
        if (model.imageSuffix)
            tiSuffixes << QLatin1String(model.imageSuffix);
    }
    const QString groupSuffix = QLatin1String(TiModelFactsOf(TiModel::Ti92).groupSuffix);
    return {
        {QStringLiteral("info"),
         QStringLiteral("  corvane-convert info FILE...\n"
                        "      Describes every picture in TI picture or group files and checks it.\n"),
         CheckInfo, RunInfo},
        {QStringLiteral("convert"),
         QStringLiteral("  corvane-convert convert INPUT OUTPUT\n"
                        "  corvane-convert convert [--to FORMAT] --output FILE INPUT...\n"
                        "  corvane-convert convert [--to FORMAT] --output-dir DIR INPUT...\n"
                        "      Converts pictures; the output's extension or --to gives its kind:\n"
                        "      %1.\n"
                        "      A group kind (%3 ...) puts every input's pictures into one file.\n"
                        "      Inputs are TI picture and group files (%2,\n"
                        "      %3 ...) and images Qt reads. \"-\" reads standard input, and\n"
                        "      --output - writes one picture to standard output.\n")
             .arg(OutputKindList(), tiSuffixes.join(QStringLiteral(", ")), groupSuffix),
         CheckConvert, RunConvert},
    };
}

} // namespace

const QList<ConverterCommand> &ConverterCommands()
{
    static const QList<ConverterCommand> commands = table();
    return commands;
}
