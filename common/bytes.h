#pragma once

// Numbers in the bytes of a file, for every layout the programs read and
// write: the TI link files (68k and Z80) and Windows bitmaps. A read past
// the end, or before the start, gives 0, so a reader of hostile input
// needs no bounds check of its own before each field.

#include <QByteArray>
#include <QByteArrayView>

inline int ByteAt(QByteArrayView bytes, qint64 at)
{
    return at >= 0 && at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

inline quint16 Le16At(QByteArrayView bytes, qint64 at)
{
    return quint16(ByteAt(bytes, at) | ByteAt(bytes, at + 1) << 8);
}

inline quint16 Be16At(QByteArrayView bytes, qint64 at)
{
    return quint16(ByteAt(bytes, at) << 8 | ByteAt(bytes, at + 1));
}

inline quint32 Le32At(QByteArrayView bytes, qint64 at)
{
    return quint32(Le16At(bytes, at)) | quint32(Le16At(bytes, at + 2)) << 16;
}

inline void AppendLe16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8 & 0xFF));
}

inline void AppendBe16(QByteArray &out, quint32 value)
{
    out.append(char(value >> 8 & 0xFF)).append(char(value & 0xFF));
}

inline void AppendLe32(QByteArray &out, quint32 value)
{
    AppendLe16(out, value & 0xFFFF);
    AppendLe16(out, value >> 16);
}

// The checksum of every TI link file: the low 16 bits of the sum of the
// bytes as unsigned numbers.
inline quint16 ByteSum(QByteArrayView bytes)
{
    quint32 sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return quint16(sum & 0xFFFF);
}
