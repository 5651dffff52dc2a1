#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/linkconsole.h"
#include "cli/report.h"
#include "cli/request.h"
#include "common/text.h"

#include <unordered_map>

// corvane-convert send FILE...: TI files of the calculator's model as they
// are, images converted for it first with the usual rules. Every file is
// made ready, and every name it puts on the calculator checked, before
// the first is sent: no two files of the run write one variable, and none
// writes over one the calculator holds unless --replace says so.

namespace {

struct Outgoing
{
    std::string label;                // the file, as messages name it
    Bytes file;                       // as the calculator takes it
    std::vector<std::string> names;   // the variables it holds, as the calculator names them
};

// A variable's name as the calculator tells names apart: the 68k models
// know no case, a Z80 token is its own name.
std::string NameKey(const std::string &fullName, TiLayout layout)
{
    return layout == TiLayout::M68k ? LowerCase(fullName) : fullName;
}

std::string FullName(const std::string &folder, const std::string &name)
{
    return folder.empty() ? name : folder + '\\' + name;
}

// The file as the calculator takes it, or nothing once the reporter knows why.
std::optional<Bytes> forCalculator(const Bytes &bytes, const std::string &path, int imageIndex,
                                   const CalculatorLink &link, const Request &request, Reporter &reporter)
{
    const std::string label = DisplayName(path);
    const TiModel calculator = *link.model();
    if (const std::optional<TiModel> model = TiModelOfFile(bytes, path)) {
        if (!link.takes(*model)) {
            const std::string refusal = "This is a " + std::string(TiModelRowOf(*model).name)
                                        + " file; the calculator is a " + link.modelName() + ", which does not take it";
            const std::string command = ConvertCommandFor(path, ParseTiFile(bytes, path).group, calculator);
            reporter.fail(label, command.empty() ? refusal + "."
                                                 : refusal + "; " + command + " makes a " + link.modelName() + " file of it.");
            return std::nullopt;
        }
        return bytes;
    }
    const OutputKind kind{&TiPictureOfModel(calculator), ImageFile::None};
    const bool fitted = request.options.fit != ConvertOptions::Fit::None;
    const std::optional<Size> limit = LimitFor(kind, request.options);
    const Source source(bytes, path, {fitted ? std::nullopt : limit, fitted ? limit : std::nullopt});
    if (!source.status().ok() || source.pictureCount() != 1) {
        reporter.fail(label, source.status().ok() ? std::string("Not a picture.") : CodecErrorText(source.status()));
        return std::nullopt;
    }
    const SourcePicture picture = source.picture(0);
    if (!picture.status.ok()) {
        reporter.fail(label, picture.status);
        return std::nullopt;
    }
    // A picture larger than the screen is fitted to it, as convert fits it.
    const PreparedPicture prepared = PreparePicture(picture, kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, prepared.status);
        return std::nullopt;
    }
    if (prepared.fittedTo)
        reporter.note(label, "scaled down to fit: " + SizeDetail(prepared.fittedTo->width, prepared.fittedTo->height));
    VariableNames names;
    names.comment = request.options.comment;
    if (kind.tokens()) {
        // Each image its own picture: Pic1, Pic2 ...
        const std::vector<TiTokenName> all = TiTokenNames(*kind.ti);
        names.name = all[size_t(imageIndex) % all.size()].name;
    } else {
        names.folder = TiDefaultFolder;
        names.name = TiNameOfFile(path);
    }
    const Result<Bytes> encoded = EncodePicture(prepared, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return std::nullopt;
    }
    reporter.note(label, "sent as the " + link.modelName() + " picture " + names.name);
    return encoded.value;
}

// Every file of the run, ready to go; nothing once the reporter knows why
// one is not.
std::optional<std::vector<Outgoing>> prepare(const Request &request, const CalculatorLink &link, Reporter &reporter)
{
    std::vector<Outgoing> outgoing;
    int images = 0;
    for (const std::string &path : request.files) {
        const std::optional<Bytes> bytes = ReadWhole(path, reporter);
        if (!bytes)
            continue;
        const bool image = !TiModelOfFile(*bytes, path);
        std::optional<Bytes> ready = forCalculator(*bytes, path, images, link, request, reporter);
        images += image;
        if (!ready)
            continue;
        Outgoing next{DisplayName(path), std::move(*ready), {}};
        for (const TiVariable &var : ParseTiFile(next.file).variables)
            next.names.push_back(FullName(var.folder, var.name));
        outgoing.push_back(std::move(next));
    }
    if (reporter.failed())
        return std::nullopt;
    return outgoing;
}

// Two files of the run that write one variable: the second would replace
// the first on the calculator.
bool sameNames(const std::vector<Outgoing> &outgoing, TiLayout layout, Reporter &reporter)
{
    std::unordered_map<std::string, std::string> holder;
    bool clash = false;
    for (const Outgoing &file : outgoing) {
        for (const std::string &name : file.names) {
            const auto [first, fresh] = holder.try_emplace(NameKey(name, layout), file.label);
            if (!fresh && first->second != file.label) {
                reporter.fail(file.label, "It holds " + TiPrintableName(name) + ", as " + first->second
                                              + " does: the calculator would keep only one of them. Give one another "
                                                "name (convert --name).");
                clash = true;
            }
        }
    }
    return clash;
}

// The names of the run the calculator holds already.
bool taken(const std::vector<Outgoing> &outgoing, CalculatorLink &link, TerminalProgress &progress, Reporter &reporter)
{
    std::vector<CalcVariable> held;
    const LinkResult listed = link.variables(held);
    progress.clear();
    if (!listed.ok) {
        reporter.fail(link.modelName(), listed.message + " Nothing was sent, as the names the calculator holds are not known.");
        return true;
    }
    const TiLayout layout = TiModelRowOf(*link.model()).layout();
    // The last of a name the calculator lists is the one a message names.
    std::unordered_map<std::string, std::string> onCalculator;
    for (const CalcVariable &var : held)
        onCalculator[NameKey(var.fullName(), layout)] = var.fullName();
    bool any = false;
    for (const Outgoing &file : outgoing) {
        for (const std::string &name : file.names) {
            if (const auto there = onCalculator.find(NameKey(name, layout)); there != onCalculator.end()) {
                reporter.fail(file.label, TiPrintableName(there->second) + " is already on the calculator; --replace to "
                                                                           "write over it.");
                any = true;
            }
        }
    }
    return any;
}

} // namespace

int RunSend(const Request &request)
{
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link)
        return ConverterFailed;
    Reporter reporter;
    Output out;
    const std::optional<std::vector<Outgoing>> outgoing = prepare(request, *link, reporter);
    if (!outgoing)
        return Finished(out, ConverterFailed);
    const TiLayout layout = TiModelRowOf(*link->model()).layout();
    if (sameNames(*outgoing, layout, reporter) || (!request.replace && taken(*outgoing, *link, progress, reporter)))
        return Finished(out, ConverterFailed);

    std::vector<std::string> reached;
    for (const Outgoing &file : *outgoing) {
        std::vector<std::string> sent;
        const LinkResult result = link->send(file.file, sent);
        progress.clear();
        for (const std::string &name : sent)
            out.print(file.label + ": sent " + name + "\n");
        reached.insert(reached.end(), sent.begin(), sent.end());
        if (!result.ok) {
            const std::string confirmed = reached.empty()
                ? std::string("nothing of this run reached the calculator.")
                : "the calculator confirmed " + Joined(reached, ", ") + "; nothing after it.";
            reporter.fail(file.label, result.message + " Of this run, " + confirmed);
            break;
        }
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
