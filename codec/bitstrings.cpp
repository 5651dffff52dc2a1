#include "codec/bitstrings.h"

#include <QIODevice>

#include <array>

namespace {

// Writes value as upper-case hexadecimal digits, at least width of them,
// ending just before end; returns where they start. end has room for 16.
char16_t *WriteHexDigits(unsigned value, int width, char16_t *end)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    char16_t *start = end;
    do {
        *--start = Digits[value % 16];
        value /= 16;
    } while (value != 0);
    while (end - start < qMin(width, 16))
        *--start = u'0';
    return start;
}

// The value of upper-case hexadecimal digits, as HexText writes them.
int HexValue(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = value * 16 + (c >= u'A' ? c.unicode() - u'A' + 10 : c.unicode() - u'0');
    return value;
}

QString ComputeByteToBits(int n)
{
    // Each digit goes in front of the ones before it: filled from the right
    // into a string of eight, which saves growing it eight times.
    QString bits(8, u'0');
    for (int i = 7; i >= 0; --i) {
        if (n % 2)
            bits[i] = u'1';
        n /= 2;
    }
    return bits;
}

} // namespace

QString ByteToBits(int n)
{
    // Every byte of a picture passes here: the 256 answers are worked out
    // once and then shared, which costs no allocation.
    static const std::array<QString, 256> known = [] {
        std::array<QString, 256> table;
        for (int i = 0; i < 256; ++i)
            table[i] = ComputeByteToBits(i);
        return table;
    }();
    return n >= 0 && n < 256 ? known[n] : ComputeByteToBits(n);
}

QString HexText(unsigned value, int width)
{
    char16_t text[16];
    const char16_t *start = WriteHexDigits(value, width, text + 16);
    return QString(reinterpret_cast<const QChar *>(start), text + 16 - start).rightJustified(width, u'0');
}

QString WordToBits(std::int16_t w)
{
    // A negative word gives its four-digit two's-complement form. The text
    // stays on the stack: this runs once for every two bytes of a bitmap.
    char16_t text[16];
    const QStringView hex(WriteHexDigits(static_cast<std::uint16_t>(w), 4, text + 16), text + 16);
    const int low = HexValue(hex.right(2));
    const int high = HexValue(hex.left(2));
    return ByteToBits(low) + ByteToBits(high);
}

int BitsToByte(const QString &s)
{
    int value = 0;
    for (int k = 1; k <= 8; ++k) {
        const int position = 9 - k;   // one-based; position 8 is the least significant bit
        if (position <= s.size() && s.at(position - 1) == u'1')
            value += 1 << (k - 1);
    }
    return value;
}

QVariant ReadFileByte(QIODevice &file, qint64 offset, ByteMode mode)
{
    // Checked first: a QBuffer warns about every seek past its end.
    char byte;
    if (offset < 0 || (!file.isSequential() && offset >= file.size()))
        return {};
    if (!file.seek(offset) || !file.getChar(&byte))
        return {};
    const auto value = static_cast<unsigned char>(byte);
    if (mode == ByteMode::Hex)
        return HexText(value, 2);
    return int(value);
}
