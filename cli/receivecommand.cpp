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

} // namespace

int RunReceive(const Request &request)
{
    Reporter reporter;
    Output out;
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link)
        return ConverterFailed;
    QList<CalcVariable> pictures;
    if (const LinkResult listed = link->pictures(pictures); !listed.ok) {
        progress.clear();
        reporter.fail(link->modelName(), listed.message);
        return Finished(out, ConverterFailed);
    }
    progress.clear();
    if (request.files.isEmpty()) {
        for (const CalcVariable &var : pictures)
            out.print(QStringLiteral("%1\t%2 bytes\n").arg(var.fullName(), QString::number(var.size)));
        return Finished(out, ConverterDone);
    }

    const QString suffix = QLatin1String(TiModelFactsOf(link->model()).pictureSuffix);
    OutputGuard guard;
    Outputs outputs(guard, reporter, out, false);
    for (const QString &name : request.files) {
        const CalcVariable *var = find(pictures, name);
        if (!var) {
            QStringList names;
            for (const CalcVariable &p : pictures)
                names << p.fullName();
            reporter.fail(name, QStringLiteral("The %1 holds no such picture (it holds %2).")
                                    .arg(link->modelName(), names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
            continue;
        }
        // The name is the calculator's: kept to letters, digits and _, it
        // can name no other folder, hidden file or device.
        const QString path = QDir(request.output).filePath(QtText(TiFileNameOf(CoreText(var->name))) + u'.' + suffix);
        if (const std::optional<std::string> refusal = guard.refusal(CoreText(path))) {
            reporter.fail(var->fullName(), QtText(*refusal));
            continue;
        }
        QByteArray file;
        const LinkResult received = link->receive(*var, file);
        progress.clear();
        if (!received.ok) {
            reporter.fail(var->fullName(), received.message);
            continue;
        }
        outputs.write(path, file, var->fullName());
    }
    outputs.commit();
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
