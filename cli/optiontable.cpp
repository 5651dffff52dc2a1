#include "cli/optiontable.h"

#include "cli/convert.h"
#include "codec/ti92format.h"

#include <QCommandLineParser>
#include <QRegularExpression>

// To add an option: a row below, in the place --help should list it,
// naming the commands that take it (none for an option of every command);
// a field for it in Request, and its reading and checks in the command's
// check in request.cpp. A command not named in the row refuses it without
// more code.

namespace {

const QString Convert = QStringLiteral("convert");

QList<ConverterOption> table()
{
    const ConvertOptions defaults;
    const TiModelFacts &ti89 = TiModelFactsOf(TiModel::Ti89);
    return {
        {QStringLiteral("to"), {}, QStringLiteral("FORMAT"),
         QStringLiteral("Kind of the outputs: %1 (default: the output's extension; in a batch, a TI input's "
                        "own kind, else %2).").arg(OutputKindList(), SuffixOf(PictureKindOf(TiModel::Ti92))),
         {Convert}, {}, {}, {}},
        {QStringLiteral("output"), {}, QStringLiteral("FILE"),
         QStringLiteral("Writes one output FILE (\"-\": standard output): one picture, or with a group kind "
                        "every INPUT's pictures in one group."),
         {Convert}, {}, {}, {}},
        {QStringLiteral("output-dir"), QStringLiteral("o"), QStringLiteral("DIR"),
         QStringLiteral("Converts every INPUT into DIR, each named after its input."), {Convert}, {}, {}, {}},
        {QStringLiteral("name"), {}, QStringLiteral("VAR"),
         QStringLiteral("TI variable name: 1 to 8 letters, digits or _, a lower-case letter first (default: "
                        "made from the output's name, or a group's own names); for the TI-83 and TI-84 Plus "
                        "one of Pic1 ... Pic0, Image1 ... Image0 for a CE image (default: Pic1, Image1)."),
         {Convert}, {}, {}, {}},
        {QStringLiteral("folder"), {}, QStringLiteral("FOLDER"),
         QStringLiteral("TI folder name, up to 8 characters (default: a TI variable's own folder, else %1).")
             .arg(QLatin1String(TiDefaultFolder)),
         {Convert}, {}, {}, {}},
        {QStringLiteral("comment"), {}, QStringLiteral("TEXT"),
         QStringLiteral("TI file comment, up to 40 characters (default: \"%1\").").arg(defaults.comment),
         {Convert}, defaults.comment, {}, {}},
        {QStringLiteral("threshold"), {}, QStringLiteral("N"),
         QStringLiteral("A pixel becomes black when its luminance is below N, 0 to 255 (default 128)."),
         {Convert}, {}, {}, {}},
        {QStringLiteral("dither"), {}, {},
         QStringLiteral("Dithers grey and colour pictures (Floyd-Steinberg); for a TI-84 Plus CE picture, onto "
                        "its palette."),
         {Convert}, {}, {}, {}},
        {QStringLiteral("black-only"), {}, {},
         QStringLiteral("Only pure black pixels become black, as the viewer saves."), {Convert}, {}, {}, {}},
        {QStringLiteral("fit"), {}, {},
         QStringLiteral("Scales pictures too large for the target's screen (%1 x %2, the TI-89's %3 x %4) down "
                        "to fit, keeping their shape; --fit WxH scales into another box, up to %5 x %5.")
             .arg(QString::number(Ti92::MaxWidth), QString::number(Ti92::MaxHeight),
                  QString::number(ti89.graphScreen.width()), QString::number(ti89.graphScreen.height()),
                  QString::number(LargestBox)),
         {Convert}, {}, QStringLiteral("fit-box"), QStringLiteral(R"(^\d+x\d+$)")},
    };
}

} // namespace

const QList<ConverterOption> &ConverterOptions()
{
    static const QList<ConverterOption> options = table();
    return options;
}

void AddConverterOptions(QCommandLineParser &parser)
{
    for (const ConverterOption &option : ConverterOptions()) {
        QStringList names{option.name};
        if (!option.shortName.isEmpty())
            names.prepend(option.shortName);
        parser.addOption(QCommandLineOption(names, option.help, option.valueName, option.defaultValue));
        if (!option.valueOption.isEmpty()) {
            QCommandLineOption value(option.valueOption, QString(), QStringLiteral("VALUE"));
            value.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(value);
        }
    }
}

QStringList WithOptionalValues(QStringList arguments)
{
    for (const ConverterOption &option : ConverterOptions()) {
        if (option.valueOption.isEmpty())
            continue;
        const QString bare = QStringLiteral("--") + option.name;
        const QString joined = bare + u'=';
        const QRegularExpression value(option.valuePattern);
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (arguments.at(i) == u"--")
                break;
            if (arguments.at(i).startsWith(joined)) {
                arguments[i] = QStringLiteral("--%1=%2").arg(option.valueOption, arguments.at(i).mid(joined.size()));
            } else if (arguments.at(i) == bare && i + 1 < arguments.size() && !option.valuePattern.isEmpty()
                       && value.match(arguments.at(i + 1)).hasMatch()) {
                arguments[i] = QStringLiteral("--") + option.valueOption;
                ++i;
            }
        }
    }
    return arguments;
}

bool IsGiven(const QCommandLineParser &parser, const ConverterOption &option)
{
    return parser.isSet(option.name) || (!option.valueOption.isEmpty() && parser.isSet(option.valueOption));
}
