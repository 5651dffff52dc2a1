/*
 * Puts together and pads the text of messages and tables, and turns numbers into text and back.
 * IntOf and DoubleOf share numberOf, which has numberPart trim the text and then wants from_chars
 * to use up all that is left. Nothing here keeps state, and a failed parse is an empty optional,
 * so it can't be mistaken for zero.
 */
#include "cli/texts.h"

#include "common/text.h"

#include <charconv>
#include <climits>
#include <system_error>

std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A "%" without a matching argument is copied as it stands: "%1 of %2" with only "a" gives
        // "a of %2". Just one digit is read, so "%10" is argument 1 followed by "0".
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9'
            && std::size_t(pattern[i + 1] - '1') < arguments.size()) {
            text += arguments.begin()[pattern[i + 1] - '1'];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

std::string Listed(const std::vector<std::string> &items, std::string_view conjunction)
{
    if (items.empty())
        return {};
    if (items.size() == 1)
        return items.front();
    const std::vector<std::string> first(items.begin(), items.end() - 1);
    return Joined(first, ", ") + " " + std::string(conjunction) + " " + items.back();
}

std::size_t TextWidth(std::string_view text)
{
    std::size_t width = 0;
    // The loop has no step of its own: NextCharacter moves at past the character it reads.
    for (std::size_t at = 0; at < text.size();)
        width += NextCharacter(text, at) > 0xFFFF ? 2 : 1;
    return width;
}

std::string LeftJustified(std::string_view text, std::size_t width)
{
    const std::size_t has = TextWidth(text);
    // The sizes are unsigned, so a text of 5 columns in a width of 3 would wrap to a huge count;
    // it gets no padding and is not cut.
    return std::string(text) + std::string(has < width ? width - has : 0, ' ');
}

std::string RightJustified(std::string_view text, std::size_t width)
{
    const std::size_t has = TextWidth(text);
    return std::string(has < width ? width - has : 0, ' ') + std::string(text);
}

std::string NumberText(double value)
{
    char buffer[64];
    const std::to_chars_result made = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // to_chars writes no terminating null, so made.ptr marks the end.
    return std::string(buffer, made.ptr);
}

namespace {

bool space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the spaces around it and a leading "+", for from_chars
// (which takes neither); nothing when only a sign is left.
std::optional<std::string_view> numberPart(std::string_view text)
{
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would lose its plus and be read as -5.
        if (text.starts_with('-') || text.starts_with('+'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

template<typename Number>
std::optional<Number> numberOf(std::string_view text)
{
    const std::optional<std::string_view> number = numberPart(text);
    if (!number)
        return std::nullopt;
    Number value = 0;
    const std::from_chars_result read = std::from_chars(number->data(), number->data() + number->size(), value);
    // Stopping early is a failure too: "12x" reads 12 but leaves "x".
    if (read.ec != std::errc() || read.ptr != number->data() + number->size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> IntOf(std::string_view text)
{
    return numberOf<int>(text);
}

std::optional<double> DoubleOf(std::string_view text)
{
    return numberOf<double>(text);
}
