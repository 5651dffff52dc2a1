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
        PrintError("corvane-convert: " + LinkUnavailable() + "\n");
        return Finished(out, ConverterFailed);
    }
    LinkResult result;
    std::vector<ProbeLine> lines;
    if (request.cable == CableChoice::Auto) {
        lines = ProbeCables(result);
    } else {
        CalculatorLink link(request.cable);
        const LinkResult connected = link.connect();
        if (connected.ok)
            lines.push_back({link.cableName(), link.modelName()});
        else
            result = connected;
    }
    for (const ProbeLine &line : lines)
        out.print(line.cable + ": " + line.calculator + "\n");
    if (!result.ok)
        PrintError("corvane-convert: " + result.message + "\n");
    return Finished(out, result.ok ? ConverterDone : ConverterFailed);
}
