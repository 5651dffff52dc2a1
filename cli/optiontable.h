#pragma once

#include <string>
#include <string_view>
#include <vector>

class ArgumentParser;

// One option of corvane-convert, as --help lists it, as the command line
// is checked against it and as the shells complete it.
struct ConverterOption
{
    std::string name;          // the long name, without its dashes
    std::string shortName;     // one letter, or empty
    std::string valueName;     // empty for a switch
    std::string help;
    std::vector<std::string> commands;  // the commands that take it (none: every command); given to another, it is wrong usage
    std::string defaultValue;
    // An optional value, for a switch: "--fit", "--fit=V" or "--fit V" when
    // V is one of choices or, with boxValue, a box ("12x8"). The parser
    // knows no optional values, so the value is read from the hidden
    // option valueOption ("fit-box").
    std::string valueOption;
    // What its value may be, as a refusal of another says it: "a number
    // from 0 to 255"; for a list of words, the words (choices).
    std::string takes;
    std::vector<std::string> choices;   // --to's kinds, --cable's cables ...: what completion offers
    // What completes a value that is no choice.
    enum class Completes { Nothing, Files, Folders } completes = Completes::Nothing;
    bool program = false;   // the program's own (--help, --version), answered before any command
    bool boxValue = false;  // the optional value may be a box WxH
};

// Every option, in the order --help lists them.
const std::vector<ConverterOption> &ConverterOptions();
// The row of a long name; every name asked for is in the table.
const ConverterOption &ConverterOptionNamed(std::string_view name);

// Why the value given is not one the option takes: "--fit takes a box
// from 1x1 to 255x255, cover, stretch or none, not \"contain\"".
std::string RefusedValue(std::string_view option, std::string_view given);

// The table's options, and their hidden value options, on the parser.
void AddConverterOptions(ArgumentParser &parser);

// The arguments with every optional value moved to its value option.
std::vector<std::string> WithOptionalValues(std::vector<std::string> arguments);

// Whether the command line gave the option, with or without a value.
bool IsGiven(const ArgumentParser &parser, const ConverterOption &option);
