#include "canvas/imagedamage.h"

#include "canvas/qtbridge.h"
#include "codec/tifamily.h"
#include "common/text.h"

#include <QtEndian>

#include <optional>

#include <zlib.h>

namespace {

const QString EndsEarly = QStringLiteral("it ends before its picture does");

int byteAt(const QByteArray &bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes.at(at));
}

quint32 be32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Markers, their segments and the entropy-coded data after each start of
// scan, up to the end-of-image marker; the scans counted on the way.
std::optional<QString> jpegStructure(const QByteArray &bytes, int &scans)
{
    constexpr int EndOfImage = 0xD9;
    constexpr int StartOfScan = 0xDA;
    qsizetype at = 2;
    while (true) {
        // A marker, after any fill bytes.
        while (at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= bytes.size())
            return EndsEarly;
        const int marker = byteAt(bytes, at++);
        if (marker == EndOfImage)
            return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;   // no segment of their own
        if (at + 2 > bytes.size())
            return EndsEarly;
        at += (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1);
        if (at > bytes.size())
            return EndsEarly;
        if (marker != StartOfScan)
            continue;
        ++scans;
        // The scan's data runs to the next marker other than a stuffed
        // 0xFF or a restart.
        while (true) {
            const qsizetype ff = bytes.indexOf('\xFF', at);
            if (ff < 0 || ff + 1 >= bytes.size())
                return EndsEarly;
            const int next = byteAt(bytes, ff + 1);
            at = ff + 1;
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) {
                at = ff;
                break;
            }
        }
    }
}

// Chunks, each with its CRC, up to IEND.
std::optional<QString> pngDamage(const QByteArray &bytes)
{
    qsizetype at = 8;
    while (true) {
        if (at + 12 > bytes.size())
            return EndsEarly;
        const quint32 length = be32(bytes, at);
        if (length > quint32(bytes.size() - at - 12))
            return EndsEarly;
        const QByteArray type = bytes.mid(at + 4, 4);
        const uLong crc = ::crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + at + 4), uInt(length + 4));
        if (crc != be32(bytes, at + 8 + length))
            // A damaged type may hold any byte: shown as a name in a report, on one line.
            return QStringLiteral("the checksum of its %1 chunk is wrong")
                .arg(QtText(TiPrintableName(Latin1ToUtf8(type.toStdString()))));
        if (type == "IEND")
            return std::nullopt;
        at += 12 + length;
    }
}

// Blocks of data, each ended by an empty one.
bool skipSubBlocks(const QByteArray &bytes, qsizetype &at)
{
    while (at < bytes.size()) {
        const int size = byteAt(bytes, at++);
        if (size == 0)
            return true;
        at += size;
    }
    return false;
}

// Frames and extensions, to the trailer. A file whose last frame is
// whole shows everything without its trailer.
std::optional<QString> gifDamage(const QByteArray &bytes)
{
    constexpr int ScreenDescriptorEnd = 13;
    constexpr int ImageDescriptorSize = 10;
    const auto colourTable = [&bytes](qsizetype packedAt) {
        const int packed = byteAt(bytes, packedAt);
        return (packed & 0x80) ? qsizetype(3) << ((packed & 0x07) + 1) : 0;
    };
    if (bytes.size() < ScreenDescriptorEnd)
        return EndsEarly;
    qsizetype at = ScreenDescriptorEnd + colourTable(10);
    bool frameWhole = false;
    while (at < bytes.size()) {
        const int block = byteAt(bytes, at);
        if (block == 0x3B)
            return frameWhole ? std::nullopt : std::optional<QString>(EndsEarly);
        if (block == 0x21) {
            at += 2;
            if (!skipSubBlocks(bytes, at))
                return EndsEarly;
        } else if (block == 0x2C) {
            if (at + ImageDescriptorSize > bytes.size())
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
    return frameWhole ? std::nullopt : std::optional<QString>(EndsEarly);
}

} // namespace

CodecStatus ImageDamage(const QByteArray &bytes)
{
    std::optional<QString> damage;
    if (bytes.startsWith("\xFF\xD8")) {
        int scans = 0;
        damage = jpegStructure(bytes, scans);
        // Refused for its scans even when cut: a decoder would spend as long.
        if (scans > MostJpegScans)
            return {CodecError::TooManyScans, std::to_string(scans) + " scans"};
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        damage = pngDamage(bytes);
    } else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        damage = gifDamage(bytes);
    }
    return damage ? CodecStatus{CodecError::DamagedImage, CoreText(*damage)} : CodecStatus{};
}
