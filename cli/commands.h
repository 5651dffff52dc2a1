#pragma once

#include <optional>
#include <string>
#include <vector>

class ArgumentParser;
struct Request;

// One command of corvane-convert: its name, its lines in --help, the
// checks of its files and options and what it does.
struct ConverterCommand
{
    std::string name;
    std::string usage;   // synopses, then what it does, indented; each line ends in \n
    // Why the request makes no sense for this command beyond what the option
    // table decides, or nothing; completes the request from the options.
    std::optional<std::string> (*check)(const ArgumentParser &parser, Request &request);
    // The exit status; the request has passed check.
    int (*run)(const Request &request);
    // The files it takes after its options, as the shells complete them.
    enum class Operands { None, TiFiles, Pictures, AnyFile } operands = Operands::None;
};

// Every command, in the order --help lists them.
const std::vector<ConverterCommand> &ConverterCommands();

// The commands, one file each.
int RunInfo(const Request &request);
int RunConvert(const Request &request);
int RunSend(const Request &request);
int RunReceive(const Request &request);
int RunScreenshot(const Request &request);
int RunProbe(const Request &request);
int RunFormats(const Request &request);
int RunThumbnail(const Request &request);

// What formats prints: a line for every kind of file, under its heads.
std::string FormatsTable();
