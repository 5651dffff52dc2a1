#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/outputs.h"
#include "cli/progressbar.h"
#include "cli/report.h"
#include "cli/request.h"
#include "codec/ti92format.h"
#include "codec/ti8xgroup.h"
#include "codec/tigroupwriter.h"
#include "common/text.h"
#include "io/outputguard.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <unistd.h>

// corvane-convert convert: one picture into one file, every picture into
// one group file, or each into a file of its own in a folder.

namespace {

// Enough inputs to take a moment; fewer finish before a bar could be read.
constexpr int InputsForProgressBar = 20;

// The first count characters of text.
std::string firstCharacters(const std::string &text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n)
        NextCharacter(text, at);
    return text.substr(0, at);
}

// Why a picture cannot go into the kind, said so that the way out shows.
std::string reasonFor(const CodecStatus &status, OutputKind kind, const ConvertOptions &options)
{
    const std::string text = CodecErrorText(status);
    if (status.error != CodecError::TooLarge)
        return text;
    if (kind == PbmKind) {
        const std::string side = std::to_string(MostPbmSide);
        return text + " A PBM file holds at most " + side + " x " + side
               + " pixels that can be read back; --fit WxH scales it down.";
    }
    if (!kind.ti)
        return text;
    const Size most = LimitFor(kind, ConvertOptions()).value_or(Size{});
    // A picture of one size holds exactly its pixels; the CE's .8ca is an image.
    const std::string holds = text + " A " + std::string(TiModelRowOf(kind.ti->model).name) + " "
                              + (kind.ti->role == TiRole::Image ? "image" : "picture") + " holds "
                              + (FixedSize(*kind.ti) ? "" : "at most ") + std::to_string(most.width) + " x "
                              + std::to_string(most.height) + " pixels";
    // --fit none asked for the refusal; anything else could not fit.
    switch (options.fit) {
    case ConvertOptions::Fit::Box:
        return holds + ", less than the --fit box of " + SizeDetail(options.box.width, options.box.height) + ".";
    case ConvertOptions::Fit::None:
    case ConvertOptions::Fit::Auto:
    case ConvertOptions::Fit::Screen:
        break;
    }
    return holds + '.';
}

std::string noBlackAdvice(const PictureMade &made)
{
    switch (made.rule) {
    case PictureRule::BlackOnly:
        return "nothing came out black, as only pure black stays black with --black-only; "
               "try --threshold or --dither.";
    case PictureRule::Threshold:
        return "nothing came out black, as nothing is darker than the threshold of " + std::to_string(made.threshold)
               + "; try --dither or a higher --threshold.";
    case PictureRule::Auto:
    case PictureRule::Dither:
    case PictureRule::Adaptive:
        break;
    }
    return "nothing came out black; try --threshold.";
}

// Which rule the picture chose, and the option for the other.
std::string chosenRule(const PictureMade &made, bool palette)
{
    const std::string method = DitherMethodName(made.method);
    if (palette) {
        return made.photograph ? "photograph: dithered onto the palette (" + method + "); --dither=none for flat colours"
                               : std::string("flat colours: the nearest of the palette; --dither for shades");
    }
    if (made.document)
        return "document: adaptive threshold; --dither for shades";
    return made.photograph ? "photograph: dithered (" + method + "); --threshold to keep lines"
                           : "line art: thresholded at " + std::to_string(made.threshold) + "; --dither for shades";
}

// Says how a variable's name differs from the file's that gave it: the
// rules every name follows (lower case, 8 characters) once a run, any
// other difference for each file.
void noteName(const std::string &name, const std::string &stem, const std::string &label, Reporter &reporter)
{
    if (name == stem)
        return;
    const std::string lower = LowerCase(stem);
    if (name == lower) {
        reporter.noteOnce("variable names are in lower case, as the calculator types them");
    } else if (CharacterCount(lower) > std::size_t(Ti92::VarNameSize) && name == firstCharacters(lower, Ti92::VarNameSize)) {
        if (stem != lower)
            reporter.noteOnce("variable names are in lower case, as the calculator types them");
        reporter.noteOnce("variable names are shortened to " + std::to_string(Ti92::VarNameSize) + " characters");
    } else {
        reporter.note(label, "the variable is named " + name);
    }
}

// The names of one run's variables, each taken once as the calculator
// tells them apart: a folder and a name in any case on the 68k models, a
// token on the others (pictures and colour pictures share the Pic names).
// A calculator keeps one variable of a name, so that of two pictures of a
// run named alike only the one sent last would stay on it.
class RunNames
{
public:
    struct Taken
    {
        std::string name;     // empty: refused
        std::string holder;   // the picture that has the name asked for, when it was not free
    };

    // A 68k variable's name. One the converter made from a file's name
    // takes the smallest number that frees it, the name cut to keep 8
    // characters ("pic2", "holiday2"; after a digit behind a "_", as
    // "img_1_2" is no img_12), as a file manager numbers a copy:
    // a user converting photos named alike (2024-01.png, 2024-02.png, or
    // holiday_photo_1.png and _2, both "holiday_") means every one to
    // reach the calculator, and is told which is which. A variable's own
    // name (a group member's, --name) is its owner's, which a program may
    // use: a second one of it is refused, naming both.
    Taken take(const std::string &folder, const std::string &name, bool made, const std::string &label)
    {
        const auto held = m_holders.find(keyOf(folder, name));
        if (held == m_holders.end()) {
            m_holders.emplace(keyOf(folder, name), label);
            return {name, {}};
        }
        const std::string holder = held->second;
        if (!made)
            return {{}, holder};
        for (int n = 2;; ++n) {
            const std::string number = std::to_string(n);
            const std::size_t room = Ti92::VarNameSize - number.size();
            std::string numbered = firstCharacters(name, room);
            if (!numbered.empty() && numbered.back() >= '0' && numbered.back() <= '9')
                numbered = firstCharacters(name, room - 1) + '_';
            numbered += number;
            if (!m_holders.contains(keyOf(folder, numbered))) {
                m_holders.emplace(keyOf(folder, numbered), label);
                return {numbered, holder};
            }
        }
    }

    // A Z80 picture's token: its own (a TI input's, --name) while no
    // picture of the run has it, else the first one left, in the order of
    // the inputs (Pic1, Pic2 ... Pic0), as a group's members are named;
    // nothing once the ten of its kind are taken. A batch writes as it
    // reads, so a picture's own token is kept only if no picture before it
    // took it.
    std::optional<std::string> takeToken(const TiKind &kind, const std::string &own)
    {
        if (const Result<TiToken> token = ParseTiTokenName(own, kind); token.ok() && !m_tokens.contains(token->name)) {
            m_tokens.insert(token->name);
            return token->name;
        }
        for (const TiTokenName &token : TiTokenNames(kind)) {
            const std::string name(token.name);
            if (!m_tokens.contains(name)) {
                m_tokens.insert(name);
                return name;
            }
        }
        return std::nullopt;
    }

    // A name taken for a picture that was then not written, free again.
    void release(const VariableNames &names, bool token)
    {
        if (token)
            m_tokens.erase(names.name);
        else
            m_holders.erase(keyOf(names.folder, names.name));
    }

private:
    static std::string keyOf(const std::string &folder, const std::string &name) { return LowerCase(folder + '\\' + name); }

    std::unordered_map<std::string, std::string> m_holders;   // folder\name -> the picture that has it
    std::unordered_set<std::string> m_tokens;
};

// How a picture's variable is asked to be named, before the run makes the
// name its own: --name, a TI variable's own name (a group's member) or a
// valid one made from the file it came from.
struct WantedName
{
    VariableNames names;   // a Z80 picture's name is its token, or empty for the first one left
    bool made = false;     // made from nameSource's name
};

WantedName wantedName(const SourcePicture &picture, bool groupMember, const std::string &nameSource, OutputKind kind,
                      const Request &request)
{
    WantedName wanted;
    VariableNames &names = wanted.names;
    names.comment = request.options.comment;
    if (kind.tokens()) {
        if (request.name)
            names.name = *request.name;
        else if (const Result<TiToken> own = ParseTiTokenName(picture.varName, *kind.ti); own.ok())
            names.name = own->name;
        return wanted;
    }
    // An image file holds no variable to name.
    if (!kind.ti)
        return wanted;
    names.folder = request.options.folder.value_or(picture.folder.empty() ? std::string(TiDefaultFolder) : picture.folder);
    if (request.name) {
        names.name = *request.name;
    } else if (groupMember) {
        names.name = picture.varName;
    } else {
        names.name = TiNameOfFile(nameSource, kind.ti);
        wanted.made = true;
    }
    return wanted;
}

// The picture's names, unique in the run, and said where they are not its
// file's: tokens, when sayTokens, for each picture not named by its own.
// Nothing when the run refuses the name (notWritten begins the reason).
std::optional<VariableNames> namesInRun(const SourcePicture &picture, bool groupMember, const std::string &nameSource,
                                        const std::string &label, OutputKind kind, const Request &request,
                                        RunNames &run, bool sayTokens, const std::string &notWritten, Reporter &reporter)
{
    WantedName wanted = wantedName(picture, groupMember, nameSource, kind, request);
    VariableNames &names = wanted.names;
    if (kind.tokens()) {
        const std::optional<std::string> token = run.takeToken(*kind.ti, names.name);
        if (!token) {
            reporter.fail(label, notWritten + ": the calculator tells at most " + std::to_string(kind.ti->nameCount)
                                     + " pictures of this kind apart, " + TiTokenRange(*kind.ti)
                                     + ", and this run has named them all.");
            return std::nullopt;
        }
        if (*token != names.name && (sayTokens || !names.name.empty()))
            reporter.note(label, "the variable is named " + *token);
        names.name = *token;
        return names;
    }
    if (!kind.ti)
        return names;
    const RunNames::Taken taken = run.take(names.folder, names.name, wanted.made, label);
    if (taken.name.empty()) {
        reporter.fail(label, notWritten + ": " + taken.holder + " and " + label + " would both be the variable "
                                 + names.folder + '\\' + names.name + ".");
        return std::nullopt;
    }
    if (!taken.holder.empty()) {
        reporter.note(label, "the variable is named " + taken.name + ", as " + taken.holder + " is " + names.name);
    } else if (wanted.made) {
        const std::string_view file = FileNameOf(nameSource);
        noteName(names.name, std::string(file.substr(0, file.find('.'))), label, reporter);
    }
    names.name = taken.name;
    return names;
}

// "92g, 8xg": the first group of each layout, as examples.
std::string groupExamples()
{
    std::vector<std::string> groups;
    std::vector<TiLayout> layouts;
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.group() && std::find(layouts.begin(), layouts.end(), LayoutOf(*kind.ti)) == layouts.end()) {
            layouts.push_back(LayoutOf(*kind.ti));
            groups.push_back(SuffixOf(kind));
        }
    }
    groups.resize(std::min<std::size_t>(groups.size(), 2));
    return Joined(groups, ", ");
}

// A picture an input gives the run: a TI file's picture, or a frame of an
// image (index from 0); label names it in messages.
struct Taken
{
    std::size_t index;
    std::string label;
};

// The pictures the run takes from an input: every picture of a TI file;
// of an animation its first frame, the one --frame names, or with
// everyFrame (a group) each frame. An animation whose other frames are
// left is said once. Nothing when --frame names none (the reporter knows).
std::vector<Taken> takenFrom(const Source &source, const std::string &input, const Request &request, bool everyFrame,
                             Reporter &reporter)
{
    const std::string shown = DisplayName(input);
    std::vector<Taken> taken;
    if (source.model()) {
        for (std::size_t i = 0; i < source.pictureCount(); ++i)
            taken.push_back({i, source.group() ? shown + ": " + TiPrintableName(source.pictureName(i)) : shown});
        return taken;
    }
    const int frames = source.frames();
    if (request.frame) {
        if (*request.frame <= frames)
            return {{std::size_t(*request.frame - 1), shown}};
        reporter.fail(shown, frames == 1 ? std::string("The image has one frame; --frame takes 1.")
                                         : "The image has " + std::to_string(frames) + " frames; --frame takes 1 to "
                                               + std::to_string(frames) + ".");
        return {};
    }
    if (everyFrame && frames > 1) {
        for (int f = 0; f < frames; ++f)
            taken.push_back({std::size_t(f), shown + ": frame " + std::to_string(f + 1)});
        return taken;
    }
    if (frames > 1) {
        reporter.note(shown, "an animation of " + std::to_string(frames)
                                 + " frames: the first is converted; --frame N takes another, a group kind (--to "
                                 + groupExamples() + " ...) every frame");
    }
    return {{0, shown}};
}

// The picture, ready for the kind; nothing when the reporter was told why.
std::optional<Bytes> encode(const SourcePicture &picture, OutputKind kind, const VariableNames &names,
                            const std::string &label, const Request &request, Reporter &reporter)
{
    if (!picture.status.ok()) {
        reporter.fail(label, reasonFor(picture.status, kind, request.options));
        return std::nullopt;
    }
    reporter.damaged(label, picture.damage);
    const PreparedPicture prepared = PreparePicture(picture, kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, reasonFor(prepared.status, kind, request.options));
        return std::nullopt;
    }
    if (prepared.fittedTo)
        reporter.note(label, "scaled down to fit: " + SizeDetail(prepared.fittedTo->width, prepared.fittedTo->height));
    if (prepared.centredOf)
        reporter.note(label, "centred: the middle of " + SizeDetail(prepared.centredOf->width, prepared.centredOf->height));
    if (prepared.made.chosen)
        reporter.note(label, chosenRule(prepared.made, kind.ti && ColoursOf(*kind.ti) == TiColours::Palette));
    if (prepared.noBlack)
        reporter.note(label, noBlackAdvice(prepared.made));
    const PreparedPicture ready = request.scale > 1 ? ScaledPicture(prepared, request.scale) : prepared;
    if (!ready.status.ok()) {
        reporter.fail(label, reasonFor(ready.status, kind, request.options));
        return std::nullopt;
    }
    Result<Bytes> encoded = EncodePicture(ready, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, reasonFor(encoded.status, kind, request.options));
        return std::nullopt;
    }
    return std::move(encoded.value);
}

// The size an image input may be before it is decoded: the target's,
// unless it is to be scaled down (then decoded no smaller than the target
// needs) or is going into an image file.
ImageBounds readLimitFor(OutputKind kind, const ConvertOptions &options)
{
    const bool fitted = options.fit != ConvertOptions::Fit::None;
    const std::optional<Size> limit = LimitFor(kind, options);
    return {fitted ? std::nullopt : limit, fitted ? limit : std::nullopt};
}

std::optional<Source> readSource(const std::string &path, ImageBounds readLimit, Reporter &reporter)
{
    const std::optional<Bytes> bytes = ReadWhole(path, reporter);
    if (!bytes)
        return std::nullopt;
    Source source(*bytes, path == StandardStream ? std::string() : path, readLimit);
    if (!source.status().ok()) {
        reporter.fail(DisplayName(path), source.status());
        return std::nullopt;
    }
    reporter.damaged(DisplayName(path), source.groupDamage());
    return source;
}

// One input of one picture into one output file (or standard output).
int runConvertOne(const Request &request)
{
    const std::string &input = request.files.front();
    const std::string &output = request.output;
    const OutputKind kind = *request.kind;
    Reporter reporter;
    Output out;
    OutputGuard guard;
    ProtectInput(guard, input);
    const std::optional<Source> source = readSource(input, readLimitFor(kind, request.options), reporter);
    if (!source)
        return ConverterFailed;
    if (source->pictureCount() != 1) {
        reporter.fail(DisplayName(input), "The group holds " + std::to_string(source->pictureCount())
                                              + " pictures; convert it with --output-dir.");
        return ConverterFailed;
    }
    if (const std::optional<std::string> refusal = RefusalOf(guard, output)) {
        reporter.fail(DisplayName(input), *refusal);
        return ConverterFailed;
    }
    const std::vector<Taken> taken = takenFrom(*source, input, request, false, reporter);
    if (taken.empty())
        return ConverterFailed;
    const std::string &label = taken.front().label;
    const SourcePicture picture = source->picture(taken.front().index);
    // The variable is named after the output file, or the input when that
    // is standard output.
    const std::string nameSource = output != StandardStream ? output : input != StandardStream ? input : std::string();
    RunNames run;
    const std::optional<VariableNames> names
        = namesInRun(picture, false, nameSource, label, kind, request, run, false, "Not written", reporter);
    if (!names)
        return ConverterFailed;
    if (const std::optional<Bytes> bytes = encode(picture, kind, *names, label, request, reporter))
        Outputs(guard, reporter, out, false).write(output, *bytes, label);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// The guard of a group's run: every input protected, the output checked.
bool groupOutputRefused(const Request &request, OutputGuard &guard, Reporter &reporter, const std::string &shown)
{
    for (const std::string &input : request.files)
        ProtectInput(guard, input);
    if (const std::optional<std::string> refusal = RefusalOf(guard, request.output)) {
        reporter.fail(shown, *refusal);
        return true;
    }
    return false;
}

// Every picture of every input in one group file of the Z80 models. A
// picture of a kind the group holds keeps its kind (a CE picture in a
// .8xg), anything else becomes a picture of the group's model; the names
// are tokens, each taken once, a picture's own kept where it can be. All
// names are known before the first picture is encoded, so the inputs stay
// in memory: at most those of ten pictures of each kind of name.
int runZ80Group(const Request &request, const std::string &shown)
{
    const TiKind &groupKind = *request.kind->ti;
    const OutputKind modelPicture{&TiPictureOfModel(groupKind.model), ImageFile::None};
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (groupOutputRefused(request, guard, reporter, shown))
        return ConverterFailed;
    struct Member
    {
        std::size_t source;
        std::size_t index;
        OutputKind kind;
        std::string label;
    };
    std::vector<Source> sources;
    std::vector<Member> members;
    std::vector<std::pair<const TiKind *, std::string>> wanted;
    for (const std::string &input : request.files) {
        std::optional<Source> source = readSource(input, readLimitFor(modelPicture, request.options), reporter);
        if (!source)
            continue;
        for (const Taken &taken : takenFrom(*source, input, request, true, reporter)) {
            const TiKind *own = source->pictureKind(taken.index);
            const bool held = own && own->writes && own->group == groupKind.id;
            const OutputKind kind = held ? OutputKind{own, ImageFile::None} : modelPicture;
            members.push_back({sources.size(), taken.index, kind, taken.label});
            wanted.emplace_back(kind.ti, source->pictureName(taken.index));
        }
        sources.push_back(std::move(*source));
        // Refused as soon as the names run out, before more is read.
        if (const Result<std::vector<std::string>> names = TiGroupTokenNames(wanted); !names.ok()) {
            reporter.fail(shown, names.status);
            return ConverterFailed;
        }
    }
    const std::vector<std::string> names = TiGroupTokenNames(wanted).value;
    std::vector<Ti8xEntry> entries;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Member &member = members[m];
        const SourcePicture picture = sources.at(member.source).picture(member.index);
        const VariableNames variable{names.at(m), {}, request.options.comment};
        if (const std::optional<Bytes> bytes = encode(picture, member.kind, variable, member.label, request, reporter)) {
            std::vector<Ti8xEntry> made = Ti8xEntriesOf(*bytes);
            entries.insert(entries.end(), made.begin(), made.end());
        }
    }
    if (entries.empty()) {
        reporter.fail(shown, "Not written: no picture to put in the group.");
        return ConverterFailed;
    }
    const Result<Bytes> group = EncodeTi8xFile(groupKind.model, request.options.comment, entries);
    if (!group.ok()) {
        // The pictures fit one by one; together they are more than one file holds.
        if (group.status.error == CodecError::TooLargeForFile) {
            reporter.fail(shown, CodecErrorText({CodecError::GroupTooLarge, group.status.detail})
                                     + " Put fewer pictures in it, or each in a file of its own with --output-dir.");
        } else {
            reporter.fail(shown, group.status);
        }
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(request.output, group.value, shown);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// Every picture of every input as one variable of one group file.
int runGroup(const Request &request)
{
    const std::vector<std::string> &inputs = request.files;
    const std::string &output = request.output;
    const std::string shown = output == StandardStream ? std::string("standard output") : DisplayName(output);
    if (LayoutOf(*request.kind->ti) == TiLayout::Z80)
        return runZ80Group(request, shown);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (groupOutputRefused(request, guard, reporter, shown))
        return ConverterFailed;
    const TiModel model = request.kind->ti->model;
    const OutputKind pictureKind{&TiPictureOfModel(model), ImageFile::None};
    std::vector<TiGroupEntry> entries;
    RunNames run;
    for (const std::string &input : inputs) {
        const std::optional<Source> source = readSource(input, readLimitFor(pictureKind, request.options), reporter);
        if (!source)
            continue;
        for (const Taken &taken : takenFrom(*source, input, request, true, reporter)) {
            const SourcePicture picture = source->picture(taken.index);
            const std::optional<VariableNames> names = namesInRun(picture, source->group(), input, taken.label, pictureKind,
                                                                  request, run, false, "Not put in the group",
                                                                  reporter);
            if (!names)
                continue;
            const std::optional<Bytes> bytes = encode(picture, pictureKind, *names, taken.label, request, reporter);
            if (!bytes) {
                run.release(*names, false);
                continue;
            }
            entries.push_back({names->name, names->folder, Ti92::PictureType, TiPictureDataOf(*bytes)});
        }
    }
    if (entries.empty()) {
        reporter.fail(shown, "Not written: no picture to put in the group.");
        return ConverterFailed;
    }
    const Result<Bytes> group = EncodeTiGroup(model, request.options.comment, entries);
    if (!group.status.ok()) {
        reporter.fail(shown, group.status);
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(output, group.value, shown);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// The folders that making path would create, deepest first.
std::vector<std::string> missingFolders(const std::string &path)
{
    std::vector<std::string> missing;
    std::error_code error;
    std::filesystem::path at = std::filesystem::absolute(path, error).lexically_normal();
    if (!at.has_filename() && at.has_relative_path())
        at = at.parent_path();
    while (!std::filesystem::exists(at, error) && !error) {
        missing.push_back(at.string());
        const std::filesystem::path up = at.parent_path();
        if (up == at)
            break;
        at = up;
    }
    return missing;
}

// A file in the folder, named as the folder was given ("out/x.92i", "./x.92i").
std::string fileIn(std::string folder, const std::string &name)
{
    if (folder.empty())
        folder = ".";
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Every folder of path made that is not there yet; whether it is a folder now.
bool makeFolders(const std::string &path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

// A file's name without its last suffix ("a.b" of "dir/a.b.png").
std::string withoutSuffix(std::string_view path)
{
    const std::string_view name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

int runBatch(const Request &request)
{
    const std::vector<std::string> &inputs = request.files;
    const std::string &dirPath = request.output;
    const std::optional<OutputKind> &to = request.kind;
    // Made before the first input is read, so that a folder that cannot
    // be made is said once; taken away again when nothing went into it.
    const std::vector<std::string> made = missingFolders(dirPath);
    if (!makeFolders(dirPath)) {
        PrintError("corvane-convert: " + DisplayName(dirPath) + ": The folder cannot be created.\n");
        return ConverterFailed;
    }
    const long long count = static_cast<long long>(inputs.size());
    ProgressBar bar(stderr, count, !Quiet() && isatty(fileno(stderr)) && count >= InputsForProgressBar);
    Reporter reporter(&bar);
    Output out;
    // Every input is known before the first output is written, so that no
    // output of the batch replaces an input still to be read.
    OutputGuard guard;
    for (const std::string &input : inputs)
        ProtectInput(guard, input);
    Outputs outputs(guard, reporter, out, true);
    RunNames run;
    for (const std::string &input : inputs) {
        // An image becomes a TI-92 picture unless --to says otherwise.
        const ImageBounds readLimit = readLimitFor(to.value_or(DefaultKind()), request.options);
        if (const std::optional<Source> source = readSource(input, readLimit, reporter)) {
            // One picture at a time: decoded, written and let go.
            for (const Taken &taken : takenFrom(*source, input, request, false, reporter)) {
                const std::size_t i = taken.index;
                const std::string &label = taken.label;
                const OutputKind kind = to ? *to : OwnKindOf(source->pictureKind(i));
                std::string baseName = input == StandardStream ? std::string("pic") : withoutSuffix(input);
                if (source->group()) {
                    const std::string member = source->pictureName(i);
                    baseName = TiFileNameOf(member);
                    if (baseName != member)
                        reporter.note(label, "the file is named " + baseName + '.' + SuffixOf(kind));
                }
                const std::string output = fileIn(dirPath, baseName + '.' + SuffixOf(kind));
                if (const std::optional<std::string> refusal = guard.refusal(output)) {
                    reporter.fail(label, *refusal);
                    continue;
                }
                const SourcePicture picture = source->picture(i);
                const std::optional<VariableNames> names = namesInRun(picture, source->group(), output, label, kind, request,
                                                                      run, true, "Not written", reporter);
                if (!names)
                    continue;
                if (const std::optional<Bytes> bytes = encode(picture, kind, *names, label, request, reporter))
                    outputs.write(output, *bytes, label);
                else
                    run.release(*names, kind.tokens());
            }
        }
        bar.advance();
    }
    outputs.commit();
    bar.clear();
    if (reporter.conversions() == 0) {
        for (const std::string &folder : made)
            ::rmdir(folder.c_str());
    }
    if (inputs.size() > 1 && !Quiet()) {
        PrintError("corvane-convert: " + std::to_string(reporter.conversions()) + " converted, "
                   + std::to_string(reporter.failures()) + " failed\n");
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

} // namespace

int RunConvert(const Request &request)
{
    switch (request.target) {
    case Request::Target::Folder:
        return runBatch(request);
    case Request::Target::Group:
        return runGroup(request);
    case Request::Target::File:
        break;
    }
    return runConvertOne(request);
}
