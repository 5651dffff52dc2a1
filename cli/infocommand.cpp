#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/inspect.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"

// corvane-convert info FILE...
int RunInfo(const Request &request)
{
    Reporter reporter;
    Output out;
    bool allSound = true;
    const QStringList &paths = request.files;
    // A report appended to one of the files it reports on would damage it.
    OutputGuard guard;
    for (const QString &path : paths)
        ProtectInput(guard, path);
    if (const std::optional<QString> refusal = RefusalOf(guard, Standard)) {
        reporter.fail(DisplayName(paths.first()), *refusal);
        return ConverterFailed;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::optional<QByteArray> bytes = ReadWhole(paths.at(i), reporter);
        if (!bytes)
            continue;
        const InspectReport report = InspectTiFile(*bytes, DisplayName(paths.at(i)));
        if (request.shortInfo) {
            // Named on each line when several files are listed, as grep does.
            const QString prefix = paths.size() > 1 ? DisplayName(paths.at(i)) + QStringLiteral(": ") : QString();
            for (const QString &line : report.shortLines)
                out.print(prefix + line + u'\n');
        } else {
            out.print((i > 0 ? QStringLiteral("\n") : QString()) + report.lines.join(u'\n') + u'\n');
        }
        allSound = allSound && report.sound;
    }
    return Finished(out, allSound && !reporter.failed() ? ConverterDone : ConverterFailed);
}
