// corvane-link: the link process. The programs start one for each session
// with a calculator and speak to it over the socket on descriptor 3 (see
// linkwire.h); it speaks to the calculator through the link libraries. A
// calculator that makes the libraries fault can end this process and no
// other, and nothing it sends reaches a file before the program checked it.

#include "link/linkwire.h"
#include "link/tilibssession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The socket to the program. When the program is gone, so is the reason
// to go on: a failed write ends the process.
class Channel
{
public:
    explicit Channel(int fd) : m_fd(fd) {}

    // The kernel may take only part of a frame, so the loop goes on from at until all of it is
    // out. MSG_NOSIGNAL turns a closed socket into an error return instead of a signal.
    void write(wire::WireWriter &message)
    {
        const wire::Bytes &frame = message.frame();
        size_t at = 0;
        while (at < frame.size()) {
            const ssize_t n = ::send(m_fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // _exit runs no destructors or exit handlers, so the session is not torn down first.
            // The status is 0, because a program that has gone is an ordinary end for this
            // process.
            if (n <= 0)
                ::_exit(0);
            at += size_t(n);
        }
    }

    // The next request; nothing once the program has closed its end.
    std::optional<wire::Frame> read()
    {
        for (;;) {
            // One recv can bring several frames, so those already buffered go out before the
            // socket is waited on. Otherwise the process could block while a whole request lies
            // here.
            if (std::optional<wire::Frame> frame = m_in.next())
                return frame;
            // A size that cannot be right ends the session just as a closed socket does: main's
            // loop stops on nothing.
            if (m_in.bad() || !fill(true))
                return std::nullopt;
        }
    }

    // Whether the program asked to stop, looked at without waiting.
    bool cancelAsked()
    {
        // Takes in all that has arrived, then looks through the frames. Those of other kinds are
        // dropped here, so the program has to wait for one request's answer before it sends the
        // next. Once seen, a Cancel holds until clearCancel, however often the transfer asks.
        while (fill(false)) {}
        while (std::optional<wire::Frame> frame = m_in.next()) {
            if (frame->kind == wire::Kind::Cancel)
                m_cancelled = true;
        }
        return m_cancelled;
    }
    void clearCancel() { m_cancelled = false; }

private:
    // Does one recv of up to 4096 bytes into the buffer, which may be less or more than a frame.
    // Without wait it returns false at once when nothing is there, and a failed poll counts as
    // nothing.
    bool fill(bool wait)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (!wait && ::poll(&p, 1, 0) <= 0)
            return false;
        uint8_t buf[4096];
        ssize_t n;
        do {
            n = ::recv(m_fd, buf, sizeof buf, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            // Without wait this is called from inside a running transfer, and with the program
            // gone nobody is left to take its result, so the process ends on the spot. With wait,
            // false lets read return nothing and main finish normally.
            if (!wait)
                ::_exit(0);
            return false;
        }
        m_in.append({buf, size_t(n)});
        return true;
    }

    int m_fd;
    wire::FrameBuffer m_in;
    bool m_cancelled = false;
};

// Lets a running session speak to the program: its reports go out as Progress frames, and its
// question whether to stop reads the same socket. It keeps only a reference, so the channel has to
// outlive it.
class ChannelProgress final : public SessionProgress
{
public:
    explicit ChannelProgress(Channel &channel) : m_channel(channel) {}

    void report(const std::string &text, uint32_t done, uint32_t total) override
    {
        wire::WireWriter message(wire::Kind::Progress);
        message.text(text).u32(done).u32(total);
        m_channel.write(message);
    }

    bool cancelled() override { return m_channel.cancelAsked(); }

private:
    Channel &m_channel;
};

void WriteFailure(Channel &channel, const SessionFailure &failure)
{
    wire::WireWriter message(wire::Kind::Failure);
    // The order is the one the Failure kind lists in linkwire.h, since fields carry no names. Both
    // texts are cut to MaxText.
    message.u8(uint8_t(failure.code)).i32(failure.error).text(failure.words).text(failure.detail);
    channel.write(message);
}

// Closes a request whose answer carries no data of its own, with one frame either way: Failure or
// Done.
void WriteDone(Channel &channel, const SessionFailure &failure)
{
    if (failure.failed()) {
        WriteFailure(channel, failure);
        return;
    }
    wire::WireWriter done(wire::Kind::Done);
    channel.write(done);
}

SessionFailure BadRequest()
{
    SessionFailure failure;
    failure.code = wire::Failure::BadRequest;
    return failure;
}

// A file's suffix as libtifiles tells its kinds apart: "89i", "8xg".
bool PlainSuffix(const std::string &suffix)
{
    // "89i" passes; "8Xg" fails at its capital, and "" and "89ig" by their length. No dot or slash
    // gets through to the session.
    if (suffix.empty() || suffix.size() > 3)
        return false;
    for (const char c : suffix) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Handles one request and ends it with one closing frame; Progress and Sent frames may come before
// that. Each case reads its fields in wire order and checks complete() before it calls the
// session, so a body that is too short or too long is refused before the calculator is involved.
void Serve(Channel &channel, ChannelProgress &progress, TilibsSession &session, const wire::Frame &frame)
{
    wire::WireReader in(frame.body);
    // A Cancel meant for the transfer before must not stop this one.
    channel.clearCancel();
    switch (frame.kind) {
    case wire::Kind::Connect: {
        // Other is the last value, 4, so a byte of 5 makes the reader fail and the request is
        // refused below.
        const wire::Cable cable = in.choice(wire::Cable::Other);
        if (!in.complete())
            return WriteFailure(channel, BadRequest());
        if (const SessionFailure failure = session.connect(cable); failure.failed())
            return WriteFailure(channel, failure);
        wire::WireWriter connected(wire::Kind::Connected);
        connected.u8(uint8_t(session.model())).text(session.modelName()).u8(uint8_t(session.cable()));
        return channel.write(connected);
    }
    case wire::Kind::Probe: {
        if (!in.complete())
            return WriteFailure(channel, BadRequest());
        SessionFailure failure;
        // probe is static and is not given the session, so it needs no Connect before it.
        const std::vector<ProbedCable> lines = TilibsSession::probe(progress, failure);
        if (failure.failed())
            return WriteFailure(channel, failure);
        wire::WireWriter probed(wire::Kind::ProbeLines);
        probed.u32(uint32_t(lines.size()));
        for (const ProbedCable &line : lines) {
            // Each line carries its own failure code, so a cable on which nothing answers still
            // gets its line and does not fail the whole probe.
            probed.u8(uint8_t(line.cable)).u8(uint8_t(line.model)).text(line.modelName)
                .u8(uint8_t(line.failure.code)).text(line.failure.detail);
        }
        return channel.write(probed);
    }
    case wire::Kind::Send: {
        const std::string suffix = in.text(3);
        const wire::Bytes file = in.bytes(wire::MaxSendBytes);
        if (!in.complete() || !PlainSuffix(suffix))
            return WriteFailure(channel, BadRequest());
        // Sent goes out while the transfer still runs, so the program knows which variables were
        // confirmed even if a later one fails.
        const SessionFailure failure = session.send(suffix, file, [&](uint32_t index) {
            wire::WireWriter sent(wire::Kind::Sent);
            sent.u32(index);
            channel.write(sent);
        });
        return WriteDone(channel, failure);
    }
    case wire::Kind::List: {
        if (!in.complete())
            return WriteFailure(channel, BadRequest());
        std::vector<ListedVariable> vars;
        if (const SessionFailure failure = session.list(vars); failure.failed())
            return WriteFailure(channel, failure);
        wire::WireWriter listing(wire::Kind::Listing);
        // The count goes first, because the entries have no end mark.
        listing.u32(uint32_t(vars.size()));
        for (const ListedVariable &var : vars)
            listing.text(var.folder, wire::MaxNameBytes).bytes(var.name).u8(var.type).u32(var.size);
        return channel.write(listing);
    }
    case wire::Kind::Receive: {
        const std::string folder = in.text(wire::MaxNameBytes);
        const wire::Bytes name = in.bytes(wire::MaxNameBytes);
        const uint8_t type = in.u8();
        const uint32_t size = in.u32();
        if (!in.complete())
            return WriteFailure(channel, BadRequest());
        ReceivedVariable var;
        if (const SessionFailure failure = session.receive(folder, name, type, size, var); failure.failed())
            return WriteFailure(channel, failure);
        wire::WireWriter received(wire::Kind::Variable);
        received.u8(var.type).bytes(var.name).u8(var.version).u8(var.archived).bytes(var.data);
        return channel.write(received);
    }
    case wire::Kind::Screenshot: {
        if (!in.complete())
            return WriteFailure(channel, BadRequest());
        uint32_t width = 0, height = 0;
        wire::Bytes bitmap;
        if (const SessionFailure failure = session.screenshot(width, height, bitmap); failure.failed())
            return WriteFailure(channel, failure);
        wire::WireWriter screen(wire::Kind::Screen);
        screen.u32(width).u32(height).bytes(bitmap);
        return channel.write(screen);
    }
    case wire::Kind::Cancel:
        // Too late: the transfer it was for has ended.
        return;
    // FrameBuffer turns whatever byte came into a Kind, so unknown numbers land here, as do the
    // kinds that only this process sends.
    default:
        return WriteFailure(channel, BadRequest());
    }
}

} // namespace

int main()
{
    // Started by hand, the process normally has no socket on descriptor 3, so the user gets an
    // explanation and status 2 instead of a failing read.
    struct stat st;
    if (::fstat(wire::SocketFd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fputs("corvane-link: this is the link process of corvane and corvane-convert, "
                   "which start it themselves.\n", stderr);
        return 2;
    }
    // The channel's own sends already suppress the signal; this covers any other write in the
    // process, the libraries' included.
    std::signal(SIGPIPE, SIG_IGN);
    Channel channel(wire::SocketFd);
    // The greeting goes out before any request is read, so the program can compare versions before
    // it asks for anything.
    wire::WireWriter hello(wire::Kind::Hello);
    hello.text(wire::Greeting).u32(wire::ProtocolVersion).text(CORVANE_VERSION);
    channel.write(hello);

    // The session is given progress, and progress refers to channel, so they are declared in this
    // order and destroyed in reverse.
    ChannelProgress progress(channel);
    TilibsSession session(progress);
    // Requests are served strictly one after another; the loop ends when the program closes its
    // end or the stream goes bad.
    while (const std::optional<wire::Frame> frame = channel.read())
        Serve(channel, progress, session, *frame);
    return 0;
}
