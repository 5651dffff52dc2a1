#include "bitstrings.h"

#include <QIODevice>

QString ByteToBits(int n)
{
    QString bits;
    for (int i = 0; i < 8; ++i) {
        bits.prepend(n % 2 ? u'1' : u'0');
        n /= 2;
    }
    return bits;
}

QString HexText(unsigned value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, u'0');
}

QString WordToBits(std::int16_t w)
{
    // A negative word gives its four-digit two's-complement form.
    const QString hex = HexText(static_cast<std::uint16_t>(w), 4);
    const int low = hex.right(2).toInt(nullptr, 16);
    const int high = hex.left(2).toInt(nullptr, 16);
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
    char byte;
    if (offset < 0 || !file.seek(offset) || !file.getChar(&byte))
        return {};
    const auto value = static_cast<unsigned char>(byte);
    if (mode == ByteMode::Hex)
        return HexText(value, 2);
    return int(value);
}
