#pragma once

// The converter's command line, read as it has always been read:
// "--name" and "--name=value" for long options, "-n" for short ones,
// "-abc" for three of them and "-ovalue" or "-o=value" for a short one's
// value, a value as the next argument whatever it starts with, options
// after the files as before them, "-" a file (standard input) and
// everything after "--" a file. And its --help: the usage, a description,
// then every option and the arguments, each description wrapped beside
// its names into 79 columns.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ArgumentParser
{
public:
    struct Option
    {
        std::vector<std::string> names;   // "o", "output": one letter for a short name
        std::string valueName;            // empty for a switch
        std::string description;
        std::string defaultValue;         // value() when it is not given
        bool hidden = false;              // left out of --help
    };
    struct Positional
    {
        std::string name;
        std::string description;
        std::string syntax;               // in the usage line; the name when empty
    };

    void setDescription(std::string description) { m_description = std::move(description); }
    void addOption(Option option);
    void addPositional(Positional positional);

    // arguments: the program's name, then its arguments. False when one
    // is wrong: errorText() says which.
    bool parse(const std::vector<std::string> &arguments);
    std::string errorText() const;

    // By any of the option's names.
    bool isSet(std::string_view name) const;
    // The last value given, or the default.
    std::string value(std::string_view name) const;
    const std::vector<std::string> &positionalArguments() const { return m_positional; }

    std::string helpText(std::string_view program) const;

private:
    const Option *find(std::string_view name, std::size_t *index = nullptr) const;
    // Counts the option as given: false, remembered, for a name it has not.
    bool found(std::string_view name);
    // The value of the option just found, from after "=" in argument or
    // from the next argument; false when none is there, or a switch has one.
    bool takeValue(std::string_view name, const std::string &argument, std::size_t &next,
                   const std::vector<std::string> &arguments);

    std::string m_description;
    std::vector<Option> m_options;
    std::vector<Positional> m_positionals;
    std::unordered_map<std::string, std::size_t> m_names;

    std::vector<std::size_t> m_given;   // the options found, in order
    std::unordered_map<std::size_t, std::vector<std::string>> m_values;
    std::vector<std::string> m_positional;
    std::vector<std::string> m_unknown;
    std::string m_error;
};
