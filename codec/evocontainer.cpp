#include "codec/evocontainer.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Evo {

namespace {


// One CBOR head: its major type, and its argument or length. Indefinite
// lengths (additional information 31) come back as `indefinite`.
struct Head
{
    std::uint8_t major = 0;
    std::uint64_t argument = 0;
    bool indefinite = false;
};

class Cursor
{
public:
    explicit Cursor(ByteView bytes) : bytes_(bytes) {}

    std::size_t at() const { return at_; }
    const CodecStatus &status() const { return status_; }
    bool ok() const { return status_.ok(); }

    bool fail(CodecError error, std::string detail)
    {
        if (status_.ok())
            status_ = CodecStatus{error, std::move(detail)};
        return false;
    }

    bool need(std::size_t count)
    {
        if (count <= bytes_.size() - at_)
            return true;
        return fail(CodecError::TooShort, OfBytes(bytes_.size(), at_ + count));
    }

    bool peekBreak()
    {
        return need(1) && ByteAt(bytes_, at_) == Break;
    }

    void skipByte() { ++at_; }

    bool head(Head &out)
    {
        if (!need(1))
            return false;
        const std::uint8_t initial = ByteAt(bytes_, at_++);
        out.major = std::uint8_t(initial >> 5);
        const std::uint8_t info = initial & 0x1F;
        out.indefinite = false;
        if (info < 24) {
            out.argument = info;
            return true;
        }
        if (info == 31) {
            out.indefinite = true;
            return out.major == MajorArray || out.major == MajorMap
                   || fail(CodecError::DamagedPicture, "indefinite length at byte " + std::to_string(at_ - 1));
        }
        if (info > 27)
            return fail(CodecError::DamagedPicture, "reserved CBOR byte at " + std::to_string(at_ - 1));
        const std::size_t width = std::size_t(1) << (info - 24);
        if (!need(width))
            return false;
        out.argument = 0;
        for (std::size_t i = 0; i < width; ++i)
            out.argument = (out.argument << 8) | ByteAt(bytes_, at_++);
        return true;
    }

    // A definite string's bytes, checked against what is left.
    bool string(const Head &h, ByteView &out)
    {
        if (h.argument > bytes_.size() - at_)
            return fail(CodecError::TooShort, OfBytes(bytes_.size(), at_ + std::size_t(h.argument)));
        out = bytes_.subspan(at_, std::size_t(h.argument));
        at_ += std::size_t(h.argument);
        return true;
    }

    bool unsignedValue(std::uint64_t &out, std::string_view key)
    {
        Head h;
        if (!head(h))
            return false;
        if (h.major != MajorUnsigned)
            return fail(CodecError::DamagedPicture, std::string(key) + " is not an unsigned integer");
        out = h.argument;
        return true;
    }

    bool byteString(Bytes &out, std::string_view key)
    {
        Head h;
        if (!head(h))
            return false;
        if (h.major != MajorBytes)
            return fail(CodecError::DamagedPicture, std::string(key) + " is not a byte string");
        ByteView s;
        if (!string(h, s))
            return false;
        out.assign(s.begin(), s.end());
        return true;
    }

    bool key(std::string_view &out)
    {
        Head h;
        if (!head(h))
            return false;
        if (h.major != MajorText)
            return fail(CodecError::DamagedPicture, "a key at byte " + std::to_string(at_ - 1) + " is not text");
        ByteView s;
        if (!string(h, s))
            return false;
        out = std::string_view(reinterpret_cast<const char *>(s.data()), s.size());
        return true;
    }

    // Any value, stepped over; a definite map or array counts its items
    // against the bytes left, so no count makes the loop run on.
    bool skip(int depth)
    {
        if (depth > MaxDepth)
            return fail(CodecError::DamagedPicture, "nested deeper than " + std::to_string(MaxDepth));
        Head h;
        if (!head(h))
            return false;
        switch (h.major) {
        case MajorBytes:
        case MajorText: {
            ByteView s;
            return string(h, s);
        }
        case MajorArray:
        case MajorMap: {
            const std::uint64_t per = h.major == MajorMap ? 2 : 1;
            if (h.indefinite) {
                while (!peekBreak()) {
                    if (!ok())
                        return false;
                    for (std::uint64_t i = 0; i < per; ++i)
                        if (!skip(depth + 1))
                            return false;
                }
                skipByte();
                return true;
            }
            if (h.argument > (bytes_.size() - at_) / per)
                return fail(CodecError::TooShort, "a map or array of " + std::to_string(h.argument) + " items");
            for (std::uint64_t i = 0; i < h.argument * per; ++i)
                if (!skip(depth + 1))
                    return false;
            return true;
        }
        default:   // integers, tags' numbers, simple values: the head is all
            return true;
        }
    }

    // The entries of a map, each key handed to `each` with the cursor on
    // its value; `each` reads or skips the value.
    template <class Each>
    bool map(int depth, Each each)
    {
        Head h;
        if (!head(h))
            return false;
        if (h.major != MajorMap)
            return fail(CodecError::DamagedPicture, "no map at byte " + std::to_string(at_ - 1));
        if (depth > MaxDepth)
            return fail(CodecError::DamagedPicture, "nested deeper than " + std::to_string(MaxDepth));
        std::uint64_t left = h.argument;
        while (h.indefinite ? !peekBreak() : left > 0) {
            std::string_view k;
            if (!ok() || !key(k) || !each(k))
                return false;
            --left;
        }
        if (!ok())
            return false;
        if (h.indefinite)
            skipByte();
        return true;
    }

private:
    ByteView bytes_;
    std::size_t at_ = 0;
    CodecStatus status_{};
};

void put(Bytes &out, std::uint8_t b)
{
    out.push_back(std::byte(b));
}

// A head in CBOR's shortest form.
void putHead(Bytes &out, std::uint8_t major, std::uint64_t value)
{
    const std::uint8_t m = std::uint8_t(major << 5);
    if (value < 24) {
        put(out, std::uint8_t(m | value));
        return;
    }
    int width = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
    const std::uint8_t info = width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27;
    put(out, std::uint8_t(m | info));
    for (int i = width - 1; i >= 0; --i)
        put(out, std::uint8_t(value >> (8 * i)));
}

void putKey(Bytes &out, std::string_view key)
{
    putHead(out, MajorText, key.size());
    for (char c : key)
        put(out, std::uint8_t(c));
}

void putUnsigned(Bytes &out, std::string_view key, std::uint64_t value)
{
    putKey(out, key);
    putHead(out, MajorUnsigned, value);
}

void putBytes(Bytes &out, std::string_view key, ByteView value)
{
    putKey(out, key);
    putHead(out, MajorBytes, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

} // namespace

std::uint16_t EvoChecksum(ByteView bytes, std::size_t fileSize)
{
    if (fileSize < 5)
        return 0;
    const std::size_t counted = fileSize - 5;
    std::size_t words = counted / 2;
    if (counted % 2 != 0 && words > 0)
        --words;
    words = std::min(words, bytes.size() / 2);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < words; ++i)
        sum ^= std::uint16_t(ByteAt(bytes, 2 * i) | (ByteAt(bytes, 2 * i + 1) << 8));
    return sum;
}

Result<Variable> ReadEvoFile(ByteView file)
{
    if (file.size() > MaxFileSize)
        return CodecStatus{CodecError::FileTooLarge, std::to_string(file.size()) + " bytes"};
    if (file.empty() || ByteAt(file, 0) != IndefiniteMap)
        return CodecStatus{CodecError::UnknownFileType, "no CBOR map at the start"};

    Variable var;
    bool haveMeta = false, haveKind = false, haveName = false, haveSize = false, haveData = false;
    Cursor c(file);
    const bool read = c.map(0, [&](std::string_view key) {
        if (key == "metaData") {
            haveMeta = true;
            return c.map(1, [&](std::string_view meta) {
                if (meta == "type") {
                    haveKind = true;
                    return c.unsignedValue(var.kind, meta);
                }
                if (meta == "version")
                    return c.unsignedValue(var.metaVersion, meta);
                if (meta == "flags")
                    return c.unsignedValue(var.flags, meta);
                if (meta == "name") {
                    haveName = true;
                    return c.byteString(var.name, meta);
                }
                return c.skip(2);
            });
        }
        if (key == "version")
            return c.unsignedValue(var.version, key);
        if (key == "size") {
            haveSize = true;
            return c.unsignedValue(var.size, key);
        }
        if (key == "data") {
            // Other kinds hold an array here; only a byte string is a variable's data.
            if (!c.peekBreak() && c.ok() && (ByteAt(file, c.at()) >> 5) != MajorBytes)
                return c.skip(1);
            haveData = true;
            return c.byteString(var.data, key);
        }
        return c.skip(1);
    });
    if (!read)
        return c.status();
    if (!haveMeta || !haveKind || !haveName)
        return CodecStatus{CodecError::DamagedPicture, "no metaData with a type and a name"};
    const std::size_t end = c.at();
    if (file.size() - end < ChecksumSize)
        return CodecStatus{CodecError::TooShort, OfBytes(file.size(), end + ChecksumSize)};
    if (file.size() - end > ChecksumSize)
        return CodecStatus{CodecError::DamagedPicture, std::to_string(file.size() - end - ChecksumSize) + " bytes after the checksum"};
    if (haveData && (!haveSize || var.size != var.data.size()))
        return CodecStatus{CodecError::DamagedPicture, "size " + std::to_string(var.size) + " for " + std::to_string(var.data.size()) + " bytes of data"};
    var.storedChecksum = std::uint16_t((ByteAt(file, end) << 8) | ByteAt(file, end + 1));
    var.checksum = EvoChecksum(file, file.size());
    return var;
}

Bytes WriteEvoFile(const Variable &var)
{
    Bytes out;
    out.reserve(var.data.size() + 80);
    put(out, IndefiniteMap);
    putKey(out, "metaData");
    put(out, IndefiniteMap);
    putUnsigned(out, "type", var.kind);
    putUnsigned(out, "version", var.metaVersion);
    putUnsigned(out, "flags", var.flags);
    putBytes(out, "name", var.name);
    put(out, Break);
    putUnsigned(out, "version", var.version);
    putUnsigned(out, "size", var.data.size());
    putBytes(out, "data", var.data);
    put(out, Break);
    const std::uint16_t sum = EvoChecksum(out, out.size() + ChecksumSize);
    put(out, std::uint8_t(sum >> 8));
    put(out, std::uint8_t(sum & 0xFF));
    return out;
}

} // namespace Evo
