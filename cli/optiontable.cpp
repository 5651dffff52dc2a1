#include "cli/optiontable.h"

#include "canvas/qtbridge.h"
#include "cli/commands.h"
#include "cli/convert.h"
#include "cli/thumbnail.h"
#include "codec/ti92format.h"
#include "link/calclink.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

// To add an option: a row in one of the lists below, in the place --help
// should list it, naming the commands that take it (none for an option of
// every command) and what its value may be; a field for it in Request, and
// its reading and checks in the command's check in request.cpp. A command
// not named in the row refuses it without more code, and the shells'
// completion (made from this table when the program is built) offers it
// to the commands named.

namespace {

const QString Convert = QStringLiteral("convert");
const QString Send = QStringLiteral("send");
const QString Receive = QStringLiteral("receive");
const QString Screenshot = QStringLiteral("screenshot");
const QString Probe = QStringLiteral("probe");
const QString Info = QStringLiteral("info");
const QString Thumbnail = QStringLiteral("thumbnail");

// "a, b or c"
QString oneOf(QStringList words)
{
    const QString last = words.takeLast();
    return words.isEmpty() ? last : QStringLiteral("%1 or %2").arg(words.join(QStringLiteral(", ")), last);
}

// The words of "a, b or c".
QStringList wordsOf(const QString &list)
{
    return QString(list).replace(QLatin1String(" or "), QLatin1String(", ")).split(QStringLiteral(", "));
}

QString range(const QString &what, double least, double most)
{
    return QStringLiteral("%1 from %2 to %3").arg(what, QString::number(least), QString::number(most));
}

// What the program itself answers, before any command.
QList<ConverterOption> programRows()
{
    return {
        {QStringLiteral("help"), QStringLiteral("h"), {}, QStringLiteral("Shows the commands and options."),
         {}, {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
        {QStringLiteral("help-all"), {}, {},
         QStringLiteral("Shows the commands and options, then every kind of file as formats lists them."),
         {}, {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
        {QStringLiteral("version"), QStringLiteral("v"), {}, QStringLiteral("Shows the version."),
         {}, {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
    };
}

// What an output is and how its TI variable is named.
QList<ConverterOption> outputRows()
{
    const ConvertOptions defaults;
    QStringList kinds;
    for (const OutputKindFacts &kind : OutputKinds())
        kinds << SuffixOf(kind.kind);
    return {
        {QStringLiteral("to"), {}, QStringLiteral("FORMAT"),
         QStringLiteral("Kind of the outputs: %1 (default: the output's extension; in a batch, a TI input's "
                        "own kind, else %2).").arg(OutputKindList(), SuffixOf(PictureKindOf(TiModel::Ti92))),
         {Convert}, {}, {}, {}, oneOf(kinds), kinds},
        {QStringLiteral("output"), QStringLiteral("o"), QStringLiteral("FILE"),
         QStringLiteral("Writes one output FILE (\"-\": standard output): one picture, or with a group kind "
                        "every INPUT's pictures in one group."),
         {Convert}, {}, {}, {}, {}, {}, ConverterOption::Completes::Files},
        {QStringLiteral("output-dir"), QStringLiteral("d"), QStringLiteral("DIR"),
         QStringLiteral("Converts every INPUT into DIR, each named after its input; receive writes the pictures "
                        "there (default: the current folder)."),
         {Convert, Receive}, {}, {}, {}, {}, {}, ConverterOption::Completes::Folders},
        {QStringLiteral("name"), {}, QStringLiteral("VAR"),
         QStringLiteral("TI variable name: 1 to 8 letters, digits or _, a lower-case letter first (default: "
                        "made from the output's name, or a group's own names); for the TI-83 and TI-84 Plus "
                        "one of Pic1 ... Pic0, Image1 ... Image0 for a CE image (default: Pic1, Pic2 ... in "
                        "the order of the inputs, or a picture's own)."),
         {Convert}, {}, {}, {}, {}, {}},
        {QStringLiteral("folder"), {}, QStringLiteral("FOLDER"),
         QStringLiteral("TI folder name, up to 8 characters (default: a TI variable's own folder, else %1).")
             .arg(QLatin1String(TiDefaultFolder)),
         {Convert}, {}, {}, {}, {}, {}},
        {QStringLiteral("comment"), {}, QStringLiteral("TEXT"),
         QStringLiteral("TI file comment, up to 40 characters (default: \"%1\").").arg(defaults.comment),
         {Convert}, defaults.comment, {}, {}, {}, {}},
    };
}

// How a picture becomes one the calculator shows.
QList<ConverterOption> pictureRows()
{
    const TiModelFacts &ti89 = TiModelFactsOf(TiModel::Ti89);
    const QStringList methods{QStringLiteral("dbs"), QStringLiteral("floyd-steinberg"), QStringLiteral("atkinson"),
                              QStringLiteral("ordered"), QStringLiteral("none")};
    const QStringList spaces{QStringLiteral("lightness"), QStringLiteral("linear")};
    const QStringList shapes{QStringLiteral("cover"), QStringLiteral("stretch"), QStringLiteral("none")};
    const QString box = QStringLiteral("a box from 1x1 to %1x%1").arg(QString::number(LargestBox));
    return {
        {QStringLiteral("threshold"), {}, QStringLiteral("N"),
         QStringLiteral("A pixel becomes black when its lightness is below N, 0 to 255 (default: a threshold "
                        "taken from the picture, for one of a few flat tones)."),
         {Convert, Send}, {}, {}, {}, range(QStringLiteral("a number"), 0, 255), {}},
        {QStringLiteral("dither"), {}, {},
         QStringLiteral("Dithers grey and colour pictures, for a TI-84 Plus CE picture onto its palette: "
                        "--dither=dbs (direct binary search, as --dither alone; Floyd-Steinberg onto the palette), "
                        "floyd-steinberg, atkinson, ordered (Bayer 8 x 8) or none (default: dbs for a photograph, "
                        "Floyd-Steinberg onto the palette)."),
         {Convert, Send}, {}, QStringLiteral("dither-method"),
         QStringLiteral("^(%1)$").arg(methods.join(u'|')), oneOf(methods), methods},
        {QStringLiteral("light"), {}, QStringLiteral("SPACE"),
         QStringLiteral("What dithering keeps of an area: lightness, as the eye weighs dots it can tell apart "
                        "(default), or linear, its light, for dots too fine to see (print)."),
         {Convert, Send}, {}, {}, {}, oneOf(spaces), spaces},
        {QStringLiteral("black-only"), {}, {},
         QStringLiteral("Only pure black pixels become black, as the viewer saves."), {Convert, Send}, {}, {}, {}, {}, {}},
        {QStringLiteral("brightness"), {}, QStringLiteral("N"),
         QStringLiteral("Lightens (up to 100) or darkens (down to -100) the picture before its rule."),
         {Convert, Send}, {}, {}, {}, range(QStringLiteral("a number"), -100, 100), {}},
        {QStringLiteral("contrast"), {}, QStringLiteral("N"),
         QStringLiteral("Raises (up to 100) or lowers (down to -100) the contrast before the rule."),
         {Convert, Send}, {}, {}, {}, range(QStringLiteral("a number"), -100, 100), {}},
        {QStringLiteral("gamma"), {}, QStringLiteral("G"),
         QStringLiteral("Gamma before the rule, %1 to %2: above 1 lightens the mid-tones.")
             .arg(QString::number(LeastGamma), QString::number(MostGamma)),
         {Convert, Send}, {}, {}, {}, range(QStringLiteral("a number"), LeastGamma, MostGamma), {}},
        {QStringLiteral("invert"), {}, {},
         QStringLiteral("Swaps light and dark before the rule."), {Convert, Send}, {}, {}, {}, {}, {}},
        {QStringLiteral("fit"), {}, {},
         QStringLiteral("Pictures too large for the target's screen (%1 x %2, the TI-89's %3 x %4) are scaled "
                        "down to fit, keeping their shape, and the converter says so; --fit scales them without "
                        "a word, --fit none refuses them; --fit cover fills the screen, cropping the overflow "
                        "evenly; --fit stretch fills it, losing the shape; --fit WxH scales into another box, "
                        "up to %5 x %5. Pictures of the TI-83 and TI-84 Plus are centred.")
             .arg(QString::number(Ti92::MaxWidth), QString::number(Ti92::MaxHeight),
                  QString::number(ti89.graphScreen.width), QString::number(ti89.graphScreen.height),
                  QString::number(LargestBox)),
         {Convert, Send}, {}, QStringLiteral("fit-box"), QStringLiteral(R"(^(\d+x\d+|%1)$)").arg(shapes.join(u'|')),
         oneOf(QStringList{box} + shapes), shapes},
        {QStringLiteral("frame"), {}, QStringLiteral("N"),
         QStringLiteral("The frame of an animated image to convert, from 1 (default: the first; a group kind "
                        "takes every frame, each a picture)."),
         {Convert}, {}, {}, {}, QStringLiteral("a frame number from 1"), {}},
    };
}

QList<ConverterOption> otherRows()
{
    QStringList images;
    for (const OutputKindFacts &kind : OutputKinds()) {
        if (kind.format && Scalable(kind.kind))
            images << SuffixOf(kind.kind);
    }
    const QString imageKinds = images.join(QStringLiteral(" or "));
    const QStringList colours{QStringLiteral("white"), QStringLiteral("black")};
    return {
        {QStringLiteral("cable"), {}, QStringLiteral("CABLE"),
         QStringLiteral("The link cable: %1 (default: the CORVANE_CABLE environment variable, else auto: the "
                        "first SilverLink or DirectLink plugged in; virtual is libticables' cable to an emulator).")
             .arg(QtText(CableChoiceNames())),
         {Send, Receive, Screenshot, Probe}, {}, {}, {}, QtText(CableChoiceNames()), wordsOf(QtText(CableChoiceNames()))},
        {QStringLiteral("replace"), {}, {},
         QStringLiteral("Writes over a variable of the same name that the calculator holds already; without it, "
                        "send sends nothing when one of its names is taken."),
         {Send}, {}, {}, {}, {}, {}},
        {QStringLiteral("background"), {}, QStringLiteral("COLOUR"),
         QStringLiteral("white or black: what is around a picture smaller than the TI-83's or TI-84 Plus's, "
                        "and what its transparent pixels show (default: white; transparent in a CE colour picture)."),
         {Convert}, {}, {}, {}, oneOf(colours), colours},
        {QStringLiteral("scale"), {}, QStringLiteral("N"),
         QStringLiteral("Enlarges each picture written as %1 N times, every pixel an N x N square, N from 1 "
                        "to %2.").arg(imageKinds, QString::number(MaxScale)),
         {Convert}, {}, {}, {}, range(QStringLiteral("a whole number"), 1, MaxScale), {}},
        {QStringLiteral("short"), {}, {},
         QStringLiteral("One line per picture: model, name, folder, size in pixels, bytes and check."),
         {Info}, {}, {}, {}, {}, {}},
        {QStringLiteral("size"), QStringLiteral("s"), QStringLiteral("SIZE"),
         QStringLiteral("The largest side of the thumbnail in pixels, %1 to %2 (default %3).")
             .arg(QString::number(MinThumbnailSize), QString::number(MaxThumbnailSize),
                  QString::number(DefaultThumbnailSize)),
         {Thumbnail}, QString::number(DefaultThumbnailSize), {}, {},
         range(QStringLiteral("a number of pixels"), MinThumbnailSize, MaxThumbnailSize), {}},
        {QStringLiteral("quiet"), QStringLiteral("q"), {},
         QStringLiteral("Says nothing on standard error but errors."), {}, {}, {}, {}, {}, {}},
    };
}

QList<ConverterOption> table()
{
    return programRows() + outputRows() + pictureRows() + otherRows();
}

// Whether a word after a switch of an optional value was meant as its
// value: a word of letters, digits and dashes that is neither a command
// nor a file there (an input has its extension, or is there). "--fit
// contain" is then refused as a value rather than taken for an input.
bool meantAsValue(const QString &word)
{
    static const QRegularExpression plainWord(QStringLiteral(R"(^[A-Za-z0-9][\w-]*$)"));
    if (!plainWord.match(word).hasMatch() || QFileInfo::exists(word))
        return false;
    const QList<ConverterCommand> &commands = ConverterCommands();
    return std::none_of(commands.cbegin(), commands.cend(), [&](const ConverterCommand &c) { return c.name == word; });
}

} // namespace

const QList<ConverterOption> &ConverterOptions()
{
    static const QList<ConverterOption> options = table();
    return options;
}

const ConverterOption &ConverterOptionNamed(const QString &name)
{
    const QList<ConverterOption> &options = ConverterOptions();
    const auto found = std::find_if(options.cbegin(), options.cend(), [&](const ConverterOption &o) { return o.name == name; });
    Q_ASSERT(found != options.cend());
    return found != options.cend() ? *found : options.constFirst();
}

QString RefusedValue(const QString &option, const QString &given)
{
    return QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, ConverterOptionNamed(option).takes, given);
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
                       && (value.match(arguments.at(i + 1)).hasMatch() || meantAsValue(arguments.at(i + 1)))) {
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
