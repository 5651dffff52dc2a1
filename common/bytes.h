#pragma once

// Bytes as every layer passes them: a span to read, a vector made. And
// the numbers in them, for every layout the programs read and write: the
// TI link files (68k and Z80), the TI-84 Evo's, the CE Python's images and
// Windows bitmaps. A read past the end, or before the start, gives 0, so
// a reader of hostile input needs no bounds check of its own before each
// field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

using ByteView = std::span<const std::byte>;
using Bytes = std::vector<std::byte>;

// The bytes of text, as they stand.
inline ByteView BytesOfText(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Bytes as text, one character a byte.
inline std::string_view TextOfBytes(ByteView bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

inline int ByteAt(ByteView bytes, std::int64_t at)
{
    return at >= 0 && std::uint64_t(at) < bytes.size() ? std::to_integer<int>(bytes[std::size_t(at)]) : 0;
}

inline std::uint16_t Le16At(ByteView bytes, std::int64_t at)
{
    return std::uint16_t(ByteAt(bytes, at) | ByteAt(bytes, at + 1) << 8);
}

inline std::uint16_t Be16At(ByteView bytes, std::int64_t at)
{
    return std::uint16_t(ByteAt(bytes, at) << 8 | ByteAt(bytes, at + 1));
}

inline std::uint32_t Le24At(ByteView bytes, std::int64_t at)
{
    return std::uint32_t(Le16At(bytes, at)) | std::uint32_t(ByteAt(bytes, at + 2)) << 16;
}

inline std::uint32_t Le32At(ByteView bytes, std::int64_t at)
{
    return std::uint32_t(Le16At(bytes, at)) | std::uint32_t(Le16At(bytes, at + 2)) << 16;
}

// The bytes from at on, at most count of them; none where at is outside.
inline ByteView BytesAt(ByteView bytes, std::int64_t at, std::int64_t count)
{
    if (at < 0 || count <= 0 || std::uint64_t(at) >= bytes.size())
        return {};
    return bytes.subspan(std::size_t(at), std::min<std::size_t>(std::size_t(count), bytes.size() - std::size_t(at)));
}

inline void AppendByte(Bytes &out, unsigned value)
{
    out.push_back(std::byte(value & 0xFF));
}

inline void AppendBytes(Bytes &out, ByteView bytes)
{
    // Grown, then copied into: GCC 12 takes vector::insert from a span
    // for an overflow when optimising (its bug 106199).
    if (bytes.empty())
        return;
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

inline void AppendText(Bytes &out, std::string_view text)
{
    AppendBytes(out, BytesOfText(text));
}

// text, cut or padded with pad to exactly size bytes.
inline void AppendField(Bytes &out, std::string_view text, std::size_t size, std::byte pad = std::byte{0})
{
    AppendText(out, text.substr(0, size));
    out.insert(out.end(), size - std::min(size, text.size()), pad);
}

inline void AppendLe16(Bytes &out, std::uint32_t value)
{
    AppendByte(out, value);
    AppendByte(out, value >> 8);
}

inline void AppendLe32(Bytes &out, std::uint32_t value)
{
    AppendLe16(out, value & 0xFFFF);
    AppendLe16(out, value >> 16);
}

// The checksum of every TI link file but the Evo's: the low 16 bits of
// the sum of the bytes as unsigned numbers.
inline std::uint16_t ByteSum(ByteView bytes)
{
    std::uint32_t sum = 0;
    for (const std::byte b : bytes)
        sum += std::to_integer<std::uint32_t>(b);
    return std::uint16_t(sum & 0xFFFF);
}
