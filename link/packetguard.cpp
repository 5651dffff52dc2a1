#include "link/packetguard.h"

#include "link/linkwire.h"

namespace {

// The silver-link protocol's commands, as the public link guides name them.
enum Command : uint8_t {
    Var = 0x06, Data = 0x15, Version = 0x2D, Skip = 0x36, SendId = 0x47,
    Screenshot = 0x6D, Request = 0xA2, RequestIndex = 0xB7, RequestToSend = 0xC9,
};

// What libticalcs reads data for (dbus_recv); every other command it
// takes as a header alone.
bool CarriesData(uint8_t command)
{
    switch (command) {
    case Var: case Data: case Skip: case SendId: case Request: case RequestIndex: case RequestToSend:
        return true;
    default:
        return false;
    }
}

// The TI-80's packets carry no length, but for its data packets.
constexpr uint8_t Ti80Machine = 0x80;

// While the library looks for a calculator it reads the answers to its
// pings into a buffer of 5 bytes, and a version into one of 256.
constexpr uint32_t ProbeAnswerBytes = 5;
constexpr uint32_t VersionBytes = 255;
// A header, a skip or a version: none comes near it.
constexpr uint32_t SmallPacketBytes = 255;
// A 68k folder's listing: the library reads its entries 14 bytes (the
// Voyage 200's 22) at a time past the last whole one, in a buffer of 65542.
constexpr uint32_t ListingPacketBytes = 65000;
constexpr uint32_t EntryBytes68k = 14;
// The 68k models' data packets start with four bytes of their own.
constexpr uint32_t DataPrefix68k = 4;

} // namespace

void PacketGuard::begin(Family family, Operation operation, uint32_t screenBytes)
{
    *this = PacketGuard();
    m_family = family;
    m_operation = operation;
    m_screenBytes = screenBytes;
}

void PacketGuard::resync()
{
    m_headSize = 0;
    m_headNeeded = 4;
    m_dataLeft = 0;
    m_varHeadSize = 0;
}

void PacketGuard::sending(const uint8_t *data, size_t size)
{
    // The library sends a packet without data whole, in one piece of 4
    // bytes (2 to a TI-80); the pieces of longer ones are larger.
    if (size != 2 && size != 4)
        return;
    if (data[1] == Version)
        m_versionAsked = true;
    else if (data[1] == Screenshot)
        m_screenAsked = true;
}

void PacketGuard::withdraw()
{
    m_refusal = Refusal::None;
    resync();
}

PacketGuard::Refusal PacketGuard::refuse(Refusal why, uint32_t announced, uint32_t came)
{
    m_refusal = why;
    m_announcedFor = announced;
    m_came = came;
    return why;
}

void PacketGuard::packetDone()
{
    ++m_packets;
    m_headSize = 0;
    m_headNeeded = 4;
}

PacketGuard::Refusal PacketGuard::received(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size && m_refusal == Refusal::None; ++i) {
        const uint8_t byte = data[i];
        if (m_dataLeft > 0) {
            const size_t sizeField = m_family == Family::M68k ? 4 : 2;
            if (m_command == Var && m_family != Family::Unknown && m_varHeadSize < sizeField) {
                m_varHead[m_varHeadSize++] = byte;
                if (m_varHeadSize == sizeField) {
                    uint32_t announced = 0;
                    for (size_t b = 0; b < sizeField; ++b)
                        announced |= uint32_t(m_varHead[b]) << (8 * b);
                    if (announced > wire::MaxVariableBytes)
                        return refuse(Refusal::AnnouncedTooLarge, announced, 0);
                    m_announcement = true;
                    m_announced = announced;
                }
            }
            if (--m_dataLeft == 0)
                packetDone();
            continue;
        }
        m_head[m_headSize++] = byte;
        if (m_headSize == 2 && m_head[0] == Ti80Machine && m_head[1] != Data)
            m_headNeeded = 2;
        if (m_headSize == m_headNeeded)
            header();
    }
    return m_refusal;
}

PacketGuard::Refusal PacketGuard::header()
{
    m_command = m_head[1];
    const uint32_t length = m_headNeeded == 4 ? uint32_t(m_head[2] | m_head[3] << 8) : 0;
    if (!CarriesData(m_command)) {
        packetDone();
        return Refusal::None;
    }
    const bool connecting = m_operation == Operation::Connect;
    uint32_t most = connecting ? ProbeAnswerBytes : SmallPacketBytes;
    if (m_command == Data) {
        if (m_announcement && !connecting) {
            m_announcement = false;
            const uint32_t expected = m_announced + (m_family == Family::M68k ? DataPrefix68k : 0);
            if (m_operation == Operation::Listing) {
                if (length > expected || length > ListingPacketBytes)
                    return refuse(Refusal::MoreThanAnnounced, expected, length);
                if (m_family == Family::M68k && length >= DataPrefix68k)
                    m_entries += (length - DataPrefix68k) / EntryBytes68k;
                if (m_entries > wire::MaxListedVariables)
                    return refuse(Refusal::EndlessListing, 0, m_entries);
            } else if (length != expected) {
                return refuse(length > expected ? Refusal::MoreThanAnnounced : Refusal::LessThanAnnounced,
                              expected, length);
            }
            most = length;
        } else if (m_operation == Operation::Screen && m_screenAsked) {
            m_screenAsked = false;
            if (length != m_screenBytes)
                return refuse(Refusal::WrongScreen, m_screenBytes, length);
            most = length;
        } else if (m_versionAsked) {
            m_versionAsked = false;
            most = VersionBytes;
        }
    } else if (m_command == Var) {
        m_varHeadSize = 0;
        // A TI-83 Plus lists its variables one header each.
        if (m_operation == Operation::Listing && m_family == Family::Z80
            && ++m_entries > wire::MaxListedVariables)
            return refuse(Refusal::EndlessListing, 0, m_entries);
    }
    if (length > most)
        return refuse(Refusal::MoreThanAnnounced, most, length);
    // The data, then its checksum.
    m_dataLeft = length + 2;
    return Refusal::None;
}
