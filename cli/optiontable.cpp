#include "cli/optiontable.h"

#include "cli/argumentparser.h"
#include "cli/commands.h"
#include "cli/convert.h"
#include "cli/texts.h"
#include "cli/thumbnail.h"
#include "codec/ti92format.h"
#include "common/text.h"
#include "link/calclink.h"

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

// To add an option: a row in one of the lists below, in the place --help
// should list it, naming the commands that take it (none for an option of
// every command) and what its value may be; a field for it in Request, and
// its reading and checks in the command's check in request.cpp. A command
// not named in the row refuses it without more code, and the shells'
// completion (made from this table when the program is built) offers it
// to the commands named.

namespace {

const std::string Convert = "convert";
const std::string Send = "send";
const std::string Receive = "receive";
const std::string Screenshot = "screenshot";
const std::string Probe = "probe";
const std::string Info = "info";
const std::string Thumbnail = "thumbnail";

// "a, b or c"
std::string oneOf(const std::vector<std::string> &words)
{
    return Listed(words, "or");
}

// The words of "a, b or c".
std::vector<std::string> wordsOf(const std::string &list)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at < list.size();) {
        if (list.compare(at, 2, ", ") == 0 || list.compare(at, 4, " or ") == 0) {
            words.push_back(word);
            word.clear();
            at += list[at] == ',' ? 2 : 4;
        } else {
            word += list[at++];
        }
    }
    words.push_back(word);
    return words;
}

std::string range(const std::string &what, double least, double most)
{
    return what + " from " + NumberText(least) + " to " + NumberText(most);
}

std::string number(int value)
{
    return std::to_string(value);
}

// What the program itself answers, before any command.
std::vector<ConverterOption> programRows()
{
    return {
        {"help", "h", {}, "Shows the commands and options.", {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
        {"help-all", {}, {}, "Shows the commands and options, then every kind of file as formats lists them.",
         {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
        {"version", "v", {}, "Shows the version.", {}, {}, {}, {}, {}, ConverterOption::Completes::Nothing, true},
    };
}

// What an output is and how its TI variable is named.
std::vector<ConverterOption> outputRows()
{
    const std::string comment = ConvertOptions().comment;
    std::vector<std::string> kinds;
    for (const OutputKind &kind : OutputKinds())
        kinds.push_back(SuffixOf(kind));
    return {
        {"to", {}, "FORMAT",
         Filled("Kind of the outputs: %1 (default: the output's extension; in a batch, a TI input's own kind, else %2).",
                {OutputKindList(), SuffixOf(DefaultKind())}),
         {Convert}, {}, {}, oneOf(kinds), kinds},
        {"output", "o", "FILE",
         "Writes one output FILE (\"-\": standard output): one picture, or with a group kind every INPUT's pictures "
         "in one group.",
         {Convert}, {}, {}, {}, {}, ConverterOption::Completes::Files},
        {"output-dir", "d", "DIR",
         "Converts every INPUT into DIR, each named after its input; receive writes the pictures there (default: the "
         "current folder).",
         {Convert, Receive}, {}, {}, {}, {}, ConverterOption::Completes::Folders},
        {"name", {}, "VAR",
         "TI variable name: 1 to 8 letters, digits or _, a lower-case letter first (default: made from the output's "
         "name, or a group's own names); for the TI-83 and TI-84 Plus one of Pic1 ... Pic0, Image1 ... Image0 for a "
         "CE image (default: Pic1, Pic2 ... in the order of the inputs, or a picture's own).",
         {Convert}, {}, {}, {}, {}},
        {"folder", {}, "FOLDER",
         Filled("TI folder name, up to 8 characters (default: a TI variable's own folder, else %1).", {TiDefaultFolder}),
         {Convert}, {}, {}, {}, {}},
        {"comment", {}, "TEXT", Filled("TI file comment, up to 40 characters (default: \"%1\").", {comment}),
         {Convert}, comment, {}, {}, {}},
    };
}

// How a picture becomes one the calculator shows.
std::vector<ConverterOption> pictureRows()
{
    const Size ti89 = TiPictureOfModel(TiModel::Ti89).shown;
    const std::vector<std::string> methods{"dbs", "floyd-steinberg", "atkinson", "ordered", "none"};
    const std::vector<std::string> spaces{"lightness", "linear"};
    const std::vector<std::string> shapes{"cover", "stretch", "none"};
    const std::string box = Filled("a box from 1x1 to %1x%1", {number(LargestBox)});
    std::vector<std::string> fits{box};
    fits.insert(fits.end(), shapes.begin(), shapes.end());
    ConverterOption fit{"fit", {}, {},
        Filled("Pictures too large for the target's screen (%1 x %2, the TI-89's %3 x %4) are scaled down to fit, "
               "keeping their shape, and the converter says so; --fit scales them without a word, --fit none refuses "
               "them; --fit cover fills the screen, cropping the overflow evenly; --fit stretch fills it, losing the "
               "shape; --fit WxH scales into another box, up to %5 x %5. Pictures of the TI-83 and TI-84 Plus are "
               "centred.",
               {number(Ti92::MaxWidth), number(Ti92::MaxHeight), number(ti89.width),
                number(ti89.height), number(LargestBox)}),
        {Convert, Send}, {}, "fit-box", oneOf(fits), shapes};
    fit.boxValue = true;
    return {
        {"threshold", {}, "N",
         "A pixel becomes black when its lightness is below N, 0 to 255 (default: a threshold taken from the picture, "
         "for one of a few flat tones).",
         {Convert, Send}, {}, {}, range("a number", 0, 255), {}},
        {"dither", {}, {},
         "Dithers grey and colour pictures, for a TI-84 Plus CE picture onto its palette: --dither=dbs (direct binary "
         "search, as --dither alone; Floyd-Steinberg onto the palette), floyd-steinberg, atkinson, ordered (Bayer 8 x "
         "8) or none (default: dbs for a photograph, Floyd-Steinberg onto the palette).",
         {Convert, Send}, {}, "dither-method", oneOf(methods), methods},
        {"light", {}, "SPACE",
         "What dithering keeps of an area: lightness, as the eye weighs dots it can tell apart (default), or linear, "
         "its light, for dots too fine to see (print).",
         {Convert, Send}, {}, {}, oneOf(spaces), spaces},
        {"black-only", {}, {}, "Only pure black pixels become black, as the viewer saves.", {Convert, Send}, {}, {}, {}, {}},
        {"brightness", {}, "N", "Lightens (up to 100) or darkens (down to -100) the picture before its rule.",
         {Convert, Send}, {}, {}, range("a number", -100, 100), {}},
        {"contrast", {}, "N", "Raises (up to 100) or lowers (down to -100) the contrast before the rule.",
         {Convert, Send}, {}, {}, range("a number", -100, 100), {}},
        {"gamma", {}, "G",
         Filled("Gamma before the rule, %1 to %2: above 1 lightens the mid-tones.",
                {NumberText(LeastGamma), NumberText(MostGamma)}),
         {Convert, Send}, {}, {}, range("a number", LeastGamma, MostGamma), {}},
        {"invert", {}, {}, "Swaps light and dark before the rule.", {Convert, Send}, {}, {}, {}, {}},
        fit,
        {"frame", {}, "N",
         "The frame of an animated image to convert, from 1 (default: the first; a group kind takes every frame, "
         "each a picture).",
         {Convert}, {}, {}, "a frame number from 1", {}},
    };
}

std::vector<ConverterOption> otherRows()
{
    std::vector<std::string> images;
    for (const OutputKind &kind : OutputKinds()) {
        if (Scalable(kind))
            images.push_back(SuffixOf(kind));
    }
    const std::vector<std::string> colours{"white", "black"};
    return {
        {"cable", {}, "CABLE",
         Filled("The link cable: %1 (default: the CORVANE_CABLE environment variable, else auto: the first SilverLink "
                "or DirectLink plugged in; virtual is libticables' cable to an emulator).",
                {CableChoiceNames()}),
         {Send, Receive, Screenshot, Probe}, {}, {}, CableChoiceNames(), wordsOf(CableChoiceNames())},
        {"replace", {}, {},
         "Writes over a variable of the same name that the calculator holds already; without it, send sends nothing "
         "when one of its names is taken.",
         {Send}, {}, {}, {}, {}},
        {"background", {}, "COLOUR",
         "white or black: what is around a picture smaller than the TI-83's or TI-84 Plus's, and what its "
         "transparent pixels show (default: white; transparent in a CE colour picture).",
         {Convert}, {}, {}, oneOf(colours), colours},
        {"scale", {}, "N",
         Filled("Enlarges each picture written as %1 N times, every pixel an N x N square, N from 1 to %2.",
                {Joined(images, " or "), number(MaxScale)}),
         {Convert}, {}, {}, range("a whole number", 1, MaxScale), {}},
        {"short", {}, {}, "One line per picture: model, name, folder, size in pixels, bytes and check.",
         {Info}, {}, {}, {}, {}},
        {"size", "s", "SIZE",
         Filled("The largest side of the thumbnail in pixels, %1 to %2 (default %3).",
                {number(MinThumbnailSize), number(MaxThumbnailSize), number(DefaultThumbnailSize)}),
         {Thumbnail}, number(DefaultThumbnailSize), {},
         range("a number of pixels", MinThumbnailSize, MaxThumbnailSize), {}},
        {"quiet", "q", {}, "Says nothing on standard error but errors.", {}, {}, {}, {}, {}},
    };
}

std::vector<ConverterOption> table()
{
    // Built at every start: each row moved in once, not copied twice.
    std::vector<ConverterOption> rows;
    for (const auto part : {programRows, outputRows, pictureRows, otherRows}) {
        std::vector<ConverterOption> made = part();
        rows.insert(rows.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }
    return rows;
}

// Whether a pattern of the word's whole would match it: a line end after
// it is taken as the end of the word too, as the converter has always
// matched these words.
std::string_view asWord(std::string_view word)
{
    return word.ends_with('\n') ? word.substr(0, word.size() - 1) : word;
}

bool letterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12x8"
bool boxWord(std::string_view word)
{
    const std::size_t x = word.find('x');
    return x != std::string_view::npos && digits(word.substr(0, x)) && digits(word.substr(x + 1));
}

// Whether the word after a switch of an optional value is one of its values.
bool optionValue(const ConverterOption &option, std::string_view word)
{
    word = asWord(word);
    return std::find(option.choices.begin(), option.choices.end(), word) != option.choices.end()
           || (option.boxValue && boxWord(word));
}

// Whether a word after a switch of an optional value was meant as its
// value: a word of letters, digits and dashes that is neither a command
// nor a file there (an input has its extension, or is there). "--fit
// contain" is then refused as a value rather than taken for an input.
bool meantAsValue(const std::string &word)
{
    const std::string_view plain = asWord(word);
    if (plain.empty() || !letterOrDigit(plain.front())
        || !std::all_of(plain.begin(), plain.end(), [](char c) { return letterOrDigit(c) || c == '_' || c == '-'; }))
        return false;
    struct stat status{};
    if (::stat(word.c_str(), &status) == 0)
        return false;
    const std::vector<ConverterCommand> &commands = ConverterCommands();
    return std::none_of(commands.cbegin(), commands.cend(), [&](const ConverterCommand &c) { return c.name == word; });
}

} // namespace

const std::vector<ConverterOption> &ConverterOptions()
{
    static const std::vector<ConverterOption> options = table();
    return options;
}

const ConverterOption &ConverterOptionNamed(std::string_view name)
{
    const std::vector<ConverterOption> &options = ConverterOptions();
    const auto found = std::find_if(options.cbegin(), options.cend(), [&](const ConverterOption &o) { return o.name == name; });
    return found != options.cend() ? *found : options.front();
}

std::string RefusedValue(std::string_view option, std::string_view given)
{
    return "--" + std::string(option) + " takes " + ConverterOptionNamed(option).takes + ", not \"" + std::string(given)
           + "\"";
}

void AddConverterOptions(ArgumentParser &parser)
{
    for (const ConverterOption &option : ConverterOptions()) {
        std::vector<std::string> names{option.name};
        if (!option.shortName.empty())
            names.insert(names.begin(), option.shortName);
        parser.addOption({names, option.valueName, option.help, option.defaultValue});
        if (!option.valueOption.empty())
            parser.addOption({{option.valueOption}, "VALUE", {}, {}, true});
    }
}

std::vector<std::string> WithOptionalValues(std::vector<std::string> arguments)
{
    for (const ConverterOption &option : ConverterOptions()) {
        if (option.valueOption.empty())
            continue;
        const std::string bare = "--" + option.name;
        const std::string joined = bare + "=";
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == "--")
                break;
            if (arguments[i].starts_with(joined)) {
                arguments[i] = "--" + option.valueOption + "=" + arguments[i].substr(joined.size());
            } else if (arguments[i] == bare && i + 1 < arguments.size()
                       && (optionValue(option, arguments[i + 1]) || meantAsValue(arguments[i + 1]))) {
                arguments[i] = "--" + option.valueOption;
                ++i;
            }
        }
    }
    return arguments;
}

bool IsGiven(const ArgumentParser &parser, const ConverterOption &option)
{
    return parser.isSet(option.name) || (!option.valueOption.empty() && parser.isSet(option.valueOption));
}
