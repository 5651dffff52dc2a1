#include "cli/request.h"

#include "cli/argumentparser.h"
#include "cli/commands.h"
#include "cli/optiontable.h"
#include "cli/report.h"
#include "cli/texts.h"
#include "cli/thumbnail.h"
#include "codec/ti92format.h"
#include "common/text.h"

#include <algorithm>
#include <limits>

namespace {

std::string commandNames()
{
    std::vector<std::string> names;
    for (const ConverterCommand &command : ConverterCommands())
        names.push_back(command.name);
    return Listed(names, "or");
}

std::string description()
{
    std::string usage;
    for (const ConverterCommand &command : ConverterCommands())
        usage += command.usage;
    return "Converts the pictures of TI graphing calculators (the TI-92 and TI-89, the\n"
           "TI-83, TI-84 Plus and TI-84 Plus CE) to and from common image formats,\n"
           "and checks TI picture files.\n"
           "\n"
           + usage
           + "\n"
             "Exit status: 0 when everything worked, 1 when a file failed or is damaged,\n"
             "2 for wrong usage.";
}

CommandLine wrong(std::string reason)
{
    return {CommandLine::Outcome::WrongUsage, std::move(reason), {}};
}

CommandLine print(std::string text)
{
    return {CommandLine::Outcome::Print, std::move(text), {}};
}

// Why an option given is not one of the command's.
std::optional<std::string> foreignOption(const ArgumentParser &parser, const std::string &command)
{
    for (const ConverterOption &option : ConverterOptions()) {
        if (IsGiven(parser, option) && !option.commands.empty()
            && std::find(option.commands.begin(), option.commands.end(), command) == option.commands.end())
            return "--" + option.name + " is an option of " + Listed(option.commands, "and");
    }
    return std::nullopt;
}

std::optional<std::string> checkLength(const std::string &option, const std::string &value, std::size_t minimum,
                                       std::size_t maximum)
{
    // Counted as the program has always counted characters: one beyond
    // the Basic Multilingual Plane counts twice.
    const std::size_t length = TextWidth(value);
    if (length < minimum || length > maximum) {
        return "--" + option + " takes " + std::to_string(minimum) + " to " + std::to_string(maximum) + " characters; \""
               + value + "\" has " + std::to_string(length);
    }
    if (const CodecStatus held = CheckTiText(value); !held.ok())
        return "--" + option + ": " + CodecErrorText(held);
    return std::nullopt;
}

// The methods in the order of --dither's words in the option table.
constexpr DitherMethod DitherMethodsInOrder[] = {DitherMethod::BinarySearch, DitherMethod::FloydSteinberg,
                                                 DitherMethod::Atkinson, DitherMethod::Ordered, DitherMethod::None};

bool ditherGiven(const ArgumentParser &parser)
{
    return parser.isSet("dither") || parser.isSet("dither-method");
}

// --brightness and --contrast: a whole number from -100 to 100.
std::optional<std::string> readStep(const ArgumentParser &parser, const std::string &option, int &value)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const std::optional<int> number = IntOf(parser.value(option));
    value = number.value_or(0);
    if (!number || value < -100 || value > 100)
        return RefusedValue(option, parser.value(option));
    return std::nullopt;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// --fit and its box or shape; without it, a picture too large is fitted
// all the same, and said so.
std::optional<std::string> readShape(const ArgumentParser &parser, ConvertOptions &options)
{
    if (parser.isSet("fit-box")) {
        const std::string box = parser.value("fit-box");
        options.fit = ConvertOptions::Fit::Screen;
        if (box == "none") {
            options.fit = ConvertOptions::Fit::None;
            return std::nullopt;
        }
        if (box == "cover") {
            options.picture.shape = PictureShape::Cover;
            return std::nullopt;
        }
        if (box == "stretch") {
            options.picture.shape = PictureShape::Stretch;
            return std::nullopt;
        }
        const std::vector<std::string> sides = split(box, 'x');
        const int width = IntOf(sides[0]).value_or(0);
        const int height = sides.size() > 1 ? IntOf(sides[1]).value_or(0) : 0;
        if (sides.size() != 2 || width < 1 || height < 1 || width > LargestBox || height > LargestBox)
            return RefusedValue("fit", box);
        options.fit = ConvertOptions::Fit::Box;
        options.box = Size{width, height};
    } else if (parser.isSet("fit")) {
        options.fit = ConvertOptions::Fit::Screen;
    }
    if (parser.isSet("background")) {
        const std::string background = parser.value("background");
        if (background != "white" && background != "black")
            return RefusedValue("background", background);
        options.picture.blackBackground = background == "black";
    }
    return std::nullopt;
}

// The one black-and-white rule, and the tone before it.
std::optional<std::string> readPictureRules(const ArgumentParser &parser, ConvertOptions &options)
{
    if (std::optional<std::string> shape = readShape(parser, options))
        return shape;
    PictureOptions &rules = options.picture;
    const bool threshold = parser.isSet("threshold");
    const bool dither = ditherGiven(parser);
    const bool blackOnly = parser.isSet("black-only");
    if (int(threshold) + int(dither) + int(blackOnly) > 1)
        return "choose one of --threshold, --dither and --black-only";
    if (threshold) {
        rules.rule = PictureRule::Threshold;
        const std::optional<int> number = IntOf(parser.value("threshold"));
        rules.threshold = number.value_or(0);
        if (!number || rules.threshold < 0 || rules.threshold > 255)
            return RefusedValue("threshold", parser.value("threshold"));
    } else if (dither) {
        rules.rule = PictureRule::Dither;
        rules.method = DefaultDitherMethod;
        if (parser.isSet("dither-method")) {
            const std::string method = parser.value("dither-method");
            const std::vector<std::string> &methods = ConverterOptionNamed("dither").choices;
            const auto found = std::find(methods.begin(), methods.end(), method);
            const std::size_t index = std::size_t(found - methods.begin());
            if (found == methods.end() || index >= std::size(DitherMethodsInOrder))
                return RefusedValue("dither", method);
            rules.method = DitherMethodsInOrder[index];
        }
    } else if (blackOnly) {
        rules.rule = PictureRule::BlackOnly;
    }
    if (std::optional<std::string> wrong = readStep(parser, "brightness", rules.tone.brightness))
        return wrong;
    if (std::optional<std::string> wrong = readStep(parser, "contrast", rules.tone.contrast))
        return wrong;
    if (parser.isSet("gamma")) {
        const std::optional<double> number = DoubleOf(parser.value("gamma"));
        rules.tone.gamma = number.value_or(0);
        if (!number || !(rules.tone.gamma >= LeastGamma && rules.tone.gamma <= MostGamma))
            return RefusedValue("gamma", parser.value("gamma"));
    }
    rules.tone.invert = parser.isSet("invert");
    if (parser.isSet("light")) {
        const std::string light = parser.value("light");
        if (light != "lightness" && light != "linear")
            return RefusedValue("light", light);
        rules.space = light == "linear" ? DitherSpace::Linear : DitherSpace::Lightness;
    }
    return std::nullopt;
}

// --name, --folder and --comment, as much as a TI file holds; the first
// that does not fit is named.
std::optional<std::string> readNames(const ArgumentParser &parser, Request &request)
{
    ConvertOptions &options = request.options;
    const std::string comment = parser.value("comment");
    options.comment = comment;
    std::optional<std::string> lengthError;
    if (parser.isSet("name")) {
        request.name = parser.value("name");
        lengthError = checkLength("name", *request.name, 1, Ti92::VarNameSize);
    }
    if (parser.isSet("folder")) {
        const std::string folder = parser.value("folder");
        options.folder = folder;
        if (!lengthError)
            lengthError = checkLength("folder", folder, 0, Ti92::FolderSize);
    }
    if (!lengthError)
        lengthError = checkLength("comment", comment, 0, Ti92::CommentSize);
    return lengthError;
}

// A number within its bounds, written as digits alone.
std::optional<int> wholeNumber(const std::string &text, int minimum, int maximum)
{
    const std::optional<int> value = IntOf(text);
    if (!value || *value < minimum || *value > maximum || text.starts_with('+'))
        return std::nullopt;
    return value;
}

std::string suffixOf(OutputKind kind)
{
    return SuffixOf(kind);
}

std::optional<OutputKind> kindOfSuffix(std::string_view suffix)
{
    return OutputKindOfSuffix(suffix);
}

// --scale, once the outputs' kind is known.
std::optional<std::string> readScale(const ArgumentParser &parser, Request &request)
{
    if (!parser.isSet("scale"))
        return std::nullopt;
    const std::optional<int> scale = wholeNumber(parser.value("scale"), 1, MaxScale);
    if (!scale)
        return RefusedValue("scale", parser.value("scale"));
    if (!request.kind || !Scalable(*request.kind))
        return "--scale enlarges PNG and BMP outputs; the kind written here is "
               + (request.kind ? suffixOf(*request.kind) : std::string("each input's own"));
    request.scale = *scale;
    return std::nullopt;
}

bool isGroup(std::optional<OutputKind> kind)
{
    return kind && kind->group();
}

// Several inputs under one --name would each be the same variable.
std::optional<std::string> oneNameForMany(const Request &request, std::optional<OutputKind> kind)
{
    if (request.name && request.files.size() > 1 && !isGroup(kind))
        return "--name goes with one INPUT: each file would be the same variable";
    return std::nullopt;
}

// What the kind asks of the options: a name a calculator takes, or a token
// for the Z80 models' pictures; colours take no black-and-white rule (a
// colour picture may be dithered).
std::optional<std::string> unfitFor(const ArgumentParser &parser, const Request &request, std::optional<OutputKind> kind)
{
    if (std::optional<std::string> many = oneNameForMany(request, kind))
        return many;
    if (request.name) {
        const std::string &name = *request.name;
        // In a batch without --to, each picture's kind decides: any kind's name will do.
        CodecStatus fits = CheckTiName(name);
        if (kind && kind->ti) {
            fits = CheckTiVariableName(name, *kind->ti);
        } else if (!kind) {
            for (const TiKind &any : TiKinds) {
                if (!fits.ok() && any.role != TiRole::Group && CheckTiVariableName(name, any).ok())
                    fits = {};
            }
        }
        if (!fits.ok())
            return "--name: " + CodecErrorText(fits);
    }
    if (kind && InColour(*kind) && (parser.isSet("threshold") || parser.isSet("black-only")
                                     || (ColoursOf(*kind->ti) != TiColours::Palette && ditherGiven(parser)))) {
        return "a " + std::string(kind->ti->label) + " keeps its colours: "
               + (ColoursOf(*kind->ti) == TiColours::Palette ? "--dither maps them onto the palette, no other rule applies"
                                                             : "no black-and-white rule applies");
    }
    return std::nullopt;
}

// convert --output-dir DIR INPUT...
std::optional<std::string> checkFolder(const ArgumentParser &parser, Request &request)
{
    if (parser.isSet("output"))
        return "choose one of --output and --output-dir";
    if (request.files.empty())
        return "convert --output-dir needs at least one INPUT";
    if (isGroup(request.kind))
        return "a group kind goes with --output FILE, which it fills with every INPUT";
    request.target = Request::Target::Folder;
    request.output = parser.value("output-dir");
    return unfitFor(parser, request, request.kind);
}

// convert INPUT OUTPUT, or convert --output FILE INPUT...
std::optional<std::string> checkFile(const ArgumentParser &parser, Request &request)
{
    if (parser.isSet("output")) {
        if (request.files.empty())
            return "convert --output needs at least one INPUT";
        request.output = parser.value("output");
    } else {
        if (request.files.size() != 2)
            return "convert takes INPUT and OUTPUT, or --output FILE or --output-dir DIR and INPUT...";
        request.output = request.files.back();
        request.files.pop_back();
        if (request.kind && request.output != StandardStream)
            return "--to goes with --output-dir or --output; otherwise OUTPUT's extension gives the kind";
    }
    if (!request.kind && request.output == StandardStream)
        return "standard output needs --to to say the kind";
    if (!request.kind) {
        const std::string suffix(SuffixOf(request.output));
        request.kind = kindOfSuffix(suffix);
        if (!request.kind)
            return DisplayName(request.output) + ": cannot write \"" + suffix + "\" files; use " + OutputKindList();
    }
    if (std::optional<std::string> unfit = unfitFor(parser, request, request.kind))
        return unfit;
    if (request.kind->group()) {
        request.target = Request::Target::Group;
        return std::nullopt;
    }
    if (request.files.size() != 1)
        return "one output file holds one picture; use a group kind or --output-dir";
    return std::nullopt;
}

std::optional<std::string> readCable(const ArgumentParser &parser, Request &request)
{
    request.cable = DefaultCableChoice();
    if (parser.isSet("cable")) {
        const std::optional<CableChoice> cable = CableChoiceOf(parser.value("cable"));
        if (!cable)
            return RefusedValue("cable", parser.value("cable"));
        request.cable = *cable;
    }
    return std::nullopt;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    ArgumentParser parser;
    parser.setDescription(description());
    AddConverterOptions(parser);
    parser.addPositional({"command", commandNames() + ".", {}});
    parser.addPositional({"files", "The files to check or convert.", "FILE..."});

    if (!parser.parse(WithOptionalValues(arguments)))
        return wrong(parser.errorText());
    const std::string program = arguments.empty() ? std::string() : arguments.front();
    if (parser.isSet("help-all"))
        return print(parser.helpText(program) + "\nKinds of file:\n" + FormatsTable());
    if (parser.isSet("help"))
        return print(parser.helpText(program));
    if (parser.isSet("version"))
        return print("corvane-convert " PROJECT_VERSION "\n");

    Request request;
    request.files = parser.positionalArguments();
    if (request.files.empty())
        return wrong("no command given; use " + commandNames());
    const std::string name = request.files.front();
    request.files.erase(request.files.begin());
    for (const ConverterCommand &command : ConverterCommands()) {
        if (command.name == name)
            request.command = &command;
    }
    if (!request.command)
        return wrong("unknown command \"" + name + "\"; use " + commandNames());
    if (std::optional<std::string> foreign = foreignOption(parser, name))
        return wrong(*foreign);
    request.quiet = parser.isSet("quiet");
    if (std::optional<std::string> why = request.command->check(parser, request))
        return wrong(*why);
    return {CommandLine::Outcome::Run, {}, request};
}

std::optional<std::string> CheckInfo(const ArgumentParser &parser, Request &request)
{
    if (request.files.empty())
        return "info needs at least one FILE";
    request.shortInfo = parser.isSet("short");
    return std::nullopt;
}

std::optional<std::string> CheckFormats(const ArgumentParser &, Request &request)
{
    if (!request.files.empty())
        return "formats takes no FILE";
    return std::nullopt;
}

std::optional<std::string> CheckThumbnail(const ArgumentParser &parser, Request &request)
{
    if (request.files.size() != 2)
        return "thumbnail takes INPUT and OUTPUT";
    request.output = request.files.back();
    request.files.pop_back();
    if (request.files.front() == StandardStream || request.output == StandardStream)
        return "thumbnail reads a file and writes a file";
    const std::optional<int> size = wholeNumber(parser.value("size"), MinThumbnailSize, MaxThumbnailSize);
    if (!size)
        return RefusedValue("size", parser.value("size"));
    request.thumbnailSize = *size;
    return std::nullopt;
}

std::optional<std::string> CheckConvert(const ArgumentParser &parser, Request &request)
{
    if (std::optional<std::string> why = readPictureRules(parser, request.options))
        return why;
    if (std::optional<std::string> why = readNames(parser, request))
        return why;
    if (parser.isSet("to")) {
        const std::string to = parser.value("to");
        request.kind = kindOfSuffix(to);
        if (!request.kind)
            return RefusedValue("to", to);
    }
    if (parser.isSet("frame")) {
        request.frame = wholeNumber(parser.value("frame"), 1, std::numeric_limits<int>::max());
        if (!request.frame)
            return RefusedValue("frame", parser.value("frame"));
    }
    if (std::optional<std::string> why = parser.isSet("output-dir") ? checkFolder(parser, request)
                                                                    : checkFile(parser, request))
        return why;
    return readScale(parser, request);
}

std::optional<std::string> CheckSend(const ArgumentParser &parser, Request &request)
{
    if (request.files.empty())
        return "send needs at least one FILE";
    if (std::optional<std::string> why = readPictureRules(parser, request.options))
        return why;
    request.replace = parser.isSet("replace");
    return readCable(parser, request);
}

std::optional<std::string> CheckReceive(const ArgumentParser &parser, Request &request)
{
    if (parser.isSet("output-dir") && request.files.empty())
        return "receive --output-dir needs the NAME of at least one picture";
    request.output = parser.isSet("output-dir") ? parser.value("output-dir") : std::string(".");
    return readCable(parser, request);
}

std::optional<std::string> CheckScreenshot(const ArgumentParser &parser, Request &request)
{
    if (request.files.size() != 1)
        return "screenshot takes one OUT file";
    request.output = request.files.front();
    request.files.erase(request.files.begin());
    const std::string suffix(SuffixOf(request.output));
    request.kind = kindOfSuffix(suffix);
    if (!request.kind || request.output == StandardStream || request.kind->group() || *request.kind == PbmKind)
        return DisplayName(request.output) + ": a screenshot is written as png, bmp or a TI picture (92i, 89i, 8xi ...)";
    return readCable(parser, request);
}

std::optional<std::string> CheckProbe(const ArgumentParser &parser, Request &request)
{
    if (!request.files.empty())
        return "probe takes no FILE";
    return readCable(parser, request);
}
