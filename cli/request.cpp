#include "cli/request.h"

#include "canvas/qtbridge.h"
#include "cli/commands.h"
#include "cli/optiontable.h"
#include "cli/report.h"
#include "cli/thumbnail.h"
#include "codec/ti92format.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace {

// "a, b or c"
QString listed(QStringList items, const QString &conjunction)
{
    const QString last = items.takeLast();
    return items.isEmpty() ? last : QStringLiteral("%1 %2 %3").arg(items.join(QStringLiteral(", ")), conjunction, last);
}

QString commandNames()
{
    QStringList names;
    for (const ConverterCommand &command : ConverterCommands())
        names << command.name;
    return listed(names, QStringLiteral("or"));
}

QString description()
{
    QString usage;
    for (const ConverterCommand &command : ConverterCommands())
        usage += command.usage;
    return QStringLiteral(
        "Converts the pictures of TI graphing calculators (the TI-92 and TI-89, the\n"
        "TI-83, TI-84 Plus and TI-84 Plus CE) to and from common image formats,\n"
        "and checks TI picture files.\n"
        "\n"
        "%1"
        "\n"
        "Exit status: 0 when everything worked, 1 when a file failed or is damaged,\n"
        "2 for wrong usage.").arg(usage);
}

CommandLine wrong(const QString &reason)
{
    return {CommandLine::Outcome::WrongUsage, reason, {}};
}

CommandLine print(const QString &text)
{
    return {CommandLine::Outcome::Print, text, {}};
}

// Why an option given is not one of the command's.
std::optional<QString> foreignOption(const QCommandLineParser &parser, const QString &command)
{
    for (const ConverterOption &option : ConverterOptions()) {
        if (IsGiven(parser, option) && !option.commands.isEmpty() && !option.commands.contains(command))
            return QStringLiteral("--%1 is an option of %2").arg(option.name, listed(option.commands, QStringLiteral("and")));
    }
    return std::nullopt;
}

std::optional<QString> checkLength(const QString &option, const QString &value, int minimum, int maximum)
{
    if (value.size() < minimum || value.size() > maximum) {
        return QStringLiteral("--%1 takes %2 to %3 characters; \"%4\" has %5")
            .arg(option, QString::number(minimum), QString::number(maximum), value, QString::number(value.size()));
    }
    if (const CodecStatus held = CheckTiText(CoreText(value)); !held.ok())
        return QStringLiteral("--%1: %2").arg(option, QtErrorText(held));
    return std::nullopt;
}

// The methods in the order of --dither's words in the option table.
constexpr DitherMethod DitherMethodsInOrder[] = {DitherMethod::BinarySearch, DitherMethod::FloydSteinberg,
                                                 DitherMethod::Atkinson, DitherMethod::Ordered, DitherMethod::None};

bool ditherGiven(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("dither")) || parser.isSet(QStringLiteral("dither-method"));
}

// --brightness and --contrast: a whole number from -100 to 100.
std::optional<QString> readStep(const QCommandLineParser &parser, const QString &option, int &value)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool number = false;
    value = parser.value(option).toInt(&number);
    if (!number || value < -100 || value > 100)
        return RefusedValue(option, parser.value(option));
    return std::nullopt;
}

// --fit and its box or shape; without it, a picture too large is fitted
// all the same, and said so.
std::optional<QString> readShape(const QCommandLineParser &parser, ConvertOptions &options)
{
    if (parser.isSet(QStringLiteral("fit-box"))) {
        const QString box = parser.value(QStringLiteral("fit-box"));
        options.fit = ConvertOptions::Fit::Screen;
        if (box == u"none") {
            options.fit = ConvertOptions::Fit::None;
            return std::nullopt;
        }
        if (box == u"cover") {
            options.picture.shape = PictureShape::Cover;
            return std::nullopt;
        }
        if (box == u"stretch") {
            options.picture.shape = PictureShape::Stretch;
            return std::nullopt;
        }
        const QStringList sides = box.split(u'x');
        const int width = sides.value(0).toInt();
        const int height = sides.value(1).toInt();
        if (sides.size() != 2 || width < 1 || height < 1 || width > LargestBox || height > LargestBox)
            return RefusedValue(QStringLiteral("fit"), box);
        options.fit = ConvertOptions::Fit::Box;
        options.box = QSize(width, height);
    } else if (parser.isSet(QStringLiteral("fit"))) {
        options.fit = ConvertOptions::Fit::Screen;
    }
    if (parser.isSet(QStringLiteral("background"))) {
        const QString background = parser.value(QStringLiteral("background"));
        if (background != u"white" && background != u"black")
            return RefusedValue(QStringLiteral("background"), background);
        options.picture.blackBackground = background == u"black";
    }
    return std::nullopt;
}

// The one black-and-white rule, and the tone before it.
std::optional<QString> readPictureRules(const QCommandLineParser &parser, ConvertOptions &options)
{
    if (const std::optional<QString> shape = readShape(parser, options))
        return shape;
    PictureOptions &rules = options.picture;
    const bool threshold = parser.isSet(QStringLiteral("threshold"));
    const bool dither = ditherGiven(parser);
    const bool blackOnly = parser.isSet(QStringLiteral("black-only"));
    if (int(threshold) + int(dither) + int(blackOnly) > 1)
        return QStringLiteral("choose one of --threshold, --dither and --black-only");
    if (threshold) {
        bool number = false;
        rules.rule = PictureRule::Threshold;
        rules.threshold = parser.value(QStringLiteral("threshold")).toInt(&number);
        if (!number || rules.threshold < 0 || rules.threshold > 255)
            return RefusedValue(QStringLiteral("threshold"), parser.value(QStringLiteral("threshold")));
    } else if (dither) {
        rules.rule = PictureRule::Dither;
        rules.method = DefaultDitherMethod;
        if (parser.isSet(QStringLiteral("dither-method"))) {
            const QString method = parser.value(QStringLiteral("dither-method"));
            const qsizetype found = ConverterOptionNamed(QStringLiteral("dither")).choices.indexOf(method);
            if (found < 0 || found >= qsizetype(std::size(DitherMethodsInOrder)))
                return RefusedValue(QStringLiteral("dither"), method);
            rules.method = DitherMethodsInOrder[found];
        }
    } else if (blackOnly) {
        rules.rule = PictureRule::BlackOnly;
    }
    if (const std::optional<QString> wrong = readStep(parser, QStringLiteral("brightness"), rules.tone.brightness))
        return wrong;
    if (const std::optional<QString> wrong = readStep(parser, QStringLiteral("contrast"), rules.tone.contrast))
        return wrong;
    if (parser.isSet(QStringLiteral("gamma"))) {
        bool number = false;
        rules.tone.gamma = parser.value(QStringLiteral("gamma")).toDouble(&number);
        if (!number || !(rules.tone.gamma >= LeastGamma && rules.tone.gamma <= MostGamma))
            return RefusedValue(QStringLiteral("gamma"), parser.value(QStringLiteral("gamma")));
    }
    rules.tone.invert = parser.isSet(QStringLiteral("invert"));
    if (parser.isSet(QStringLiteral("light"))) {
        const QString light = parser.value(QStringLiteral("light"));
        if (light != u"lightness" && light != u"linear")
            return RefusedValue(QStringLiteral("light"), light);
        rules.space = light == u"linear" ? DitherSpace::Linear : DitherSpace::Lightness;
    }
    return std::nullopt;
}

// --name, --folder and --comment, as much as a TI file holds; the first
// that does not fit is named.
std::optional<QString> readNames(const QCommandLineParser &parser, Request &request)
{
    ConvertOptions &options = request.options;
    options.comment = parser.value(QStringLiteral("comment"));
    std::optional<QString> lengthError;
    if (parser.isSet(QStringLiteral("name"))) {
        request.name = parser.value(QStringLiteral("name"));
        lengthError = checkLength(QStringLiteral("name"), *request.name, 1, Ti92::VarNameSize);
    }
    if (parser.isSet(QStringLiteral("folder"))) {
        options.folder = parser.value(QStringLiteral("folder"));
        if (!lengthError)
            lengthError = checkLength(QStringLiteral("folder"), *options.folder, 0, Ti92::FolderSize);
    }
    if (!lengthError)
        lengthError = checkLength(QStringLiteral("comment"), options.comment, 0, Ti92::CommentSize);
    return lengthError;
}

// A number within its bounds, written as digits alone.
std::optional<int> wholeNumber(const QString &text, int minimum, int maximum)
{
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value < minimum || value > maximum || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

// --scale, once the outputs' kind is known.
std::optional<QString> readScale(const QCommandLineParser &parser, Request &request)
{
    if (!parser.isSet(QStringLiteral("scale")))
        return std::nullopt;
    const std::optional<int> scale = wholeNumber(parser.value(QStringLiteral("scale")), 1, MaxScale);
    if (!scale)
        return RefusedValue(QStringLiteral("scale"), parser.value(QStringLiteral("scale")));
    if (!request.kind || !Scalable(*request.kind))
        return QStringLiteral("--scale enlarges PNG and BMP outputs; the kind written here is %1")
            .arg(request.kind ? SuffixOf(*request.kind) : QStringLiteral("each input's own"));
    request.scale = *scale;
    return std::nullopt;
}

bool isGroup(std::optional<OutputKind> kind)
{
    return kind && FactsOf(*kind).group;
}

// Several inputs under one --name would each be the same variable.
std::optional<QString> oneNameForMany(const Request &request, std::optional<OutputKind> kind)
{
    if (request.name && request.files.size() > 1 && !isGroup(kind))
        return QStringLiteral("--name goes with one INPUT: each file would be the same variable");
    return std::nullopt;
}

// What the kind asks of the options: a name a calculator takes, or a token
// for the Z80 models' pictures; colours take no black-and-white rule (a
// colour picture may be dithered).
std::optional<QString> unfitFor(const QCommandLineParser &parser, const Request &request, std::optional<OutputKind> kind)
{
    if (const std::optional<QString> many = oneNameForMany(request, kind))
        return many;
    const TiPictureKind tokens = kind ? FactsOf(*kind).picture : TiPictureKind::None;
    if (request.name) {
        const Result<TiToken> token = ParseTiTokenName(CoreText(*request.name), tokens);
        const CodecStatus name = CheckTiName(CoreText(*request.name));
        // In a batch without --to, each picture's kind decides.
        const bool fits = !kind ? token.ok() || name.ok() : tokens != TiPictureKind::None ? token.ok() : name.ok();
        if (!fits)
            return QStringLiteral("--name: %1").arg(QtErrorText(tokens != TiPictureKind::None ? token.status : name));
    }
    if (kind && InColour(*kind) && (parser.isSet(QStringLiteral("threshold")) || parser.isSet(QStringLiteral("black-only"))
                                     || (tokens == TiPictureKind::Image && ditherGiven(parser)))) {
        return QStringLiteral("a %1 keeps its colours: %2").arg(QLatin1String(TiPictureKindFactsOf(tokens).name),
            tokens == TiPictureKind::Colour ? QStringLiteral("--dither maps them onto the palette, no other rule applies")
                                            : QStringLiteral("no black-and-white rule applies"));
    }
    return std::nullopt;
}

// convert --output-dir DIR INPUT...
std::optional<QString> checkFolder(const QCommandLineParser &parser, Request &request)
{
    if (parser.isSet(QStringLiteral("output")))
        return QStringLiteral("choose one of --output and --output-dir");
    if (request.files.isEmpty())
        return QStringLiteral("convert --output-dir needs at least one INPUT");
    if (isGroup(request.kind))
        return QStringLiteral("a group kind goes with --output FILE, which it fills with every INPUT");
    request.target = Request::Target::Folder;
    request.output = parser.value(QStringLiteral("output-dir"));
    return unfitFor(parser, request, request.kind);
}

// convert INPUT OUTPUT, or convert --output FILE INPUT...
std::optional<QString> checkFile(const QCommandLineParser &parser, Request &request)
{
    if (parser.isSet(QStringLiteral("output"))) {
        if (request.files.isEmpty())
            return QStringLiteral("convert --output needs at least one INPUT");
        request.output = parser.value(QStringLiteral("output"));
    } else {
        if (request.files.size() != 2)
            return QStringLiteral("convert takes INPUT and OUTPUT, or --output FILE or --output-dir DIR and INPUT...");
        request.output = request.files.takeLast();
        if (request.kind && request.output != Standard)
            return QStringLiteral("--to goes with --output-dir or --output; otherwise OUTPUT's extension gives the kind");
    }
    if (!request.kind && request.output == Standard)
        return QStringLiteral("standard output needs --to to say the kind");
    if (!request.kind) {
        const QString suffix = QFileInfo(request.output).suffix();
        request.kind = OutputKindOfSuffix(suffix);
        if (!request.kind)
            return QStringLiteral("%1: cannot write \"%2\" files; use %3").arg(DisplayName(request.output), suffix, OutputKindList());
    }
    if (const std::optional<QString> unfit = unfitFor(parser, request, request.kind))
        return unfit;
    if (FactsOf(*request.kind).group) {
        request.target = Request::Target::Group;
        return std::nullopt;
    }
    if (request.files.size() != 1)
        return QStringLiteral("one output file holds one picture; use a group kind or --output-dir");
    return std::nullopt;
}

std::optional<QString> readCable(const QCommandLineParser &parser, Request &request)
{
    request.cable = DefaultCableChoice();
    if (parser.isSet(QStringLiteral("cable"))) {
        const std::optional<CableChoice> cable = CableChoiceOf(CoreText(parser.value(QStringLiteral("cable"))));
        if (!cable)
            return RefusedValue(QStringLiteral("cable"), parser.value(QStringLiteral("cable")));
        request.cable = *cable;
    }
    return std::nullopt;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    AddConverterOptions(parser);
    parser.addPositionalArgument(QStringLiteral("command"), commandNames() + u'.');
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files to check or convert."),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(WithOptionalValues(arguments)))
        return wrong(parser.errorText());
    if (parser.isSet(QStringLiteral("help-all")))
        return print(QStringLiteral("%1\nKinds of file:\n%2").arg(parser.helpText(), FormatsTable()));
    if (parser.isSet(QStringLiteral("help")))
        return print(parser.helpText());
    if (parser.isSet(QStringLiteral("version")))
        return print(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));

    Request request;
    request.files = parser.positionalArguments();
    if (request.files.isEmpty())
        return wrong(QStringLiteral("no command given; use %1").arg(commandNames()));
    const QString name = request.files.takeFirst();
    for (const ConverterCommand &command : ConverterCommands()) {
        if (command.name == name)
            request.command = &command;
    }
    if (!request.command)
        return wrong(QStringLiteral("unknown command \"%1\"; use %2").arg(name, commandNames()));
    if (const std::optional<QString> foreign = foreignOption(parser, name))
        return wrong(*foreign);
    request.quiet = parser.isSet(QStringLiteral("quiet"));
    if (const std::optional<QString> why = request.command->check(parser, request))
        return wrong(*why);
    return {CommandLine::Outcome::Run, {}, request};
}

std::optional<QString> CheckInfo(const QCommandLineParser &parser, Request &request)
{
    if (request.files.isEmpty())
        return QStringLiteral("info needs at least one FILE");
    request.shortInfo = parser.isSet(QStringLiteral("short"));
    return std::nullopt;
}

std::optional<QString> CheckFormats(const QCommandLineParser &, Request &request)
{
    if (!request.files.isEmpty())
        return QStringLiteral("formats takes no FILE");
    return std::nullopt;
}

std::optional<QString> CheckThumbnail(const QCommandLineParser &parser, Request &request)
{
    if (request.files.size() != 2)
        return QStringLiteral("thumbnail takes INPUT and OUTPUT");
    request.output = request.files.takeLast();
    if (request.files.first() == Standard || request.output == Standard)
        return QStringLiteral("thumbnail reads a file and writes a file");
    const std::optional<int> size = wholeNumber(parser.value(QStringLiteral("size")), MinThumbnailSize, MaxThumbnailSize);
    if (!size)
        return RefusedValue(QStringLiteral("size"), parser.value(QStringLiteral("size")));
    request.thumbnailSize = *size;
    return std::nullopt;
}

std::optional<QString> CheckConvert(const QCommandLineParser &parser, Request &request)
{
    if (std::optional<QString> why = readPictureRules(parser, request.options))
        return why;
    if (std::optional<QString> why = readNames(parser, request))
        return why;
    if (parser.isSet(QStringLiteral("to"))) {
        const QString to = parser.value(QStringLiteral("to"));
        request.kind = OutputKindOfSuffix(to);
        if (!request.kind)
            return RefusedValue(QStringLiteral("to"), to);
    }
    if (parser.isSet(QStringLiteral("frame"))) {
        request.frame = wholeNumber(parser.value(QStringLiteral("frame")), 1, std::numeric_limits<int>::max());
        if (!request.frame)
            return RefusedValue(QStringLiteral("frame"), parser.value(QStringLiteral("frame")));
    }
    if (std::optional<QString> why = parser.isSet(QStringLiteral("output-dir")) ? checkFolder(parser, request)
                                                                                : checkFile(parser, request))
        return why;
    return readScale(parser, request);
}

std::optional<QString> CheckSend(const QCommandLineParser &parser, Request &request)
{
    if (request.files.isEmpty())
        return QStringLiteral("send needs at least one FILE");
    if (std::optional<QString> why = readPictureRules(parser, request.options))
        return why;
    request.replace = parser.isSet(QStringLiteral("replace"));
    return readCable(parser, request);
}

std::optional<QString> CheckReceive(const QCommandLineParser &parser, Request &request)
{
    if (parser.isSet(QStringLiteral("output-dir")) && request.files.isEmpty())
        return QStringLiteral("receive --output-dir needs the NAME of at least one picture");
    request.output = parser.isSet(QStringLiteral("output-dir")) ? parser.value(QStringLiteral("output-dir"))
                                                                : QStringLiteral(".");
    return readCable(parser, request);
}

std::optional<QString> CheckScreenshot(const QCommandLineParser &parser, Request &request)
{
    if (request.files.size() != 1)
        return QStringLiteral("screenshot takes one OUT file");
    request.output = request.files.takeFirst();
    const QString suffix = QFileInfo(request.output).suffix();
    request.kind = OutputKindOfSuffix(suffix);
    if (!request.kind || request.output == Standard || FactsOf(*request.kind).group || *request.kind == OutputKind::Pbm)
        return QStringLiteral("%1: a screenshot is written as png, bmp or a TI picture (92i, 89i, 8xi ...)")
            .arg(DisplayName(request.output));
    return readCable(parser, request);
}

std::optional<QString> CheckProbe(const QCommandLineParser &parser, Request &request)
{
    if (!request.files.isEmpty())
        return QStringLiteral("probe takes no FILE");
    return readCable(parser, request);
}
