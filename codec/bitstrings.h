#pragma once

// Conversions between bytes and bit strings ("0"/"1" text, most significant
// bit first, so a row's bit string reads left to right like its pixels).

#include "common/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

std::string ByteToBits(int n);

// w holds two file bytes b0, b1 as a little-endian signed word; the result
// is the 16 bits of b0 then b1, each byte most significant bit first.
std::string WordToBits(std::int16_t w);

// The first 8 characters of s, read left-aligned: missing positions count as 0.
int BitsToByte(std::string_view s);

enum class ByteMode { Value = 2, Hex = 3 };

// What ReadFileByte gives: nothing, a value, or its digits.
using FileByte = std::variant<std::monostate, int, std::string>;

// The byte at zero-based offset of an open file's bytes: an int 0..255
// for ByteMode::Value, two upper-case hexadecimal digits for ByteMode::Hex.
// Nothing (std::monostate) when no byte can be read there.
FileByte ReadFileByte(ByteView file, std::int64_t offset, ByteMode mode);

// Upper-case hexadecimal text, padded on the left with "0" to width digits.
std::string HexText(unsigned value, int width);
