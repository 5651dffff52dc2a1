#pragma once

// What the programs and their link process (corvane-link) say to each
// other over the socket between them. The link process speaks to the
// calculator through the link libraries; whatever a calculator makes of
// it, the program believes nothing it has not checked here.
//
// A frame is its size (4 bytes, little-endian: the kind and the body), its
// kind (1 byte) and its body, a sequence of fields: numbers little-endian,
// texts and byte strings as their length (4 bytes) and their bytes. Each
// field is read through WireReader, which refuses one longer than what is
// left of the frame or than its cap, and a frame with bytes left over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

// Changed whenever a frame changes: a program and a link process of two
// builds refuse each other at the greeting.
inline constexpr uint32_t ProtocolVersion = 2;
inline constexpr std::string_view Greeting = "corvane-link";
// The socket is this descriptor in the link process.
inline constexpr int SocketFd = 3;

// The most any frame holds: a whole group file to send, or a listing of
// MaxListedVariables entries.
inline constexpr uint32_t MaxFrame = 1u << 20;
// A file to send: more than any calculator's memory holds.
inline constexpr uint32_t MaxSendBytes = MaxFrame - 64;
// The largest variable any picture is: a 68k or Z80 variable's data has a
// 16-bit length, and no picture comes near it.
inline constexpr uint32_t MaxVariableBytes = 65536;
// No calculator holds this many variables; a listing that goes on past it
// is a peer that never ends it.
inline constexpr uint32_t MaxListedVariables = 4096;
// A variable's or folder's name as the link carries it.
inline constexpr uint32_t MaxNameBytes = 8;
// The library's words, a model's or a cable's name, a device's path.
inline constexpr uint32_t MaxText = 512;
// Every cable plugged in, probed.
inline constexpr uint32_t MaxProbeLines = 16;
// A screen: the 68k models' whole LCD.
inline constexpr uint32_t MaxScreenWidth = 240;
inline constexpr uint32_t MaxScreenHeight = 128;

enum class Kind : uint8_t {
    // From the program.
    Connect = 1,    // u8 cable (Cable)
    Probe,          // every cable plugged in
    Send,           // text suffix ("89g"), bytes file
    List,           // every variable
    Receive,        // text folder, bytes name field, u8 type, u32 size
    Screenshot,
    Cancel,         // the transfer running now
    // From the link process.
    Hello = 64,     // text Greeting, u32 ProtocolVersion, text build version
    Progress,       // text step, u32 done, u32 total
    Connected,      // u8 model (libticalcs' CalcModel), text library's model name, u8 Cable
    ProbeLines,     // u32 n, then n of: u8 Cable, u8 model, text model name, u8 Failure, text detail
    Sent,           // u32 index of the variable the calculator confirmed
    Listing,        // u32 n, then n of: text folder, bytes name field, u8 type, u32 size
    Variable,       // u8 type, bytes name field, u8 version, u8 archived, bytes data
    Screen,         // u32 width, u32 height, bytes bitmap (a bit a pixel, set for black)
    Done,
    Failure,        // u8 Failure, i32 library error, text library's words, text detail
};

enum class Cable : uint8_t { Auto, SilverLink, DirectLink, Virtual, Other };

enum class Failure : uint8_t {
    None,
    NoCable,              // nothing plugged in, or it cannot be opened
    NoPermission,         // detail: the device node this user may not open
    VirtualCableClosed,   // the library's words say why
    NoAnswer,             // no calculator answers on the cable
    UnknownCalculator,    // detail: the library's name of it
    NotConnected,         // a transfer asked for before Connect
    Cut,                  // the library's error and words
    Cancelled,
    MoreThanAnnounced,    // detail: what came against what was announced
    LessThanAnnounced,
    AnnouncedTooLarge,    // detail: the size announced
    EndlessListing,       // detail: how many entries came
    WrongScreen,          // detail: the bytes of the screen that came
    NothingSent,          // the calculator answered a request with nothing
    CannotStage,          // the file to send could not be put where the library reads it
    CannotRead,           // the library does not read the file to send
    BadRequest,           // a frame the link process cannot take
};

class WireWriter
{
public:
    explicit WireWriter(Kind kind);

    WireWriter &u8(uint8_t value);
    WireWriter &u32(uint32_t value);
    WireWriter &i32(int32_t value) { return u32(uint32_t(value)); }
    WireWriter &bytes(std::span<const uint8_t> value);
    // Cut to cap bytes, so that no text the libraries give can make a
    // frame the other side refuses.
    WireWriter &text(std::string_view value, uint32_t cap = MaxText);

    // The whole frame, its size in front.
    const Bytes &frame();

private:
    Bytes m_bytes;
};

// The fields of one frame's body, each checked as it is read. After the
// first field that does not fit, every read gives nothing and ok() is false.
class WireReader
{
public:
    explicit WireReader(std::span<const uint8_t> body) : m_body(body) {}

    uint8_t u8();
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    // At most cap bytes, or nothing and not ok.
    Bytes bytes(uint32_t cap);
    std::string text(uint32_t cap = MaxText);
    // One of an enum's values, up to last.
    template <typename Enum>
    Enum choice(Enum last)
    {
        const uint8_t value = u8();
        if (value > uint8_t(last))
            m_ok = false;
        return m_ok ? Enum(value) : Enum(0);
    }

    // Every field read, and nothing left over.
    bool complete() const { return m_ok && m_at == m_body.size(); }
    bool ok() const { return m_ok; }

private:
    bool take(size_t n);

    std::span<const uint8_t> m_body;
    size_t m_at = 0;
    bool m_ok = true;
};

struct Frame
{
    Kind kind{};
    Bytes body;
};

// Frames out of a stream of bytes as they come in pieces.
class FrameBuffer
{
public:
    // The bytes that came.
    void append(std::span<const uint8_t> bytes);
    // The next whole frame, if one has come. A size of 0 or over MaxFrame
    // makes the stream bad for good.
    std::optional<Frame> next();
    bool bad() const { return m_bad; }
    bool partial() const { return !m_bytes.empty(); }

private:
    Bytes m_bytes;
    bool m_bad = false;
};

} // namespace wire
