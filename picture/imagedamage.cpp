#include "picture/imagedamage.h"

#include "codec/tifamily.h"
#include "common/text.h"

#include <cstdint>
#include <optional>
#include <string>

#include <zlib.h>

namespace {

const std::string EndsEarly = "it ends before its picture does";

bool startsWith(ByteView bytes, std::string_view start)
{
    return TextOfBytes(bytes).substr(0, start.size()) == start;
}

std::uint32_t be32(ByteView bytes, std::int64_t at)
{
    return std::uint32_t(Be16At(bytes, at)) << 16 | Be16At(bytes, at + 2);
}

// Markers, their segments and the entropy-coded data after each start of
// scan, up to the end-of-image marker; the scans counted on the way.
std::optional<std::string> jpegStructure(ByteView bytes, int &scans)
{
    constexpr int EndOfImage = 0xD9;
    constexpr int StartOfScan = 0xDA;
    const std::string_view text = TextOfBytes(bytes);
    const auto size = std::int64_t(bytes.size());
    std::int64_t at = 2;
    while (true) {
        // A marker, after any fill bytes.
        while (at < size && ByteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= size)
            return EndsEarly;
        const int marker = ByteAt(bytes, at++);
        if (marker == EndOfImage)
            return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;   // no segment of their own
        if (at + 2 > size)
            return EndsEarly;
        at += Be16At(bytes, at);
        if (at > size)
            return EndsEarly;
        if (marker != StartOfScan)
            continue;
        ++scans;
        // The scan's data runs to the next marker other than a stuffed
        // 0xFF or a restart.
        while (true) {
            const std::size_t ff = text.find('\xFF', std::size_t(at));
            if (ff == std::string_view::npos || std::int64_t(ff) + 1 >= size)
                return EndsEarly;
            const int next = ByteAt(bytes, std::int64_t(ff) + 1);
            at = std::int64_t(ff) + 1;
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) {
                at = std::int64_t(ff);
                break;
            }
        }
    }
}

// Chunks, each with its CRC, up to IEND.
std::optional<std::string> pngDamage(ByteView bytes)
{
    const auto size = std::int64_t(bytes.size());
    std::int64_t at = 8;
    while (true) {
        if (at + 12 > size)
            return EndsEarly;
        const std::uint32_t length = be32(bytes, at);
        if (length > std::uint64_t(size - at - 12))
            return EndsEarly;
        const std::string_view type = TextOfBytes(bytes.subspan(std::size_t(at) + 4, 4));
        const uLong crc = ::crc32(0, reinterpret_cast<const Bytef *>(bytes.data()) + at + 4, uInt(length + 4));
        if (crc != be32(bytes, at + 8 + length))
            // A damaged type may hold any byte: shown as a name in a report, on one line.
            return "the checksum of its " + TiPrintableName(Latin1ToUtf8(type)) + " chunk is wrong";
        if (type == "IEND")
            return std::nullopt;
        at += 12 + std::int64_t(length);
    }
}

// Blocks of data, each ended by an empty one.
bool skipSubBlocks(ByteView bytes, std::int64_t &at)
{
    while (at < std::int64_t(bytes.size())) {
        const int size = ByteAt(bytes, at++);
        if (size == 0)
            return true;
        at += size;
    }
    return false;
}

// Frames and extensions, to the trailer. A file whose last frame is
// whole shows everything without its trailer.
std::optional<std::string> gifDamage(ByteView bytes)
{
    constexpr int ScreenDescriptorEnd = 13;
    constexpr int ImageDescriptorSize = 10;
    const auto colourTable = [bytes](std::int64_t packedAt) {
        const int packed = ByteAt(bytes, packedAt);
        return (packed & 0x80) ? std::int64_t(3) << ((packed & 0x07) + 1) : 0;
    };
    const auto size = std::int64_t(bytes.size());
    if (size < ScreenDescriptorEnd)
        return EndsEarly;
    std::int64_t at = ScreenDescriptorEnd + colourTable(10);
    bool frameWhole = false;
    while (at < size) {
        const int block = ByteAt(bytes, at);
        if (block == 0x3B)
            return frameWhole ? std::nullopt : std::optional<std::string>(EndsEarly);
        if (block == 0x21) {
            at += 2;
            if (!skipSubBlocks(bytes, at))
                return EndsEarly;
        } else if (block == 0x2C) {
            if (at + ImageDescriptorSize > size)
                return EndsEarly;
            at += ImageDescriptorSize + colourTable(at + 9) + 1;   // and the LZW code size
            if (!skipSubBlocks(bytes, at))
                return EndsEarly;
            frameWhole = true;
        } else {
            // Something no GIF holds: its decoder decides.
            return std::nullopt;
        }
    }
    return frameWhole ? std::nullopt : std::optional<std::string>(EndsEarly);
}

} // namespace

bool IsJpeg(ByteView bytes)
{
    return startsWith(bytes, "\xFF\xD8");
}

bool IsPng(ByteView bytes)
{
    return startsWith(bytes, "\x89PNG\r\n\x1A\n");
}

bool IsGif(ByteView bytes)
{
    return startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a");
}

CodecStatus ImageDamage(ByteView bytes)
{
    std::optional<std::string> damage;
    if (IsJpeg(bytes)) {
        int scans = 0;
        damage = jpegStructure(bytes, scans);
        // Refused for its scans even when cut: a decoder would spend as long.
        if (scans > MostJpegScans)
            return {CodecError::TooManyScans, std::to_string(scans) + " scans"};
    } else if (IsPng(bytes)) {
        damage = pngDamage(bytes);
    } else if (IsGif(bytes)) {
        damage = gifDamage(bytes);
    }
    return damage ? CodecStatus{CodecError::DamagedImage, *damage} : CodecStatus{};
}
