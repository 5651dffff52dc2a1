/*
 * Builds frames in a byte vector and takes them apart again. WireWriter reserves four bytes for
 * the size and fills them in when frame() is called. FrameBuffer gathers bytes until a whole frame
 * is there and splits off its kind, and WireReader reads the body field by field. A failed check
 * sticks in both: m_ok stays false and m_bad stays true.
 */
#include "link/linkwire.h"

#include <algorithm>

namespace wire {

namespace {

constexpr size_t SizeField = 4;

void PutLe32(Bytes &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

uint32_t Le32(const uint8_t *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

WireWriter::WireWriter(Kind kind) : m_bytes(SizeField, 0)
{
    m_bytes.push_back(uint8_t(kind));
}

WireWriter &WireWriter::u8(uint8_t value)
{
    m_bytes.push_back(value);
    return *this;
}

WireWriter &WireWriter::u32(uint32_t value)
{
    PutLe32(m_bytes, value);
    return *this;
}

WireWriter &WireWriter::bytes(std::span<const uint8_t> value)
{
    u32(uint32_t(value.size()));
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    return *this;
}

WireWriter &WireWriter::text(std::string_view value, uint32_t cap)
{
    const std::string_view kept = value.substr(0, std::min<size_t>(value.size(), cap));
    return bytes({reinterpret_cast<const uint8_t *>(kept.data()), kept.size()});
}

const Bytes &WireWriter::frame()
{
    // The size leaves out its own four bytes: a frame with one u32 is 9 bytes long and says 5.
    const uint32_t size = uint32_t(m_bytes.size() - SizeField);
    for (size_t i = 0; i < SizeField; ++i)
        m_bytes[i] = uint8_t(size >> (8 * i));
    return m_bytes;
}

bool WireReader::take(size_t n)
{
    // m_at is never past the end, so the subtraction cannot wrap, as m_at + n might for a huge n.
    if (!m_ok || n > m_body.size() - m_at) {
        m_ok = false;
        return false;
    }
    m_at += n;
    return true;
}

uint8_t WireReader::u8()
{
    return take(1) ? m_body[m_at - 1] : 0;
}

uint32_t WireReader::u32()
{
    return take(4) ? Le32(m_body.data() + m_at - 4) : 0;
}

Bytes WireReader::bytes(uint32_t cap)
{
    const uint32_t size = u32();
    // The cap is checked before anything is copied, so a false length costs no memory.
    if (m_ok && size > cap)
        m_ok = false;
    if (!take(size))
        return {};
    return Bytes(m_body.begin() + long(m_at - size), m_body.begin() + long(m_at));
}

std::string WireReader::text(uint32_t cap)
{
    const Bytes b = bytes(cap);
    return std::string(b.begin(), b.end());
}

void FrameBuffer::append(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> FrameBuffer::next()
{
    if (m_bad || m_bytes.size() < SizeField)
        return std::nullopt;
    const uint32_t size = Le32(m_bytes.data());
    if (size == 0 || size > MaxFrame) {
        m_bad = true;
        return std::nullopt;
    }
    // Nothing is removed until the whole frame is there, so the next call starts at the size
    // again.
    if (m_bytes.size() - SizeField < size)
        return std::nullopt;
    Frame frame;
    frame.kind = Kind(m_bytes[SizeField]);
    // The kind is counted in size, so a size of 5 gives a body of 4 bytes.
    frame.body.assign(m_bytes.begin() + SizeField + 1, m_bytes.begin() + long(SizeField + size));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(SizeField + size));
    return frame;
}

} // namespace wire
