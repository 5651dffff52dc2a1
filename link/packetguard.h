#pragma once

// The calculator's packets checked as libticables reads their bytes, before
// libticalcs copies them. libticalcs sizes a variable's buffer from the
// header the calculator sends (its VAR packet) and then copies the data
// packet (XDP) into it at whatever length that packet says, and reads some
// answers into small buffers of its own; a calculator that lies overruns
// them. Every packet of the silver-link protocol starts with its machine
// ID, its command and (but for the TI-80's short packets) a 16-bit length:
// once the length is in, the guard knows how much is to come and refuses
// it there, so the library reads no more.

#include <cstddef>
#include <cstdint>

class PacketGuard
{
public:
    enum class Family { Unknown, M68k, Z80 };
    // What the computer is doing: what the calculator may send for it.
    enum class Operation { Connect, Variable, Listing, Screen, Other };
    enum class Refusal {
        None,
        MoreThanAnnounced,   // a data packet longer than its header said, or data nothing announced
        LessThanAnnounced,   // a variable's data packet shorter than its header said
        AnnouncedTooLarge,   // a header announcing more than any picture holds
        EndlessListing,      // more entries than any calculator holds
        WrongScreen,         // a screen that is not the size of the calculator's LCD
    };

    // A new operation: nothing is announced, the next byte starts a packet.
    void begin(Family family, Operation operation, uint32_t screenBytes = 0);

    // Bytes libticables has just read from the calculator. A refusal is
    // for good: every later read is refused too, until begin.
    Refusal received(const uint8_t *data, size_t size);
    // Bytes the computer sends: its requests for a version or a screen
    // make room for the answer's data.
    void sending(const uint8_t *data, size_t size);
    // The library read nothing whole (an error, a time-out) or emptied the
    // cable: the next byte starts a packet again.
    void resync();
    // Takes a refusal back, as for bytes a cut left behind.
    void withdraw();

    Refusal refusal() const { return m_refusal; }
    // What the refusal is about: the size announced and the size that came,
    // or the entries of a listing.
    uint32_t announced() const { return m_announcedFor; }
    uint32_t came() const { return m_came; }
    uint32_t entries() const { return m_entries; }
    // Whole packets that came in this operation: a transfer going on.
    uint32_t packets() const { return m_packets; }

private:
    Refusal header();   // the header is in: is its data to come?
    Refusal refuse(Refusal why, uint32_t announced, uint32_t came);
    void packetDone();

    Family m_family = Family::Unknown;
    Operation m_operation = Operation::Other;
    uint32_t m_screenBytes = 0;
    Refusal m_refusal = Refusal::None;

    // The packet coming in.
    uint8_t m_head[4] = {};
    size_t m_headSize = 0;
    size_t m_headNeeded = 4;
    uint32_t m_dataLeft = 0;     // its data and checksum still to come
    uint8_t m_command = 0;
    uint8_t m_varHead[4] = {};   // a VAR's first bytes: its size
    size_t m_varHeadSize = 0;

    // What the packets so far announced.
    bool m_announcement = false;
    uint32_t m_announced = 0;
    bool m_versionAsked = false;
    bool m_screenAsked = false;

    uint32_t m_announcedFor = 0;
    uint32_t m_came = 0;
    uint32_t m_entries = 0;
    uint32_t m_packets = 0;
};
