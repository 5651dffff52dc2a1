/*
 * Turns each call on a calculator into a request to a separate link process, and its answer into
 * values, files or a sentence for the user. LinkSession starts the process with the first request
 * and checks its greeting; exchange() then waits in short slices for an answer, a cancel or a
 * timeout, expect() checks the answer's kind and failed() words a refusal. Listings, files and
 * screens reach the caller only once their whole body has parsed. A breach of the protocol or a
 * stall stops the process and sets lost, and later requests then fail with that reason. Listing
 * and receiving need a connect() that succeeded, since they depend on the model it stores.
 */
#include "link/calclink.h"

#include "codec/ti8xfile.h"
#include "codec/ti92writer.h"
#include "common/text.h"
#include "link/linkprocess.h"
#include "link/linkprogram.h"
#include "link/linkwire.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>

// The calls the rest of the program makes, as requests to the session's
// link process. Its answers are the calculator's word: every field is
// checked before it is believed, and what comes over becomes a file here,
// through the codec, only once it has come whole.

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait lets the window answer its user.
constexpr int SliceMilliseconds = 25;
// A transfer that makes no progress for this long has a peer that keeps
// the link busy without getting anywhere: every packet of a live link
// comes in well under it, even at the slowest cable's speed.
constexpr int StallSeconds = 10;
// Looking for a calculator waits out pings nothing answers; a link
// process that answers nothing in this time is stuck.
constexpr int StartSeconds = 60;
// A cancelled transfer ends at the libraries' next look at the flag;
// after this, the process is ended instead.
constexpr int CancelSeconds = 3;

const char NoCable[] = "No calculator cable found: plug in a SilverLink or USB cable.";
const char NoAnswer[] = "The calculator does not answer: switch it on, leave it at its home screen "
                        "(not busy with a program, a menu or another link) and check that the cable is "
                        "pushed all the way in.";

// Where Corvane's udev rule for the TI cables and calculators is, installed.
const char UdevRuleName[] = "60-corvane-ti-link.rules";

// What a text from the link process may show: its control characters
// escaped, as a name from a file's table is.
std::string Printable(std::string_view text)
{
    return TiPrintableName(text);
}

// A view of the same memory in the wire's element type, not a copy: the bytes behind it have to
// outlive its use.
std::span<const uint8_t> ByteSpan(ByteView bytes)
{
    return {reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
}

// Copies the bytes, so the result does not depend on the frame they were read from.
Bytes BytesOf(const wire::Bytes &bytes)
{
    const ByteView view = std::as_bytes(std::span(bytes));
    return Bytes(view.begin(), view.end());
}

std::string ModelName(std::optional<TiModel> model, const std::string &libraryName)
{
    // The program's own table comes first; the library's name arrived over the wire, so it is
    // escaped and serves only when the model is unknown.
    if (model)
        return std::string(TiModelRowOf(*model).name);
    return Printable(libraryName);
}

// What a cable is called where people see it.
std::string CableName(wire::Cable cable)
{
    // No default label, so that a compiler that checks switches over enumerations can point at a
    // cable added later. Auto and Other name no particular cable and get the general word.
    switch (cable) {
    case wire::Cable::SilverLink: return "SilverLink";
    case wire::Cable::DirectLink: return "DirectLink";
    case wire::Cable::Virtual: return "virtual cable";
    case wire::Cable::Auto: case wire::Cable::Other: break;
    }
    return "cable";
}

wire::Cable WireCableOf(CableChoice choice)
{
    // Mapped case by case instead of cast, so the numbers of the two enumerations need not agree.
    switch (choice) {
    case CableChoice::SilverLink: return wire::Cable::SilverLink;
    case CableChoice::DirectLink: return wire::Cable::DirectLink;
    case CableChoice::Virtual: return wire::Cable::Virtual;
    case CableChoice::Auto: break;
    }
    return wire::Cable::Auto;
}

bool UdevRuleInstalled()
{
    // Only the presence of a file of that name counts; its content is not read. One hit in any of
    // the three folders is enough.
    for (const char *folder : {"/etc/udev/rules.d/", "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        struct stat status{};
        if (::stat((std::string(folder) + UdevRuleName).c_str(), &status) == 0)
            return true;
    }
    return false;
}

bool Digits(std::string_view text)
{
    // Empty text is refused by its own test, because all_of over nothing is true. The plain
    // comparison keeps the result independent of the locale.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The device node is only named when it is one: the link process's word.
std::string NoPermission(const std::string &detail)
{
    // "/dev/bus/usb/BBB/DDD", three digits each.
    constexpr std::string_view Bus = "/dev/bus/usb/";
    // The prefix has 13 characters, so a node has 13 + 7 = 20: digits at 13 to 15, a slash at 16,
    // digits at 17 to 19. "/dev/bus/usb/001/004" passes. The size is tested first, which keeps the
    // index and both substr calls in range.
    const bool node = detail.size() == Bus.size() + 7 && detail.starts_with(Bus) && detail[Bus.size() + 3] == '/'
                      && Digits(std::string_view(detail).substr(Bus.size(), 3))
                      && Digits(std::string_view(detail).substr(Bus.size() + 4, 3));
    const std::string device = node ? detail : "a USB device of Texas Instruments";
    // udev applies its rules when a device appears, so both wordings end with unplugging the cable
    // and plugging it back in.
    const std::string rule = UdevRuleInstalled()
        ? "Corvane's udev rule (" + std::string(UdevRuleName) + ") gives it to whoever is logged in at this computer's "
          "own screen and keyboard: unplug the cable and plug it back in."
        : "Corvane's udev rule (" + std::string(UdevRuleName) + "), which gives it to whoever is logged in at this "
          "computer's own screen and keyboard, is not installed: install the corvane package, or copy dist/udev/"
          + UdevRuleName + " into /etc/udev/rules.d/, then unplug the cable and plug it back in.";
    return "No permission to use the calculator cable (" + device + "). " + rule + " From an SSH session or a cron "
           "job nobody gets it that way: run the command in the desktop session, or give the device to a group of "
           "yours in a udev rule of your own (GROUP=\"...\", MODE=\"0660\").";
}

// "65000 2": what came and what was announced, as the link process says it.
bool SizesOf(const std::string &detail, std::string &came, std::string &announced)
{
    // Split at the first space: "65000 2" gives "65000" and "2", while a second space would stay
    // in announced and fail the digit test. Both outputs may be filled even when the result is
    // false.
    const std::size_t space = detail.find(' ');
    if (space == std::string::npos)
        return false;
    came = detail.substr(0, space);
    announced = detail.substr(space + 1);
    // Ten digits are enough for the largest 32-bit number, 4294967295. The two texts are only
    // quoted in messages, not turned into numbers, so nothing can overflow.
    return Digits(came) && came.size() <= 10 && Digits(announced) && announced.size() <= 10;
}

// A failure in the order expect() reads it from the wire. The texts are foreign: failed() escapes
// them or checks their form before it shows them.
struct FailureFrame
{
    wire::Failure code = wire::Failure::None;
    int error = 0;
    std::string words;
    std::string detail;
};

// One session with a link process: its start, its requests and answers.
struct LinkSession
{
    LinkSession(CableChoice c, LinkProgress *p) : choice(c), progress(p) {}

    CableChoice choice;
    // Borrowed, and null in ProbeCables: without it nothing is reported and nothing can be
    // cancelled. It has to stay valid while a request runs.
    LinkProgress *progress;
    LinkProcess process;
    // Set as soon as the process runs, before its greeting is checked; a greeting that fails the
    // check sets lost as well.
    bool started = false;
    // Once the link process is done for, the session is: every call says why.
    std::optional<std::string> lost;

    int calcModel = 0;   // libticalcs' number of the calculator
    std::string libraryModelName;
    // Holds the cable asked for until connect() replaces it with the one the link process reports.
    wire::Cable cable = wire::Cable::Auto;

    // Ends the session with the link process: the sentence that says so.
    LinkResult lose(const std::string &message)
    {
        process.stop();
        lost = message;
        return LinkResult::failure(message);
    }

    LinkResult ended(LinkProcess::Wait how, const std::string &what)
    {
        // Garbage means the process may still be running, so it is stopped and the reason is given
        // here; otherwise howItEnded() supplies one. Callers also pass Garbage themselves when a
        // frame came whole but its body does not parse.
        const bool garbage = how == LinkProcess::Wait::Garbage;
        if (garbage)
            process.stop();
        const std::string reason = garbage ? "it sent what is no message of the link" : process.howItEnded();
        std::string message = "The link process ended unexpectedly while " + what;
        if (!reason.empty())
            message += " (" + reason + ")";
        return lose(message + "; the calculator may have sent what the link library cannot take.");
    }

    // Starts the link process and checks that it is of this build.
    LinkResult start()
    {
        // Tested before started, because a session that broke down after its start has both set
        // and must not look ready.
        if (lost)
            return LinkResult::failure("Nothing more was asked of the calculator: " + *lost);
        // exchange() comes through here before every request: the first one starts the process,
        // the later ones return at once.
        if (started)
            return {};
        std::string why;
        const std::string path = LinkProgramPath(&why);
        // A missing program does not set lost, unlike a failed start below: the next request looks
        // for it again.
        if (path.empty())
            return LinkResult::failure(why);
        std::string failure;
        if (!process.start(path, failure))
            return lose("The link program " + path + " cannot be started: " + failure + ".");
        started = true;
        wire::Frame hello;
        const LinkProcess::Wait got = process.next(StartSeconds * 1000, hello);
        if (got != LinkProcess::Wait::Frame)
            return ended(got, "starting");
        // All three fields are read before any is judged. Identity is judged first, then the
        // protocol, then the build, so the message names the most basic mismatch.
        wire::WireReader in(hello.body);
        const std::string greeting = in.text(64);
        const uint32_t version = in.u32();
        const std::string build = in.text(64);
        if (hello.kind != wire::Kind::Hello || !in.complete() || greeting != wire::Greeting)
            return lose("The link program " + path + " is not Corvane's, or is from another version of it.");
        if (version != wire::ProtocolVersion) {
            return lose("The link program " + path + " is from another version of Corvane: it speaks version "
                        + std::to_string(version) + " of the link, this program "
                        + std::to_string(wire::ProtocolVersion) + ".");
        }
        // Stricter than the protocol number: a link program that speaks the same protocol but
        // comes from another build is refused too.
        if (build != CORVANE_VERSION) {
            return lose("The link program " + path + " is from another version of Corvane (" + Printable(build)
                        + "; this is " CORVANE_VERSION ").");
        }
        return {};
    }

    // Sends a request and waits for its answer, reporting its progress and
    // taking a Cancel meanwhile. interim takes the frames that come before
    // the answer (a variable sent); false from it means the frame is bad.
    // transfer: the calculator is at work and must make progress.
    LinkResult exchange(wire::WireWriter &request, const std::string &what, bool transfer, wire::Frame &answer,
                        const std::function<bool(const wire::Frame &)> &interim = {})
    {
        if (LinkResult begun = start(); !begun.ok)
            return begun;
        // A request that cannot be written is taken as the end of the process, so the message can
        // say how it ended.
        if (!process.write(request.frame()))
            return ended(LinkProcess::Wait::Ended, what);
        const Clock::time_point begin = Clock::now();
        // Each frame moves lastProgress, which limits a transfer; begin stays put and limits the
        // other requests.
        Clock::time_point lastProgress = begin;
        Clock::time_point lastAsked = begin;
        std::optional<Clock::time_point> cancelSent;
        std::string shownText;
        // Counts from the wire are never negative, so with -1 here the first progress frame always
        // differs and is reported.
        int shownDone = -1, shownTotal = -1;
        for (;;) {
            wire::Frame frame;
            // Comes back after a slice even when no frame arrived, so that the cancel flag and the
            // time limits below are looked at while the peer is silent.
            const LinkProcess::Wait got = process.next(SliceMilliseconds, frame);
            if (got == LinkProcess::Wait::Ended || got == LinkProcess::Wait::Garbage)
                return ended(got, what);
            const Clock::time_point now = Clock::now();
            // Asked in every slice, however fast the frames come.
            if (progress && !cancelSent && now - lastAsked >= std::chrono::milliseconds(SliceMilliseconds)) {
                lastAsked = now;
                if (progress->cancelled()) {
                    // Sent once: cancelSent stops further asking and starts the time allowed for
                    // it. The loop goes on waiting, so the link process can answer with Cancelled
                    // and the session stays usable; a transfer that finishes first still counts as
                    // done.
                    wire::WireWriter cancel(wire::Kind::Cancel);
                    process.write(cancel.frame());
                    cancelSent = now;
                }
            }
            if (got == LinkProcess::Wait::Frame) {
                lastProgress = now;
                if (frame.kind == wire::Kind::Progress) {
                    wire::WireReader in(frame.body);
                    const std::string text = Printable(in.text());
                    // Limited before the cast: 4294967295 becomes 2147483647, where a bare cast to
                    // int would make it -1.
                    const int done = int(std::min<uint32_t>(in.u32(), INT_MAX));
                    const int total = int(std::min<uint32_t>(in.u32(), INT_MAX));
                    if (!in.complete())
                        return ended(LinkProcess::Wait::Garbage, what);
                    // A repeated frame is not reported again, but it has already moved
                    // lastProgress above and so still counts as a sign of life.
                    if (progress && (text != shownText || done != shownDone || total != shownTotal))
                        progress->report(text, done, total);
                    shownText = text;
                    shownDone = done;
                    shownTotal = total;
                    continue;
                }
                // Without an interim handler a Sent frame is handed back as the answer, and
                // expect() then refuses it as the wrong kind.
                if (interim && frame.kind == wire::Kind::Sent) {
                    if (!interim(frame))
                        return ended(LinkProcess::Wait::Garbage, what);
                    continue;
                }
                answer = std::move(frame);
                return {};
            }
            // The link process had its chance to stop by itself. Stopping it costs the session, so
            // a new link is needed after this.
            if (cancelSent && now - *cancelSent > std::chrono::seconds(CancelSeconds)) {
                lose("Cancelled " + what + ".");
                // Built by hand, because lose() returns an ordinary failure; the second field
                // marks a cancel, as it does for Failure::Cancelled.
                return {false, true, *lost};
            }
            if (transfer && now - lastProgress > std::chrono::seconds(StallSeconds)) {
                return lose("The calculator stopped getting anywhere while " + what + ": nothing came for "
                            + std::to_string(StallSeconds) + " seconds, and the transfer was stopped.");
            }
            // Counted from begin, so progress frames in between do not extend the time, unlike in
            // a transfer.
            if (!transfer && now - begin > std::chrono::seconds(StartSeconds))
                return lose("The link process did not answer while " + what + ".");
        }
    }

    // The answer expected, or why the request failed.
    LinkResult expect(const wire::Frame &answer, wire::Kind kind, const std::string &what)
    {
        // Three outcomes: the expected kind is left for the caller to read, a Failure that parses
        // goes to failed(), and anything else breaks the protocol and ends the session.
        if (answer.kind == kind)
            return {};
        if (answer.kind != wire::Kind::Failure)
            return ended(LinkProcess::Wait::Garbage, what);
        wire::WireReader in(answer.body);
        FailureFrame failure;
        failure.code = in.choice(wire::Failure::BadRequest);
        failure.error = in.i32();
        failure.words = in.text();
        failure.detail = in.text();
        if (!in.complete())
            return ended(LinkProcess::Wait::Garbage, what);
        return failed(failure, what);
    }

    // A request and its answer of the kind expected, or why not.
    LinkResult ask(wire::WireWriter &request, wire::Kind expected, const std::string &what, bool transfer,
                   wire::Frame &answer, const std::function<bool(const wire::Frame &)> &interim = {})
    {
        if (LinkResult done = exchange(request, what, transfer, answer, interim); !done.ok)
            return done;
        return expect(answer, expected, what);
    }

    LinkResult failed(const FailureFrame &failure, const std::string &what)
    {
        std::string came, announced;
        // Tried for every code, but only the size messages use it. For those, a detail that is not
        // two numbers counts as garbage.
        const bool sizes = SizesOf(failure.detail, came, announced);
        // Cases that return a plain failure or a cancel leave the session open, so the user can
        // switch the calculator on or plug in a cable and ask again. Cases that call lose() end
        // it, because what came no longer fits what was announced or expected.
        switch (failure.code) {
        case wire::Failure::None:
        case wire::Failure::BadRequest:
        case wire::Failure::NotConnected:
            break;
        case wire::Failure::NoCable:
            return LinkResult::failure(NoCable);
        case wire::Failure::NoPermission:
            return LinkResult::failure(NoPermission(failure.detail));
        case wire::Failure::VirtualCableClosed:
            return LinkResult::failure("The virtual cable cannot be opened: " + Printable(failure.words));
        case wire::Failure::NoAnswer:
            return LinkResult::failure(NoAnswer);
        case wire::Failure::UnknownCalculator:
            return LinkResult::failure("This calculator (" + Printable(failure.detail)
                                       + ") is not one the link library knows.");
        case wire::Failure::Cut:
            return LinkResult::failure("The link was cut while " + what + " (" + Printable(failure.words) + ").");
        case wire::Failure::Cancelled:
            return {false, true, "Cancelled " + what + "."};
        case wire::Failure::MoreThanAnnounced:
            if (!sizes)
                break;
            // With the detail "65000 2" this reads "65000 bytes where 2 were due".
            return lose("The calculator sent more than it announced while " + what + " (" + came + " bytes where "
                        + announced + " were due); the link was stopped there.");
        case wire::Failure::LessThanAnnounced:
            if (!sizes)
                break;
            return lose("The calculator sent less than it announced while " + what + " (" + came + " bytes where "
                        + announced + " were due); the link was stopped there.");
        case wire::Failure::AnnouncedTooLarge:
            return lose("The calculator announced " + Printable(failure.detail) + " bytes while " + what
                        + ", more than any picture holds; the link was stopped there.");
        case wire::Failure::EndlessListing:
            return lose("The calculator's list of variables does not end: it went past "
                        + std::to_string(wire::MaxListedVariables)
                        + " entries, more than any calculator holds, and the link was stopped there.");
        case wire::Failure::WrongScreen:
            if (!sizes)
                break;
            return lose("The calculator sent a screen of " + came + " bytes, where its screen holds " + announced
                        + "; the link was stopped there.");
        case wire::Failure::NothingSent:
            return LinkResult::failure("The calculator sent nothing while " + what + ".");
        case wire::Failure::CannotStage:
            return LinkResult::failure("Cannot stage the file to send in " + Printable(failure.detail) + ".");
        case wire::Failure::CannotRead:
            return LinkResult::failure("The link library cannot read this file.");
        }
        // Reached by every break above: a code that has no sentence for the user, or sizes that do
        // not parse.
        return ended(LinkProcess::Wait::Garbage, what);
    }

    // Looked up from calcModel at each call; empty when the number belongs to no model in the
    // table.
    std::optional<TiModel> model() const { return TiModelOfTilibs(calcModel); }
};

} // namespace

// Adds nothing to LinkSession. The session is a type of its own so that ProbeCables can run one
// without a CalculatorLink.
struct CalculatorLink::Private : LinkSession
{
    using LinkSession::LinkSession;
};

bool LinkSupported()
{
    // Only asks whether a link program is found; nothing is started, so its version is not checked
    // yet.
    return !LinkProgramPath(nullptr).empty();
}

std::string LinkUnavailable()
{
    // The path is dropped and only the reason kept; start() fails with the same reason when there
    // is no path.
    std::string why;
    LinkProgramPath(&why);
    return why;
}

// Only stores the choice. The link process starts with the first request, so a problem with it
// shows up there and not in the constructor.
CalculatorLink::CalculatorLink(CableChoice cable, LinkProgress *progress) : d(new Private{cable, progress})
{
    d->cable = WireCableOf(cable);
}

CalculatorLink::~CalculatorLink() = default;

void CalculatorLink::setProgress(LinkProgress *progress)
{
    // exchange() reads the pointer anew in each slice, so a change applies even to a request under
    // way. Null turns off reports and cancelling.
    d->progress = progress;
}

LinkResult CalculatorLink::connect()
{
    const std::string what = "looking for the calculator";
    wire::WireWriter request(wire::Kind::Connect);
    // The original choice, not d->cable: after an earlier connect that holds the cable found, and
    // a choice of Auto would no longer search.
    request.u8(uint8_t(WireCableOf(d->choice)));
    wire::Frame answer;
    if (LinkResult connected = d->ask(request, wire::Kind::Connected, what, false, answer); !connected.ok)
        return connected;
    wire::WireReader in(answer.body);
    // Stored before complete() is asked; if the body turns out short, the session is ended just
    // below.
    d->calcModel = in.u8();
    d->libraryModelName = in.text(64);
    d->cable = in.choice(wire::Cable::Other);
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    // Nothing is taken for another model's: a calculator of none of the
    // family's rows is refused here, whatever is asked of it.
    if (!d->model()) {
        const std::string refusal = "The calculator (" + Printable(d->libraryModelName) + ", model "
                                    + std::to_string(d->calcModel) + ") is not one this program knows.";
        d->process.stop();
        d->lost = refusal;
        return LinkResult::failure(refusal);
    }
    return {};
}

std::optional<TiModel> CalculatorLink::model() const
{
    return d->model();
}

std::string CalculatorLink::modelName() const
{
    return ModelName(d->model(), d->libraryModelName);
}

std::string CalculatorLink::cableName() const
{
    return CableName(d->cable);
}

bool CalculatorLink::takes(TiModel fileModel) const
{
    const std::optional<TiModel> own = model();
    // Before a successful connect() no model is known and no file is accepted.
    if (!own)
        return false;
    // The 68k models that write one signature (the TI-92 Plus and the
    // Voyage 200) take each other's files.
    const TiModelRow &mine = TiModelRowOf(*own);
    const TiModelRow &theirs = TiModelRowOf(fileModel);
    // The same model matches in either family. The signature is compared only when the connected
    // calculator is a 68k one, so elsewhere a shared signature is not enough.
    return fileModel == *own || (mine.layout() == TiLayout::M68k && mine.written == theirs.written);
}

LinkResult CalculatorLink::send(ByteView file, std::vector<std::string> &sent)
{
    // A frame holds it, and no calculator's memory holds more.
    if (file.size() > wire::MaxSendBytes)
        return LinkResult::failure("The file is larger than any calculator holds (" + std::to_string(file.size())
                                   + " bytes).");
    // Parsed only to check the file and to name its variables in messages; what goes out is the
    // caller's bytes unchanged.
    const TiFile parsed = ParseTiFile(file);
    const TiKind *picture = parsed.model ? &TiPictureOfModel(*parsed.model) : nullptr;
    const TiKind *group = parsed.model ? TiGroupOfModel(*parsed.model) : nullptr;
    // A group kind is needed only when the file is a group; a single variable goes out under its
    // model's picture kind.
    if (!picture || (parsed.group && !group))
        return LinkResult::failure("The file is no TI file this program sends.");
    // Falls back to the position, counted from 1, when there is no such variable. That happens
    // after the last one is confirmed: with three variables, nameOf(3) gives "4" instead of
    // reading past the end.
    auto nameOf = [&](std::size_t i) {
        return i < parsed.variables.size() ? Printable(parsed.variables[i].name) : std::to_string(i + 1);
    };
    wire::WireWriter request(wire::Kind::Send);
    request.text(std::string(parsed.group ? group->id : picture->id), 3).bytes(ByteSpan(file));
    // What is sending now, as messages name it: the next one once the
    // calculator confirms one.
    std::string what = "sending " + nameOf(0);
    wire::Frame answer;
    // what is passed by reference all the way to exchange(), so assigning it in the lambda changes
    // how later messages name the transfer.
    return d->ask(request, wire::Kind::Done, what, true, answer, [&](const wire::Frame &frame) {
        wire::WireReader in(frame.body);
        const uint32_t index = in.u32();
        // Confirmations have to come in order, with none skipped or repeated: the first must carry
        // 0, the next 1. This also means that the caller has to pass sent in empty.
        if (!in.complete() || index != uint32_t(sent.size()))
            return false;
        sent.push_back(nameOf(index));
        what = "sending " + nameOf(sent.size());
        return true;
    });
}

LinkResult CalculatorLink::variables(std::vector<CalcVariable> &out)
{
    const std::string what = "listing the calculator's variables";
    wire::WireWriter request(wire::Kind::List);
    wire::Frame answer;
    if (LinkResult listed = d->ask(request, wire::Kind::Listing, what, true, answer); !listed.ok)
        return listed;
    wire::WireReader in(answer.body);
    const uint32_t count = in.u32();
    // Checked before the loop, and reported like the same failure coming from the link process,
    // which ends the session.
    if (count > wire::MaxListedVariables)
        return d->failed({wire::Failure::EndlessListing, 0, {}, {}}, what);
    const std::optional<TiModel> model = d->model();
    if (!model)
        return LinkResult::failure("No calculator is connected.");
    const bool m68k = TiModelRowOf(*model).layout() == TiLayout::M68k;
    std::vector<CalcVariable> vars;
    // ok() stops the loop at the first field that cannot be read, so a count larger than the body
    // does not add empty entries up to the limit; complete() then refuses the listing.
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::string folder = in.text(wire::MaxNameBytes);
        const Bytes field = BytesOf(in.bytes(wire::MaxNameBytes));
        CalcVariable var;
        var.type = in.u8();
        var.size = in.u32();
        // The raw name is kept beside the readable one, because receive() asks for the variable by
        // these bytes.
        var.field = field;
        // On a 68k calculator the name is Latin-1 text and has a folder. For the others the
        // decoding depends on model and type, and folder stays empty.
        if (m68k) {
            var.folder = Latin1ToUtf8(folder);
            var.name = Latin1ToUtf8(TextOfBytes(field));
        } else {
            var.name = TiVariableName(field, *model, var.type);
        }
        vars.push_back(std::move(var));
    }
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    // Appended in one go, so entries already in out stay, and a listing that failed leaves it
    // untouched.
    out.insert(out.end(), vars.begin(), vars.end());
    return {};
}

LinkResult CalculatorLink::pictures(std::vector<CalcVariable> &out)
{
    std::vector<CalcVariable> all;
    if (LinkResult listed = variables(all); !listed.ok)
        return listed;
    // The model needs no test of its own: variables() succeeds only when there is one.
    const TiLayout layout = TiModelRowOf(*model()).layout();
    for (const CalcVariable &var : all) {
        // A shell with just the type and layout filled in, enough to put the codec's own picture
        // test to a listed variable.
        TiVariable tv;
        tv.type = var.type;
        tv.layout = layout;
        if (IsTiPictureVariable(tv))
            out.push_back(var);
    }
    return {};
}

LinkResult CalculatorLink::receive(const CalcVariable &var, Bytes &file)
{
    const std::string what = "receiving " + Printable(var.fullName());
    if (!model())
        return LinkResult::failure("No calculator is connected.");
    const TiModelRow &facts = TiModelRowOf(*model());
    wire::WireWriter request(wire::Kind::Receive);
    // Cut to what the request may carry. The min matters for short names too, as first() must not
    // be asked for more bytes than there are.
    const ByteView field = ByteView(var.field).first(std::min<std::size_t>(var.field.size(), wire::MaxNameBytes));
    // Turns the folder back into the Latin-1 that variables() read it from. A negative size is
    // sent as 0 and one too large for 32 bits as 4294967295, so neither wraps to some other
    // number.
    request.text(Utf8ToLatin1(var.folder).substr(0, wire::MaxNameBytes), wire::MaxNameBytes)
        .bytes(ByteSpan(field))
        .u8(uint8_t(var.type))
        .u32(uint32_t(std::clamp<std::int64_t>(var.size, 0, UINT32_MAX)));
    wire::Frame answer;
    if (LinkResult received = d->ask(request, wire::Kind::Variable, what, true, answer); !received.ok)
        return received;
    wire::WireReader in(answer.body);
    const int type = in.u8();
    const Bytes nameField = BytesOf(in.bytes(wire::MaxNameBytes));
    const int version = in.u8();
    const bool archived = in.u8() != 0;
    const Bytes data = BytesOf(in.bytes(wire::MaxVariableBytes));
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    // Ends only this request: the frame itself was well formed, so the session stays open for
    // other variables.
    auto damaged = [&](const std::string &why) {
        return LinkResult::failure(Printable(var.fullName()) + " came over damaged: " + why);
    };
    // The type has to match the listing. The name that came is not compared: the 68k file takes
    // its name and folder from var, the other kind uses the name field just received.
    if (type != var.type)
        return damaged("it came as a variable of type " + TiHex(unsigned(type), 2));
    Result<Bytes> encoded;
    if (facts.layout() == TiLayout::M68k) {
        // The data: its size, rows and columns (big-endian), the bitmap, the tag.
        const int rows = Be16At(data, 2);
        const int cols = Be16At(data, 4);
        // Each row is padded to whole bytes: 240 columns make 30 bytes, and 128 such rows 3840.
        // The data then needs at least 6 + 3840 = 3846 bytes, which is tested before the subspan
        // is taken; what follows the bitmap is left out.
        const std::size_t bitmapSize = std::size_t(rows) * std::size_t((cols + 7) / 8);
        encoded = data.size() >= 6 + bitmapSize
            ? AssembleTi92File(ByteView(data).subspan(6, bitmapSize), cols, rows, var.name, var.folder,
                               TiDefaultComment, facts.model)
            : Result<Bytes>(CodecStatus{CodecError::DamagedPicture, "its data ends before its bitmap"});
    } else {
        // The version and the archived flag go into the file as the calculator sent them; the 68k
        // branch uses neither.
        Ti8xEntry entry;
        entry.type = type;
        entry.nameField = nameField;
        entry.version = version;
        entry.archived = archived;
        entry.data = data;
        encoded = EncodeTi8xFile(facts.model, TiDefaultComment, {entry});
    }
    if (!encoded.ok())
        return damaged(CodecErrorText(encoded.status));
    // The only assignment to file, so a receive that failed leaves the caller's bytes as they
    // were.
    file = std::move(encoded.value);
    return {};
}

LinkResult CalculatorLink::screenshot(CalcScreen &out)
{
    const std::string what = "taking a screenshot";
    wire::WireWriter request(wire::Kind::Screenshot);
    wire::Frame answer;
    if (LinkResult taken = d->ask(request, wire::Kind::Screen, what, true, answer); !taken.ok)
        return taken;
    wire::WireReader in(answer.body);
    const uint32_t width = in.u32();
    const uint32_t height = in.u32();
    const wire::Bytes bitmap = in.bytes(wire::MaxScreenWidth * wire::MaxScreenHeight / 8);
    // One bit a pixel, rows padded to whole bytes: a width of 96 gives 12, one of 97 gives 13. A
    // width near the 32-bit limit wraps in the sum, but it is refused below before stride is used.
    const size_t stride = (width + 7) / 8;
    // The bitmap has to be exactly as long as width and height say, so whoever reads out.bits can
    // go by those two.
    if (!in.complete() || width == 0 || height == 0 || width > wire::MaxScreenWidth || height > wire::MaxScreenHeight
        || bitmap.size() != stride * height)
        return d->ended(LinkProcess::Wait::Garbage, what);
    out.width = int(width);
    out.height = int(height);
    out.bits = BytesOf(bitmap);
    return {};
}

std::vector<ProbeLine> ProbeCables(LinkResult &result)
{
    // A session of its own, which leaves any open CalculatorLink's state alone and lasts only for
    // this call.
    LinkSession probe(CableChoice::Auto, nullptr);
    const std::string what = "looking for cables";
    wire::WireWriter request(wire::Kind::Probe);
    wire::Frame answer;
    if (result = probe.ask(request, wire::Kind::ProbeLines, what, false, answer); !result.ok)
        return {};
    wire::WireReader in(answer.body);
    const uint32_t count = in.u32();
    std::vector<ProbeLine> lines;
    // The count is the link process's word: the loop stops at the limit or at the first unreadable
    // field, and the test after it refuses the whole answer.
    for (uint32_t i = 0; i < count && i < wire::MaxProbeLines && in.ok(); ++i) {
        const wire::Cable cable = in.choice(wire::Cable::Other);
        const int model = in.u8();
        const std::string modelName = in.text(64);
        FailureFrame failure;
        failure.code = in.choice(wire::Failure::BadRequest);
        failure.detail = in.text();
        // failed() is wanted for its sentence only. It may end the probe's session for some codes,
        // but the remaining lines are read from the answer already held here.
        const std::string calculator = failure.code == wire::Failure::None
            ? ModelName(TiModelOfTilibs(model), modelName)
            : probe.failed(failure, what).message;
        lines.push_back({CableName(cable), calculator});
    }
    if (!in.complete() || count > wire::MaxProbeLines) {
        result = probe.ended(LinkProcess::Wait::Garbage, what);
        return {};
    }
    // A cable whose calculator failed is still a line, with the reason in the calculator's place,
    // and result stays a success.
    return lines;
}
