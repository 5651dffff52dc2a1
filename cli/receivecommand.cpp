#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/folders.h"
#include "cli/linkconsole.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "codec/tifamily.h"
#include "common/text.h"
#include "io/outputguard.h"

// corvane-convert receive [--output-dir DIR] [NAME...]: the calculator's
// pictures listed, or the named ones copied into files of its own kind.

namespace {

// The picture a user's NAME means: "main\pic", or "pic" in any folder
// when only one holds it; the calculator knows no case in names.
const CalcVariable *find(const std::vector<CalcVariable> &pictures, const std::string &name)
{
    const std::string wanted = LowerCase(name);
    const CalcVariable *only = nullptr;
    int matches = 0;
    for (const CalcVariable &var : pictures) {
        if (LowerCase(var.fullName()) == wanted)
            return &var;
        if (LowerCase(var.name) == wanted) {
            only = &var;
            ++matches;
        }
    }
    return matches == 1 ? only : nullptr;
}

} // namespace

int RunReceive(const Request &request)
{
    const std::vector<std::string> &wanted = request.files;
    const std::string &folderPath = request.output;
    Reporter reporter;
    Output out;
    // The folder the pictures go into, made now, before anything comes
    // over, as convert --output-dir makes its own.
    MadeFolder folder;
    if (!wanted.empty() && !folder.make(folderPath)) {
        folder.removeIfEmpty();
        reporter.fail(DisplayName(folderPath), "The folder cannot be created.");
        return Finished(out, ConverterFailed);
    }
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link) {
        folder.removeIfEmpty();
        return ConverterFailed;
    }
    std::vector<CalcVariable> pictures;
    if (const LinkResult listed = link->pictures(pictures); !listed.ok) {
        progress.clear();
        reporter.fail(link->modelName(), listed.message);
        folder.removeIfEmpty();
        return Finished(out, ConverterFailed);
    }
    progress.clear();
    if (wanted.empty()) {
        // The names are the calculator's: what a terminal would take for a
        // command is shown escaped.
        for (const CalcVariable &var : pictures)
            out.print(TiPrintableName(var.fullName()) + "\t" + std::to_string(var.size) + " bytes\n");
        return Finished(out, ConverterDone);
    }

    const std::string suffix(TiPictureOfModel(*link->model()).id);
    OutputGuard guard;
    Outputs outputs(guard, reporter, out, false);
    int written = 0;
    for (const std::string &name : wanted) {
        const CalcVariable *var = find(pictures, name);
        if (!var) {
            std::vector<std::string> names;
            for (const CalcVariable &p : pictures)
                names.push_back(TiPrintableName(p.fullName()));
            reporter.fail(name, "The " + link->modelName() + " holds no such picture (it holds "
                                    + (names.empty() ? std::string("none") : Joined(names, ", ")) + ").");
            continue;
        }
        // The name is the calculator's: kept to letters, digits and _, it
        // can name no other folder, hidden file or device.
        const std::string path = PathInFolder(folderPath, TiFileNameOf(var->name) + "." + suffix);
        const std::string shown = TiPrintableName(var->fullName());
        if (const std::optional<std::string> refusal = guard.refusal(path)) {
            reporter.fail(shown, *refusal);
            continue;
        }
        Bytes file;
        const LinkResult received = link->receive(*var, file);
        progress.clear();
        if (!received.ok) {
            reporter.fail(shown, received.message + " Nothing was written.");
            continue;
        }
        outputs.write(path, file, shown);
        ++written;
    }
    outputs.commit();
    if (written == 0)
        folder.removeIfEmpty();
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
