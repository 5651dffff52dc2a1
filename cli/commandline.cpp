#include "cli/commandline.h"

#include "cli/commands.h"
#include "cli/report.h"
#include "cli/request.h"

// The converter's commands are rows of a table (commands.cpp), its options
// rows of another (optiontable.cpp); the request is parsed and checked in
// request.cpp. Adding either touches neither this dispatcher nor the other
// commands.
int RunConverter(const std::vector<std::string> &arguments)
{
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.outcome) {
    case CommandLine::Outcome::Print: {
        Output out;
        out.print(line.text);
        return Finished(out, ConverterDone);
    }
    case CommandLine::Outcome::WrongUsage:
        return WrongUsage(line.text);
    case CommandLine::Outcome::Run:
        break;
    }
    SetQuiet(line.request.quiet);
    return line.request.command->run(line.request);
}
