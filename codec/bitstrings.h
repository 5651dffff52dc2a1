#pragma once

// Conversions between bytes and bit strings ("0"/"1" text, most significant
// bit first, so a row's bit string reads left to right like its pixels).

#include <QString>
#include <QVariant>
#include <cstdint>

class QIODevice;

QString ByteToBits(int n);

// w holds two file bytes b0, b1 as a little-endian signed word; the result
// is the 16 bits of b0 then b1, each byte most significant bit first.
QString WordToBits(std::int16_t w);

// The first 8 characters of s, read left-aligned: missing positions count as 0.
int BitsToByte(const QString &s);

enum class ByteMode { Value = 2, Hex = 3 };

// The byte at zero-based offset of an open file: an int 0..255 for
// ByteMode::Value, two upper-case hexadecimal digits for ByteMode::Hex.
// An invalid QVariant when no byte can be read there.
QVariant ReadFileByte(QIODevice &file, qint64 offset, ByteMode mode);

// Upper-case hexadecimal text, padded on the left with "0" to width digits.
QString HexText(unsigned value, int width);
