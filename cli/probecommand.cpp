#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/report.h"
#include "cli/request.h"
#include "link/calclink.h"

// corvane-convert probe: each cable plugged in and the calculator on it.

int RunProbe(const Request &request)
{
    Output out;
    if (!LinkSupported()) {
        PrintError(QStringLiteral("corvane-convert: %1\n").arg(LinkUnavailable()));
        return Finished(out, ConverterFailed);
    }
    LinkResult result;
    QList<ProbeLine> lines;
    if (request.cable == CableChoice::Auto) {
        lines = ProbeCables(result);
    } else {
        CalculatorLink link(request.cable);
        const LinkResult connected = link.connect();
        if (connected.ok)
            lines << ProbeLine{link.cableName(), link.modelName()};
        else
            result = connected;
    }
    for (const ProbeLine &line : lines)
        out.print(QStringLiteral("%1: %2\n").arg(line.cable, line.calculator));
    if (!result.ok)
        PrintError(QStringLiteral("corvane-convert: %1\n").arg(result.message));
    return Finished(out, result.ok ? ConverterDone : ConverterFailed);
}
