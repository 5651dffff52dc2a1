#pragma once

#include "cli/convert.h"
#include "link/calclink.h"

#include <optional>
#include <string>
#include <vector>

class ArgumentParser;
struct ConverterCommand;

// What one run of corvane-convert is asked to do, parsed and checked in one
// place: a command gets only a request that makes sense, and every wrong
// usage (exit status 2) is found before anything is read or written.
// Paths and names are UTF-8, as the command line gave them.
struct Request
{
    const ConverterCommand *command = nullptr;
    std::vector<std::string> files;   // the command's files; for convert, its inputs
    bool quiet = false;  // nothing on stderr but errors

    // convert
    ConvertOptions options;
    std::optional<std::string> name;   // --name
    // One picture into one file, every picture into one group file, or
    // each into a file of its own in a folder.
    enum class Target { File, Group, Folder } target = Target::File;
    std::string output;   // the file ("-": standard output), or the folder
    // The kind of every output; unset only for a folder without --to,
    // where each picture's own kind decides.
    std::optional<OutputKind> kind;
    // --frame: the frame of an animated image, from 1; unset, the first,
    // or every frame into a group.
    std::optional<int> frame;

    // send, receive, screenshot and probe: the cable; receive: the folder
    // (output) for the pictures named in files, or a listing without them.
    CableChoice cable = CableChoice::Auto;
    bool replace = false;   // send --replace: over variables of the same names
    int scale = 1;   // --scale, for the kinds it enlarges

    // info
    bool shortInfo = false;   // --short

    // thumbnail: files holds the input, output the PNG
    int thumbnailSize = 0;
};

// The command line as a request to run, a text to print (--help,
// --version) or wrong usage.
struct CommandLine
{
    enum class Outcome { Run, Print, WrongUsage } outcome = Outcome::WrongUsage;
    std::string text;   // what to print, or why the usage is wrong
    Request request;
};

// arguments: the program's name as it was run, then its arguments.
CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

// The checks of each command, named in its row of the command table.
std::optional<std::string> CheckInfo(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckConvert(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckSend(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckReceive(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckScreenshot(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckProbe(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckFormats(const ArgumentParser &parser, Request &request);
std::optional<std::string> CheckThumbnail(const ArgumentParser &parser, Request &request);
