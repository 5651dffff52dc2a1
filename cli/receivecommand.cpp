#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/linkconsole.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "codec/tifamily.h"
#include "io/outputguard.h"

#include <QDir>
#include <QFileInfo>

// corvane-convert receive [--output-dir DIR] [NAME...]: the calculator's
// pictures listed, or the named ones copied into files of its own kind.

namespace {

// The picture a user's NAME means: "main\pic", or "pic" in any folder
// when only one holds it; the calculator knows no case in names.
const CalcVariable *find(const QList<CalcVariable> &pictures, const QString &name)
{
    const CalcVariable *only = nullptr;
    int matches = 0;
    for (const CalcVariable &var : pictures) {
        if (var.fullName().compare(name, Qt::CaseInsensitive) == 0)
            return &var;
        if (var.name.compare(name, Qt::CaseInsensitive) == 0) {
            only = &var;
            ++matches;
        }
    }
    return matches == 1 ? only : nullptr;
}

// The folder the pictures go into, made now, before anything comes over,
// as convert --output-dir makes its own; the part this run made, which
// goes again when nothing is written there. Nothing when it cannot be.
struct MadeFolder
{
    bool ready = false;
    QStringList made;   // the folders this run made, innermost first
};

MadeFolder makeFolder(const QString &path)
{
    MadeFolder folder;
    QString missing = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(missing) && !missing.isEmpty() && missing != u"/") {
        folder.made << missing;
        missing = QFileInfo(missing).path();
    }
    folder.ready = QDir().mkpath(path) && QFileInfo(path).isDir();
    return folder;
}

void removeEmpty(const MadeFolder &folder)
{
    for (const QString &made : folder.made) {
        if (!QDir().rmdir(made))
            return;
    }
}

} // namespace

int RunReceive(const Request &request)
{
    Reporter reporter;
    Output out;
    MadeFolder folder;
    if (!request.files.isEmpty()) {
        folder = makeFolder(request.output);
        if (!folder.ready) {
            removeEmpty(folder);
            reporter.fail(DisplayName(request.output), QStringLiteral("The folder cannot be created."));
            return Finished(out, ConverterFailed);
        }
    }
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link) {
        removeEmpty(folder);
        return ConverterFailed;
    }
    QList<CalcVariable> pictures;
    if (const LinkResult listed = link->pictures(pictures); !listed.ok) {
        progress.clear();
        reporter.fail(link->modelName(), listed.message);
        removeEmpty(folder);
        return Finished(out, ConverterFailed);
    }
    progress.clear();
    if (request.files.isEmpty()) {
        // The names are the calculator's: what a terminal would take for a
        // command is shown escaped.
        for (const CalcVariable &var : pictures)
            out.print(QStringLiteral("%1\t%2 bytes\n").arg(QtText(TiPrintableName(CoreText(var.fullName()))), QString::number(var.size)));
        return Finished(out, ConverterDone);
    }

    const QString suffix = QtText(std::string(TiPictureOfModel(*link->model()).id));
    OutputGuard guard;
    Outputs outputs(guard, reporter, out, false);
    int written = 0;
    for (const QString &name : request.files) {
        const CalcVariable *var = find(pictures, name);
        if (!var) {
            QStringList names;
            for (const CalcVariable &p : pictures)
                names << QtText(TiPrintableName(CoreText(p.fullName())));
            reporter.fail(name, QStringLiteral("The %1 holds no such picture (it holds %2).")
                                    .arg(link->modelName(), names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
            continue;
        }
        // The name is the calculator's: kept to letters, digits and _, it
        // can name no other folder, hidden file or device.
        const QString path = QDir(request.output).filePath(QtText(TiFileNameOf(CoreText(var->name))) + u'.' + suffix);
        const QString shown = QtText(TiPrintableName(CoreText(var->fullName())));
        if (const std::optional<std::string> refusal = guard.refusal(CoreText(path))) {
            reporter.fail(shown, QtText(*refusal));
            continue;
        }
        QByteArray file;
        const LinkResult received = link->receive(*var, file);
        progress.clear();
        if (!received.ok) {
            reporter.fail(shown, received.message + QStringLiteral(" Nothing was written."));
            continue;
        }
        outputs.write(path, file, shown);
        ++written;
    }
    outputs.commit();
    if (written == 0)
        removeEmpty(folder);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
