#include "codec/bitstrings.h"

#include <algorithm>
#include <array>

namespace {

// Writes value as upper-case hexadecimal digits, at least width of them,
// ending just before end; returns where they start. end has room for 16.
char *WriteHexDigits(unsigned value, int width, char *end)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    char *start = end;
    do {
        *--start = Digits[value % 16];
        value /= 16;
    } while (value != 0);
    while (end - start < std::min(width, 16))
        *--start = '0';
    return start;
}

// The value of upper-case hexadecimal digits, as HexText writes them.
int HexValue(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 16 + (c >= 'A' ? c - 'A' + 10 : c - '0');
    return value;
}

std::string ComputeByteToBits(int n)
{
    // Each digit goes in front of the ones before it: filled from the right
    // into a string of eight, which saves growing it eight times.
    std::string bits(8, '0');
    for (int i = 7; i >= 0; --i) {
        if (n % 2)
            bits[std::size_t(i)] = '1';
        n /= 2;
    }
    return bits;
}

} // namespace

std::string ByteToBits(int n)
{
    // Every byte of a picture passes here: the 256 answers are worked out
    // once, and eight characters are copied without an allocation.
    static const std::array<std::string, 256> known = [] {
        std::array<std::string, 256> table;
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = ComputeByteToBits(i);
        return table;
    }();
    return n >= 0 && n < 256 ? known[std::size_t(n)] : ComputeByteToBits(n);
}

std::string HexText(unsigned value, int width)
{
    char text[16];
    const char *start = WriteHexDigits(value, width, text + 16);
    std::string hex(start, std::size_t(text + 16 - start));
    if (int(hex.size()) < width)
        hex.insert(0, std::size_t(width) - hex.size(), '0');
    return hex;
}

std::string WordToBits(std::int16_t w)
{
    // A negative word gives its four-digit two's-complement form. The
    // digits stay on the stack: this runs once for every two bytes of a
    // bitmap.
    char text[16];
    const std::string_view hex(WriteHexDigits(static_cast<std::uint16_t>(w), 4, text + 16), 4);
    const int low = HexValue(hex.substr(2));
    const int high = HexValue(hex.substr(0, 2));
    return ByteToBits(low) + ByteToBits(high);
}

int BitsToByte(std::string_view s)
{
    int value = 0;
    for (int k = 1; k <= 8; ++k) {
        const int position = 9 - k;   // one-based; position 8 is the least significant bit
        if (std::size_t(position) <= s.size() && s[std::size_t(position) - 1] == '1')
            value += 1 << (k - 1);
    }
    return value;
}

FileByte ReadFileByte(ByteView file, std::int64_t offset, ByteMode mode)
{
    if (offset < 0 || std::uint64_t(offset) >= file.size())
        return {};
    const auto value = std::to_integer<unsigned>(file[std::size_t(offset)]);
    if (mode == ByteMode::Hex)
        return HexText(value, 2);
    return int(value);
}
