#pragma once

#include "cli/convert.h"
#include "link/calclink.h"

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;
struct ConverterCommand;

// What one run of corvane-convert is asked to do, parsed and checked in one
// place: a command gets only a request that makes sense, and every wrong
// usage (exit status 2) is found before anything is read or written.
struct Request
{
    const ConverterCommand *command = nullptr;
    QStringList files;   // the command's files; for convert, its inputs
    bool quiet = false;  // nothing on stderr but errors

    // convert
    ConvertOptions options;
    std::optional<QString> name;   // --name
    // One picture into one file, every picture into one group file, or
    // each into a file of its own in a folder.
    enum class Target { File, Group, Folder } target = Target::File;
    QString output;   // the file ("-": standard output), or the folder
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
    QString text;   // what to print, or why the usage is wrong
    Request request;
};

CommandLine ParseCommandLine(const QStringList &arguments);

// The checks of each command, named in its row of the command table.
std::optional<QString> CheckInfo(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckConvert(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckSend(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckReceive(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckScreenshot(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckProbe(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckFormats(const QCommandLineParser &parser, Request &request);
std::optional<QString> CheckThumbnail(const QCommandLineParser &parser, Request &request);
