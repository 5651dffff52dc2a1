#include "cli/argumentparser.h"

#include "common/text.h"

#include <algorithm>

namespace {

std::u32string characters(std::string_view text)
{
    std::u32string out;
    for (std::size_t at = 0; at < text.size();)
        out += NextCharacter(text, at);
    return out;
}

std::string utf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text)
        out += Utf8Of(c);
    return out;
}

bool space(char32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0;
}

// The lines of one entry of --help: its names in a column width wide
// (running on under themselves when longer), its description wrapped
// beside them so that no line passes column 79: at the last space before
// it, or in the middle of a word longer than a line. A line never starts
// with the space it broke at; the character after a break is taken into
// the next line without being counted or looked at as a place to break,
// as the help has always been laid out.
std::string wrapped(std::u32string_view names, std::size_t width, std::u32string_view description)
{
    constexpr std::u32string_view Indent = U"  ";
    std::size_t nameAt = 0;
    const auto nextNames = [&] {
        const std::u32string_view part = names.substr(std::min(nameAt, names.size()), width);
        nameAt += part.size();
        return part;
    };
    std::u32string text;
    const std::ptrdiff_t most = 79 - std::ptrdiff_t(Indent.size() + width + 1);
    const std::size_t length = description.size();
    std::size_t lineStart = 0;
    std::ptrdiff_t lastSpace = -1;
    std::ptrdiff_t column = 0;
    for (std::size_t i = 0; i < length; ++i) {
        ++column;
        const char32_t c = description[i];
        if (space(c))
            lastSpace = std::ptrdiff_t(i);
        std::ptrdiff_t end = -1;
        std::size_t next = 0;
        if (column > most && lastSpace != -1) {
            end = lastSpace;
            next = std::size_t(lastSpace) + 1;
        } else if ((column > most - 1 && lastSpace == -1) || i == length - 1) {
            end = std::ptrdiff_t(i) + 1;
            next = i + 1;
        } else if (c == '\n') {
            end = std::ptrdiff_t(i);
            next = i + 1;
        }
        if (end == -1)
            continue;
        std::u32string label(nextNames());
        label.resize(std::max(label.size(), width), U' ');
        text += std::u32string(Indent) + label + U' ';
        text += std::u32string(description.substr(lineStart, std::size_t(end) - lineStart)) + U'\n';
        column = 0;
        lastSpace = -1;
        lineStart = next;
        if (lineStart < length && space(description[lineStart]))
            ++lineStart;
        i = lineStart;
    }
    while (nameAt < names.size())
        text += std::u32string(Indent) + std::u32string(nextNames()) + U'\n';
    return utf8(text);
}

} // namespace

void ArgumentParser::addOption(Option option)
{
    for (const std::string &name : option.names)
        m_names.emplace(name, m_options.size());
    m_options.push_back(std::move(option));
}

void ArgumentParser::addPositional(Positional positional)
{
    if (positional.syntax.empty())
        positional.syntax = positional.name;
    m_positionals.push_back(std::move(positional));
}

const ArgumentParser::Option *ArgumentParser::find(std::string_view name, std::size_t *index) const
{
    const auto found = m_names.find(std::string(name));
    if (found == m_names.end())
        return nullptr;
    if (index)
        *index = found->second;
    return &m_options[found->second];
}

bool ArgumentParser::found(std::string_view name)
{
    std::size_t index = 0;
    if (!find(name, &index)) {
        m_unknown.emplace_back(name);
        return false;
    }
    m_given.push_back(index);
    return true;
}

bool ArgumentParser::takeValue(std::string_view name, const std::string &argument, std::size_t &next,
                               const std::vector<std::string> &arguments)
{
    std::size_t index = 0;
    const Option *option = find(name, &index);
    if (!option)
        return true;
    const std::size_t assign = argument.find('=');
    if (option->valueName.empty()) {
        if (assign == std::string::npos)
            return true;
        m_error = "Unexpected value after '" + argument.substr(0, assign) + "'.";
        return false;
    }
    if (assign != std::string::npos) {
        m_values[index].push_back(argument.substr(assign + 1));
        return true;
    }
    if (++next == arguments.size()) {
        m_error = "Missing value after '" + argument + "'.";
        return false;
    }
    m_values[index].push_back(arguments[next]);
    return true;
}

bool ArgumentParser::parse(const std::vector<std::string> &arguments)
{
    m_given.clear();
    m_values.clear();
    m_positional.clear();
    m_unknown.clear();
    m_error.clear();
    bool wrong = false;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (onlyFiles) {
            m_positional.push_back(argument);
        } else if (argument.starts_with("--")) {
            if (argument.size() == 2) {
                onlyFiles = true;
                continue;
            }
            const std::string rest = argument.substr(2);
            const std::string name = rest.substr(0, rest.find('='));
            if (!found(name) || !takeValue(name, argument, i, arguments))
                wrong = true;
        } else if (argument.starts_with('-') && argument.size() > 1) {
            // "-abc": -a -b -c, or -a's value "bc" when it takes one.
            std::string name;
            bool valueFound = false;
            for (std::size_t at = 1; at < argument.size();) {
                const std::size_t start = at;
                NextCharacter(argument, at);
                name = argument.substr(start, at - start);
                std::size_t index = 0;
                if (!found(name)) {
                    wrong = true;
                    continue;
                }
                find(name, &index);
                const bool more = at < argument.size();
                if (!m_options[index].valueName.empty()) {
                    if (more) {
                        if (argument[at] == '=')
                            ++at;
                        m_values[index].push_back(argument.substr(at));
                        valueFound = true;
                    }
                    break;
                }
                if (more && argument[at] == '=')
                    break;
            }
            if (!valueFound && !takeValue(name, argument, i, arguments))
                wrong = true;
        } else {
            m_positional.push_back(argument);
        }
    }
    return !wrong;
}

std::string ArgumentParser::errorText() const
{
    if (!m_error.empty())
        return m_error;
    if (m_unknown.size() == 1)
        return "Unknown option '" + m_unknown.front() + "'.";
    if (m_unknown.size() > 1)
        return "Unknown options: " + Joined(m_unknown, ", ") + ".";
    return {};
}

bool ArgumentParser::isSet(std::string_view name) const
{
    std::size_t index = 0;
    return find(name, &index) && std::find(m_given.begin(), m_given.end(), index) != m_given.end();
}

std::string ArgumentParser::value(std::string_view name) const
{
    std::size_t index = 0;
    const Option *option = find(name, &index);
    if (!option)
        return {};
    if (const auto given = m_values.find(index); given != m_values.end() && !given->second.empty())
        return given->second.back();
    return option->defaultValue;
}

std::string ArgumentParser::helpText(std::string_view program) const
{
    std::string usage(program);
    if (!m_options.empty())
        usage += " [options]";
    for (const Positional &positional : m_positionals)
        usage += " " + positional.syntax;
    std::string text = "Usage: " + usage + "\n";
    if (!m_description.empty())
        text += m_description + "\n";
    text += "\n";
    if (!m_options.empty())
        text += "Options:\n";
    std::vector<std::u32string> labels;
    std::size_t longest = 0;
    for (const Option &option : m_options) {
        if (option.hidden)
            continue;
        std::vector<std::string> spelled;
        for (const std::string &name : option.names)
            spelled.push_back((CharacterCount(name) == 1 ? "-" : "--") + name);
        std::string label = Joined(spelled, ", ");
        if (!option.valueName.empty())
            label += " <" + option.valueName + ">";
        labels.push_back(characters(label));
        longest = std::max(longest, labels.back().size());
    }
    const std::size_t width = std::min<std::size_t>(50, longest + 1);
    std::size_t shown = 0;
    for (const Option &option : m_options) {
        if (!option.hidden)
            text += wrapped(labels[shown++], width, characters(option.description));
    }
    if (!m_positionals.empty()) {
        if (!m_options.empty())
            text += "\n";
        text += "Arguments:\n";
        for (const Positional &positional : m_positionals)
            text += wrapped(characters(positional.name), width, characters(positional.description));
    }
    return text;
}
