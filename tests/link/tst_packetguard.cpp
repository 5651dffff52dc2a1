// The guard on the calculator's packets, fed as libticalcs reads a packet
// (its machine ID and command, its length, its data, its checksum): a
// packet that would overrun a buffer of the library's is refused the
// moment its header or its variable's header is in, before the library
// reads the bytes that would overrun it.

#include "link/packetguard.h"

#include <QtTest>

#include <vector>

namespace {

using Refusal = PacketGuard::Refusal;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t Ti89 = 0x98, Ti83Plus = 0x73;
constexpr uint8_t Var = 0x06, Data = 0x15, Skip = 0x36, Ack = 0x56, Eot = 0x92;

struct Packet
{
    uint8_t machine;
    uint8_t command;
    Bytes data;   // for a command that carries some; none for the others
    uint16_t length = 0;   // what the header says, when not the data's size
};

Packet Header68k(uint32_t announced)
{
    Bytes head{uint8_t(announced), uint8_t(announced >> 8), uint8_t(announced >> 16), uint8_t(announced >> 24),
               0x10, 3, 'p', 'i', 'c', 0};
    return {Ti89, Var, head};
}

Packet HeaderZ80(uint16_t announced)
{
    Bytes head{uint8_t(announced), uint8_t(announced >> 8), 0x07, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {Ti83Plus, Var, head};
}

Packet DataOf(uint8_t machine, uint32_t length)
{
    return {machine, Data, Bytes(length, 0x55)};
}

struct Fed
{
    Refusal refusal = Refusal::None;
    int packet = -1;        // the packet it came in
    bool inData = false;    // whether it came while the data was read
};

// Every packet as the library reads it, until the guard refuses one.
Fed Feed(PacketGuard &guard, const QList<Packet> &packets)
{
    for (int i = 0; i < packets.size(); ++i) {
        const Packet &p = packets.at(i);
        const bool data = p.command == Var || p.command == Data || p.command == Skip;
        const uint16_t length = data ? uint16_t(p.data.size()) : p.length;
        const Bytes head{p.machine, p.command, uint8_t(length), uint8_t(length >> 8)};
        const bool shortHeader = p.machine == 0x80 && p.command != Data;
        if (guard.received(head.data(), 2) != Refusal::None
            || (!shortHeader && guard.received(head.data() + 2, 2) != Refusal::None))
            return {guard.refusal(), i, false};
        if (!data)
            continue;
        // The library reads data a twentieth at a time.
        const size_t chunk = std::max<size_t>(1, p.data.size() / 20);
        for (size_t at = 0; at < p.data.size(); at += chunk) {
            if (guard.received(p.data.data() + at, std::min(chunk, p.data.size() - at)) != Refusal::None)
                return {guard.refusal(), i, true};
        }
        const uint8_t sum[2] = {0, 0};
        if (guard.received(sum, 2) != Refusal::None)
            return {guard.refusal(), i, true};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Packet)

class TestPacketGuard : public QObject
{
    Q_OBJECT

private slots:
    void packets_data();
    void packets();
    void refusalIsForGood();
};

void TestPacketGuard::packets_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("asked");   // a short request the computer sent first: VER, SCR
    QTest::addColumn<QList<Packet>>("packets");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("packet");   // where it comes, -1 for none
    QTest::addColumn<bool>("inData");

    const int m68k = int(PacketGuard::Family::M68k), z80 = int(PacketGuard::Family::Z80);
    const int variable = int(PacketGuard::Operation::Variable), listing = int(PacketGuard::Operation::Listing);
    const int screen = int(PacketGuard::Operation::Screen), connect = int(PacketGuard::Operation::Connect);
    const Packet ack{Ti89, Ack, {}};
    const int none = int(Refusal::None), more = int(Refusal::MoreThanAnnounced), less = int(Refusal::LessThanAnnounced);

    QTest::newRow("68k: the data announced, and its four bytes")
        << m68k << variable << QByteArray() << QList<Packet>{Header68k(11), ack, DataOf(Ti89, 15), Packet{Ti89, Eot, {}}}
        << none << -1 << false;
    QTest::newRow("68k: 2 announced, 65000 sent")
        << m68k << variable << QByteArray() << QList<Packet>{Header68k(2), ack, DataOf(Ti89, 65000)} << more << 2 << false;
    QTest::newRow("68k: 0xFFFFFFFC announced")
        << m68k << variable << QByteArray() << QList<Packet>{Header68k(0xFFFFFFFC)} << int(Refusal::AnnouncedTooLarge)
        << 0 << true;
    QTest::newRow("68k: fewer than announced")
        << m68k << variable << QByteArray() << QList<Packet>{Header68k(11), DataOf(Ti89, 14)} << less << 1 << false;
    QTest::newRow("68k: a second data packet")
        << m68k << variable << QByteArray() << QList<Packet>{Header68k(11), DataOf(Ti89, 15), DataOf(Ti89, 4096)}
        << more << 2 << false;
    QTest::newRow("Z80: the data announced")
        << z80 << variable << QByteArray() << QList<Packet>{HeaderZ80(758), DataOf(Ti83Plus, 758)} << none << -1 << false;
    QTest::newRow("Z80: 2 announced, 65000 sent")
        << z80 << variable << QByteArray() << QList<Packet>{HeaderZ80(2), DataOf(Ti83Plus, 65000)} << more << 1 << false;
    QTest::newRow("looking for a calculator: a long answer to a ping")
        << m68k << connect << QByteArray() << QList<Packet>{Packet{Ti89, Skip, Bytes(6, 0)}} << more << 0 << false;
    QTest::newRow("looking for a calculator: the version asked for")
        << m68k << connect << QByteArray("\x08\x2D\x00\x00", 4) << QList<Packet>{ack, DataOf(Ti89, 14)} << none << -1 << false;
    QTest::newRow("looking for a calculator: data not asked for")
        << m68k << connect << QByteArray() << QList<Packet>{ack, DataOf(Ti89, 14)} << more << 1 << false;
    QTest::newRow("68k: the LCD")
        << m68k << screen << QByteArray("\x08\x6D\x00\x00", 4) << QList<Packet>{ack, DataOf(Ti89, 3840)} << none << -1 << false;
    QTest::newRow("68k: more than the LCD")
        << m68k << screen << QByteArray("\x08\x6D\x00\x00", 4) << QList<Packet>{ack, DataOf(Ti89, 3841)}
        << int(Refusal::WrongScreen) << 1 << false;
    QTest::newRow("Z80: not the LCD")
        << z80 << screen << QByteArray("\x23\x6D\x00\x00", 4) << QList<Packet>{ack, DataOf(Ti83Plus, 1024)}
        << int(Refusal::WrongScreen) << 1 << false;
    // A TI-80's short packets have no length: what follows is the next packet.
    QTest::newRow("a TI-80's header of two bytes")
        << m68k << variable << QByteArray() << QList<Packet>{Packet{0x80, Ack, {}}, Header68k(2), DataOf(Ti89, 6)}
        << none << -1 << false;

    QList<Packet> folders{Header68k(4 + 14 * 4097 - 4), DataOf(Ti89, 4 + 14 * 4097)};
    QTest::newRow("68k: more folders than any calculator has")
        << m68k << listing << QByteArray() << folders << int(Refusal::EndlessListing) << 1 << false;
    QList<Packet> entries;
    for (int i = 0; i <= 4096; ++i)
        entries << HeaderZ80(10) << Packet{Ti83Plus, Ack, {}};
    QTest::newRow("Z80: more variables than any calculator holds")
        << z80 << listing << QByteArray() << entries << int(Refusal::EndlessListing) << 2 * 4096 << false;
}

void TestPacketGuard::packets()
{
    QFETCH(int, family);
    QFETCH(int, operation);
    QFETCH(QByteArray, asked);
    QFETCH(QList<Packet>, packets);
    QFETCH(int, refusal);
    QFETCH(int, packet);
    QFETCH(bool, inData);
    PacketGuard guard;
    guard.begin(PacketGuard::Family(family), PacketGuard::Operation(operation),
                family == int(PacketGuard::Family::Z80) ? 768 : 3840);
    if (!asked.isEmpty())
        guard.sending(reinterpret_cast<const uint8_t *>(asked.constData()), size_t(asked.size()));
    const Fed fed = Feed(guard, packets);
    QCOMPARE(int(fed.refusal), refusal);
    QCOMPARE(fed.packet, packet);
    QCOMPARE(fed.inData, inData);
}

// Once refused, a stream stays refused until the next operation begins:
// the rest of the lie is never read as packets.
void TestPacketGuard::refusalIsForGood()
{
    PacketGuard guard;
    guard.begin(PacketGuard::Family::M68k, PacketGuard::Operation::Variable);
    QCOMPARE(Feed(guard, {Header68k(2), DataOf(Ti89, 65000)}).refusal, Refusal::MoreThanAnnounced);
    const uint8_t ackPacket[4] = {Ti89, Ack, 0, 0};
    QCOMPARE(guard.received(ackPacket, 4), Refusal::MoreThanAnnounced);
    guard.begin(PacketGuard::Family::M68k, PacketGuard::Operation::Variable);
    QCOMPARE(guard.received(ackPacket, 4), Refusal::None);
}

QTEST_GUILESS_MAIN(TestPacketGuard)
#include "tst_packetguard.moc"
