// A stand-in for the link process, corvane-link, that goes wrong in the
// way FAKELINK_FAULT names, for the tests of how the programs take a link
// process that dies or lies. It greets and connects as a TI-89 on a
// virtual cable, lists one picture, main\pic, and meets the next request
// (a picture or a screen to receive, a file to send) with its fault:
//
//   signal    it is killed by SIGSEGV, as a library's fault kills it
//   exit      it exits with status 1
//   close     it closes its socket and lives on
//   garbage   it sends bytes that are no frame
//   oversize  it answers with a listing of more entries than allowed
//   version   it greets as another version of the protocol
//   hang      it answers nothing, as a process stuck in a library
//   nspire    it connects as a TI-Nspire, a calculator libticalcs knows
//             and the family's table does not, and answers as a TI-89

#include "link/linkwire.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void Write(const wire::Bytes &frame)
{
    size_t at = 0;
    while (at < frame.size()) {
        const ssize_t n = ::send(wire::SocketFd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            std::exit(0);
        at += size_t(n);
    }
}

bool ReadFrame(wire::FrameBuffer &in, wire::Frame &frame)
{
    for (;;) {
        if (std::optional<wire::Frame> next = in.next()) {
            frame = *next;
            return true;
        }
        uint8_t buf[4096];
        const ssize_t n = ::recv(wire::SocketFd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        in.append({buf, size_t(n)});
    }
}

} // namespace

int main()
{
    const char *named = std::getenv("FAKELINK_FAULT");
    const std::string fault = named ? named : "";
    wire::WireWriter hello(wire::Kind::Hello);
    hello.text(wire::Greeting).u32(wire::ProtocolVersion + (fault == "version" ? 1 : 0)).text(CORVANE_VERSION);
    Write(hello.frame());

    wire::FrameBuffer in;
    wire::Frame frame;
    while (ReadFrame(in, frame)) {
        if (frame.kind == wire::Kind::Connect) {
            wire::WireWriter connected(wire::Kind::Connected);
            // libticalcs' CALC_NSPIRE and CALC_TI89.
            if (fault == "nspire")
                connected.u8(15).text("Nspire").u8(uint8_t(wire::Cable::Virtual));
            else
                connected.u8(8).text("TI89").u8(uint8_t(wire::Cable::Virtual));
            Write(connected.frame());
            continue;
        }
        if (frame.kind == wire::Kind::Cancel)
            continue;
        if (frame.kind == wire::Kind::List && fault != "oversize") {
            wire::WireWriter listing(wire::Kind::Listing);
            listing.u32(1).text("main").bytes(wire::Bytes{'p', 'i', 'c'}).u8(0x10).u32(9);
            Write(listing.frame());
            continue;
        }
        if (fault == "signal") {
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        } else if (fault == "exit") {
            std::exit(1);
        } else if (fault == "close") {
            ::close(wire::SocketFd);
            for (;;)
                ::pause();
        } else if (fault == "garbage") {
            const char junk[] = "\xff\xff\xff\x7fnot a frame";
            Write(wire::Bytes(junk, junk + sizeof junk));
        } else if (fault == "oversize") {
            wire::WireWriter listing(wire::Kind::Listing);
            listing.u32(wire::MaxListedVariables + 1);
            for (uint32_t i = 0; i <= wire::MaxListedVariables; ++i)
                listing.text("main").bytes(wire::Bytes{'p'}).u8(0x10).u32(9);
            Write(listing.frame());
        } else if (fault == "hang") {
            for (;;)
                ::pause();
        }
    }
    return 0;
}
