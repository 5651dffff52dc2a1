#pragma once

#include <string>
#include <vector>

// Exit statuses of corvane-convert.
enum ConverterStatus {
    ConverterDone = 0,
    ConverterFailed = 1,       // an input failed, or a checked file is not sound
    ConverterWrongUsage = 2,
};

// Runs corvane-convert on its arguments, the program's name first. Writes
// reports to stdout and one line per failure to stderr.
int RunConverter(const std::vector<std::string> &arguments);
