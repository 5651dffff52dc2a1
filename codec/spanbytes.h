#pragma once

// Little-endian numbers out of a span of bytes, for the layouts on the
// standard library; the caller has checked that they are inside it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Core {

inline std::uint8_t U8(std::span<const std::byte> bytes, std::size_t at)
{
    return std::to_integer<std::uint8_t>(bytes[at]);
}

inline std::uint16_t Le16(std::span<const std::byte> bytes, std::size_t at)
{
    return std::uint16_t(U8(bytes, at) | (U8(bytes, at + 1) << 8));
}

inline std::uint32_t Le24(std::span<const std::byte> bytes, std::size_t at)
{
    return std::uint32_t(Le16(bytes, at) | (U8(bytes, at + 2) << 16));
}

} // namespace Core
