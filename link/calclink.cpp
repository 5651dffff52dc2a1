#include "link/calclink.h"

#include "canvas/qtbridge.h"
#include "codec/ti8xfile.h"
#include "codec/ti92writer.h"
#include "link/linkprocess.h"
#include "link/linkprogram.h"
#include "link/linkwire.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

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
QString Printable(const std::string &text)
{
    return QtText(TiPrintableName(text));
}

std::span<const uint8_t> ByteSpan(const QByteArray &bytes)
{
    return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

QByteArray ByteArrayOf(const wire::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QString ModelName(std::optional<TiModel> model, const std::string &libraryName)
{
    if (model)
        return QtText(std::string(TiModelRowOf(*model).name));
    return Printable(libraryName);
}

// What a cable is called where people see it.
QString CableName(wire::Cable cable)
{
    switch (cable) {
    case wire::Cable::SilverLink: return QStringLiteral("SilverLink");
    case wire::Cable::DirectLink: return QStringLiteral("DirectLink");
    case wire::Cable::Virtual: return QStringLiteral("virtual cable");
    case wire::Cable::Auto: case wire::Cable::Other: break;
    }
    return QStringLiteral("cable");
}

wire::Cable WireCableOf(CableChoice choice)
{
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
    for (const char *folder : {"/etc/udev/rules.d/", "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        if (QFileInfo::exists(QLatin1String(folder) + QLatin1String(UdevRuleName)))
            return true;
    }
    return false;
}

// The device node is only named when it is one: the link process's word.
QString NoPermission(const std::string &detail)
{
    static const QRegularExpression deviceNode(QStringLiteral("^/dev/bus/usb/\\d{3}/\\d{3}$"));
    const QString node = QString::fromStdString(detail);
    const QString device = deviceNode.match(node).hasMatch() ? node : QStringLiteral("a USB device of Texas Instruments");
    const QString rule = UdevRuleInstalled()
        ? QStringLiteral("Corvane's udev rule (%1) gives it to whoever is logged in at this computer's own screen "
                         "and keyboard: unplug the cable and plug it back in.").arg(QLatin1String(UdevRuleName))
        : QStringLiteral("Corvane's udev rule (%1), which gives it to whoever is logged in at this computer's own "
                         "screen and keyboard, is not installed: install the corvane package, or copy "
                         "dist/udev/%1 into /etc/udev/rules.d/, then unplug the cable and plug it back in.")
              .arg(QLatin1String(UdevRuleName));
    return QStringLiteral("No permission to use the calculator cable (%1). %2 From an SSH session or a cron job "
                          "nobody gets it that way: run the command in the desktop session, or give the device "
                          "to a group of yours in a udev rule of your own (GROUP=\"...\", MODE=\"0660\").")
        .arg(device, rule);
}

// "65000 2": what came and what was announced, as the link process says it.
bool SizesOf(const std::string &detail, QString &came, QString &announced)
{
    static const QRegularExpression sizes(QStringLiteral("^(\\d{1,10}) (\\d{1,10})$"));
    const QRegularExpressionMatch match = sizes.match(QString::fromStdString(detail));
    came = match.captured(1);
    announced = match.captured(2);
    return match.hasMatch();
}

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
    LinkProgress *progress;
    LinkProcess process;
    bool started = false;
    // Once the link process is done for, the session is: every call says why.
    std::optional<QString> lost;

    int calcModel = 0;   // libticalcs' number of the calculator
    std::string libraryModelName;
    wire::Cable cable = wire::Cable::Auto;

    // Ends the session with the link process: the sentence that says so.
    LinkResult lose(const QString &message)
    {
        process.stop();
        lost = message;
        return LinkResult::failure(message);
    }

    LinkResult ended(LinkProcess::Wait how, const QString &what)
    {
        const bool garbage = how == LinkProcess::Wait::Garbage;
        if (garbage)
            process.stop();
        const QString reason = garbage ? QStringLiteral("it sent what is no message of the link")
                                       : QString::fromStdString(process.howItEnded());
        QString message = QStringLiteral("The link process ended unexpectedly while %1").arg(what);
        if (!reason.isEmpty())
            message += QStringLiteral(" (%1)").arg(reason);
        return lose(message + QStringLiteral("; the calculator may have sent what the link library cannot take."));
    }

    // Starts the link process and checks that it is of this build.
    LinkResult start()
    {
        if (lost)
            return LinkResult::failure(QStringLiteral("Nothing more was asked of the calculator: %1").arg(*lost));
        if (started)
            return {};
        QString why;
        const QString path = LinkProgramPath(&why);
        if (path.isEmpty())
            return LinkResult::failure(why);
        std::string failure;
        if (!process.start(QFile::encodeName(path).toStdString(), failure))
            return lose(QStringLiteral("The link program %1 cannot be started: %2.").arg(path, QString::fromStdString(failure)));
        started = true;
        wire::Frame hello;
        const LinkProcess::Wait got = process.next(StartSeconds * 1000, hello);
        if (got != LinkProcess::Wait::Frame)
            return ended(got, QStringLiteral("starting"));
        wire::WireReader in(hello.body);
        const std::string greeting = in.text(64);
        const uint32_t version = in.u32();
        const std::string build = in.text(64);
        if (hello.kind != wire::Kind::Hello || !in.complete() || greeting != wire::Greeting) {
            return lose(QStringLiteral("The link program %1 is not Corvane's, or is from another version of it.")
                            .arg(path));
        }
        if (version != wire::ProtocolVersion) {
            return lose(QStringLiteral("The link program %1 is from another version of Corvane: it speaks version %2 "
                                       "of the link, this program %3.").arg(path).arg(version).arg(wire::ProtocolVersion));
        }
        if (build != CORVANE_VERSION) {
            return lose(QStringLiteral("The link program %1 is from another version of Corvane (%2; this is %3).")
                            .arg(path, Printable(build), QStringLiteral(CORVANE_VERSION)));
        }
        return {};
    }

    // Sends a request and waits for its answer, reporting its progress and
    // taking a Cancel meanwhile. interim takes the frames that come before
    // the answer (a variable sent); false from it means the frame is bad.
    // transfer: the calculator is at work and must make progress.
    LinkResult exchange(wire::WireWriter &request, const QString &what, bool transfer, wire::Frame &answer,
                        const std::function<bool(const wire::Frame &)> &interim = {})
    {
        if (LinkResult begun = start(); !begun.ok)
            return begun;
        if (!process.write(request.frame()))
            return ended(LinkProcess::Wait::Ended, what);
        const Clock::time_point begin = Clock::now();
        Clock::time_point lastProgress = begin;
        Clock::time_point lastAsked = begin;
        std::optional<Clock::time_point> cancelSent;
        QString shownText;
        int shownDone = -1, shownTotal = -1;
        for (;;) {
            wire::Frame frame;
            const LinkProcess::Wait got = process.next(SliceMilliseconds, frame);
            if (got == LinkProcess::Wait::Ended || got == LinkProcess::Wait::Garbage)
                return ended(got, what);
            const Clock::time_point now = Clock::now();
            // Asked in every slice, however fast the frames come.
            if (progress && !cancelSent && now - lastAsked >= std::chrono::milliseconds(SliceMilliseconds)) {
                lastAsked = now;
                if (progress->cancelled()) {
                    wire::WireWriter cancel(wire::Kind::Cancel);
                    process.write(cancel.frame());
                    cancelSent = now;
                }
            }
            if (got == LinkProcess::Wait::Frame) {
                lastProgress = now;
                if (frame.kind == wire::Kind::Progress) {
                    wire::WireReader in(frame.body);
                    const QString text = Printable(in.text());
                    const int done = int(qMin<uint32_t>(in.u32(), INT_MAX));
                    const int total = int(qMin<uint32_t>(in.u32(), INT_MAX));
                    if (!in.complete())
                        return ended(LinkProcess::Wait::Garbage, what);
                    if (progress && (text != shownText || done != shownDone || total != shownTotal))
                        progress->report(text, done, total);
                    shownText = text;
                    shownDone = done;
                    shownTotal = total;
                    continue;
                }
                if (interim && frame.kind == wire::Kind::Sent) {
                    if (!interim(frame))
                        return ended(LinkProcess::Wait::Garbage, what);
                    continue;
                }
                answer = std::move(frame);
                return {};
            }
            if (cancelSent && now - *cancelSent > std::chrono::seconds(CancelSeconds)) {
                lose(QStringLiteral("Cancelled %1.").arg(what));
                return {false, true, *lost};
            }
            if (transfer && now - lastProgress > std::chrono::seconds(StallSeconds)) {
                return lose(QStringLiteral("The calculator stopped getting anywhere while %1: nothing came for %2 "
                                           "seconds, and the transfer was stopped.").arg(what).arg(StallSeconds));
            }
            if (!transfer && now - begin > std::chrono::seconds(StartSeconds))
                return lose(QStringLiteral("The link process did not answer while %1.").arg(what));
        }
    }

    // The answer expected, or why the request failed.
    LinkResult expect(const wire::Frame &answer, wire::Kind kind, const QString &what)
    {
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
    LinkResult ask(wire::WireWriter &request, wire::Kind expected, const QString &what, bool transfer,
                   wire::Frame &answer, const std::function<bool(const wire::Frame &)> &interim = {})
    {
        if (LinkResult done = exchange(request, what, transfer, answer, interim); !done.ok)
            return done;
        return expect(answer, expected, what);
    }

    LinkResult failed(const FailureFrame &failure, const QString &what)
    {
        QString came, announced;
        const bool sizes = SizesOf(failure.detail, came, announced);
        switch (failure.code) {
        case wire::Failure::None:
        case wire::Failure::BadRequest:
        case wire::Failure::NotConnected:
            break;
        case wire::Failure::NoCable:
            return LinkResult::failure(QString::fromLatin1(NoCable));
        case wire::Failure::NoPermission:
            return LinkResult::failure(NoPermission(failure.detail));
        case wire::Failure::VirtualCableClosed:
            return LinkResult::failure(QStringLiteral("The virtual cable cannot be opened: %1").arg(Printable(failure.words)));
        case wire::Failure::NoAnswer:
            return LinkResult::failure(QString::fromLatin1(NoAnswer));
        case wire::Failure::UnknownCalculator:
            return LinkResult::failure(QStringLiteral("This calculator (%1) is not one the link library knows.")
                                           .arg(Printable(failure.detail)));
        case wire::Failure::Cut:
            return LinkResult::failure(QStringLiteral("The link was cut while %1 (%2).").arg(what, Printable(failure.words)));
        case wire::Failure::Cancelled:
            return {false, true, QStringLiteral("Cancelled %1.").arg(what)};
        case wire::Failure::MoreThanAnnounced:
            if (!sizes)
                break;
            return lose(QStringLiteral("The calculator sent more than it announced while %1 (%2 bytes where %3 were due); "
                                       "the link was stopped there.").arg(what, came, announced));
        case wire::Failure::LessThanAnnounced:
            if (!sizes)
                break;
            return lose(QStringLiteral("The calculator sent less than it announced while %1 (%2 bytes where %3 were due); "
                                       "the link was stopped there.").arg(what, came, announced));
        case wire::Failure::AnnouncedTooLarge:
            return lose(QStringLiteral("The calculator announced %1 bytes while %2, more than any picture holds; "
                                       "the link was stopped there.").arg(Printable(failure.detail), what));
        case wire::Failure::EndlessListing:
            return lose(QStringLiteral("The calculator's list of variables does not end: it went past %1 entries, more "
                                       "than any calculator holds, and the link was stopped there.")
                            .arg(wire::MaxListedVariables));
        case wire::Failure::WrongScreen:
            if (!sizes)
                break;
            return lose(QStringLiteral("The calculator sent a screen of %1 bytes, where its screen holds %2; "
                                       "the link was stopped there.").arg(came, announced));
        case wire::Failure::NothingSent:
            return LinkResult::failure(QStringLiteral("The calculator sent nothing while %1.").arg(what));
        case wire::Failure::CannotStage:
            return LinkResult::failure(QStringLiteral("Cannot stage the file to send in %1.").arg(Printable(failure.detail)));
        case wire::Failure::CannotRead:
            return LinkResult::failure(QStringLiteral("The link library cannot read this file."));
        }
        return ended(LinkProcess::Wait::Garbage, what);
    }

    std::optional<TiModel> model() const { return TiModelOfTilibs(calcModel); }
};

} // namespace

struct CalculatorLink::Private : LinkSession
{
    using LinkSession::LinkSession;
};

bool LinkSupported()
{
    return !LinkProgramPath(nullptr).isEmpty();
}

QString LinkUnavailable()
{
    QString why;
    LinkProgramPath(&why);
    return why;
}

CalculatorLink::CalculatorLink(CableChoice cable, LinkProgress *progress) : d(new Private{cable, progress})
{
    d->cable = WireCableOf(cable);
}

CalculatorLink::~CalculatorLink() = default;

void CalculatorLink::setProgress(LinkProgress *progress)
{
    d->progress = progress;
}

LinkResult CalculatorLink::connect()
{
    const QString what = QStringLiteral("looking for the calculator");
    wire::WireWriter request(wire::Kind::Connect);
    request.u8(uint8_t(WireCableOf(d->choice)));
    wire::Frame answer;
    if (LinkResult connected = d->ask(request, wire::Kind::Connected, what, false, answer); !connected.ok)
        return connected;
    wire::WireReader in(answer.body);
    d->calcModel = in.u8();
    d->libraryModelName = in.text(64);
    d->cable = in.choice(wire::Cable::Other);
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    // Nothing is taken for another model's: a calculator of none of the
    // family's rows is refused here, whatever is asked of it.
    if (!d->model()) {
        const QString refusal = QStringLiteral("The calculator (%1, model %2) is not one this program knows.")
                                    .arg(Printable(d->libraryModelName), QString::number(d->calcModel));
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

QString CalculatorLink::modelName() const
{
    return ModelName(d->model(), d->libraryModelName);
}

QString CalculatorLink::cableName() const
{
    return CableName(d->cable);
}

bool CalculatorLink::takes(TiModel fileModel) const
{
    const std::optional<TiModel> own = model();
    if (!own)
        return false;
    // The 68k models that write one signature (the TI-92 Plus and the
    // Voyage 200) take each other's files.
    const TiModelRow &mine = TiModelRowOf(*own);
    const TiModelRow &theirs = TiModelRowOf(fileModel);
    return fileModel == *own || (mine.layout() == TiLayout::M68k && mine.written == theirs.written);
}

LinkResult CalculatorLink::send(const QByteArray &file, QStringList &sent)
{
    // A frame holds it, and no calculator's memory holds more.
    if (quint64(file.size()) > wire::MaxSendBytes)
        return LinkResult::failure(QStringLiteral("The file is larger than any calculator holds (%1 bytes).")
                                       .arg(file.size()));
    const TiFile parsed = ParseTiFile(CoreBytes(file));
    const TiKind *picture = parsed.model ? &TiPictureOfModel(*parsed.model) : nullptr;
    const TiKind *group = parsed.model ? TiGroupOfModel(*parsed.model) : nullptr;
    if (!picture || (parsed.group && !group))
        return LinkResult::failure(QStringLiteral("The file is no TI file this program sends."));
    auto nameOf = [&](qsizetype i) {
        return std::size_t(i) < parsed.variables.size() ? Printable(parsed.variables[std::size_t(i)].name)
                                                        : QString::number(i + 1);
    };
    wire::WireWriter request(wire::Kind::Send);
    request.text(std::string(parsed.group ? group->id : picture->id), 3).bytes(ByteSpan(file));
    // What is sending now, as messages name it: the next one once the
    // calculator confirms one.
    QString what = QStringLiteral("sending %1").arg(nameOf(0));
    wire::Frame answer;
    return d->ask(request, wire::Kind::Done, what, true, answer, [&](const wire::Frame &frame) {
        wire::WireReader in(frame.body);
        const uint32_t index = in.u32();
        if (!in.complete() || index != uint32_t(sent.size()))
            return false;
        sent << nameOf(index);
        what = QStringLiteral("sending %1").arg(nameOf(sent.size()));
        return true;
    });
}

LinkResult CalculatorLink::variables(QList<CalcVariable> &out)
{
    const QString what = QStringLiteral("listing the calculator's variables");
    wire::WireWriter request(wire::Kind::List);
    wire::Frame answer;
    if (LinkResult listed = d->ask(request, wire::Kind::Listing, what, true, answer); !listed.ok)
        return listed;
    wire::WireReader in(answer.body);
    const uint32_t count = in.u32();
    if (count > wire::MaxListedVariables)
        return d->failed({wire::Failure::EndlessListing, 0, {}, {}}, what);
    const std::optional<TiModel> model = d->model();
    if (!model)
        return LinkResult::failure(QStringLiteral("No calculator is connected."));
    const bool m68k = TiModelRowOf(*model).layout() == TiLayout::M68k;
    QList<CalcVariable> vars;
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::string folder = in.text(wire::MaxNameBytes);
        const QByteArray field = ByteArrayOf(in.bytes(wire::MaxNameBytes));
        CalcVariable var;
        var.type = in.u8();
        var.size = in.u32();
        var.field = field;
        if (m68k) {
            var.folder = QString::fromLatin1(folder.data(), qsizetype(folder.size()));
            var.name = QString::fromLatin1(field);
        } else {
            var.name = QtText(TiVariableName(CoreBytes(field), *model, var.type));
        }
        vars << var;
    }
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    out << vars;
    return {};
}

LinkResult CalculatorLink::pictures(QList<CalcVariable> &out)
{
    QList<CalcVariable> all;
    if (LinkResult listed = variables(all); !listed.ok)
        return listed;
    const TiLayout layout = TiModelRowOf(*model()).layout();
    for (const CalcVariable &var : std::as_const(all)) {
        TiVariable tv;
        tv.type = var.type;
        tv.layout = layout;
        if (IsTiPictureVariable(tv))
            out << var;
    }
    return {};
}

LinkResult CalculatorLink::receive(const CalcVariable &var, QByteArray &file)
{
    const QString what = QStringLiteral("receiving %1").arg(Printable(CoreText(var.fullName())));
    if (!model())
        return LinkResult::failure(QStringLiteral("No calculator is connected."));
    const TiModelRow &facts = TiModelRowOf(*model());
    wire::WireWriter request(wire::Kind::Receive);
    request.text(var.folder.toLatin1().left(wire::MaxNameBytes).toStdString(), wire::MaxNameBytes)
        .bytes(ByteSpan(var.field.left(wire::MaxNameBytes)))
        .u8(uint8_t(var.type))
        .u32(uint32_t(qBound<qint64>(0, var.size, UINT32_MAX)));
    wire::Frame answer;
    if (LinkResult received = d->ask(request, wire::Kind::Variable, what, true, answer); !received.ok)
        return received;
    wire::WireReader in(answer.body);
    const int type = in.u8();
    const QByteArray nameField = ByteArrayOf(in.bytes(wire::MaxNameBytes));
    const int version = in.u8();
    const bool archived = in.u8() != 0;
    const QByteArray data = ByteArrayOf(in.bytes(wire::MaxVariableBytes));
    if (!in.complete())
        return d->ended(LinkProcess::Wait::Garbage, what);
    auto damaged = [&](const QString &why) {
        return LinkResult::failure(QStringLiteral("%1 came over damaged: %2").arg(Printable(CoreText(var.fullName())), why));
    };
    if (type != var.type)
        return damaged(QStringLiteral("it came as a variable of type %1").arg(QtText(TiHex(unsigned(type), 2))));
    Result<Bytes> encoded;
    if (facts.layout() == TiLayout::M68k) {
        // The data: its size, rows and columns (big-endian), the bitmap, the tag.
        auto word = [&](int at) { return data.size() >= at + 2 ? (uchar(data[at]) << 8) | uchar(data[at + 1]) : 0; };
        const int rows = word(2);
        const int cols = word(4);
        const qsizetype bitmapSize = qsizetype(rows) * ((cols + 7) / 8);
        encoded = data.size() >= 6 + bitmapSize
            ? AssembleTi92File(CoreBytes(data).subspan(6, std::size_t(bitmapSize)), cols, rows, CoreText(var.name),
                               CoreText(var.folder), TiDefaultComment, facts.model)
            : Result<Bytes>(CodecStatus{CodecError::DamagedPicture, "its data ends before its bitmap"});
    } else {
        Ti8xEntry entry;
        entry.type = type;
        entry.nameField.assign(CoreBytes(nameField).begin(), CoreBytes(nameField).end());
        entry.version = version;
        entry.archived = archived;
        entry.data.assign(CoreBytes(data).begin(), CoreBytes(data).end());
        encoded = EncodeTi8xFile(facts.model, TiDefaultComment, {entry});
    }
    if (!encoded.ok())
        return damaged(QtErrorText(encoded.status));
    file = QtBytes(encoded.value);
    return {};
}

LinkResult CalculatorLink::screenshot(Raster &out)
{
    const QString what = QStringLiteral("taking a screenshot");
    wire::WireWriter request(wire::Kind::Screenshot);
    wire::Frame answer;
    if (LinkResult taken = d->ask(request, wire::Kind::Screen, what, true, answer); !taken.ok)
        return taken;
    wire::WireReader in(answer.body);
    const uint32_t width = in.u32();
    const uint32_t height = in.u32();
    const wire::Bytes bitmap = in.bytes(wire::MaxScreenWidth * wire::MaxScreenHeight / 8);
    const size_t stride = (width + 7) / 8;
    if (!in.complete() || width == 0 || height == 0 || width > wire::MaxScreenWidth || height > wire::MaxScreenHeight
        || bitmap.size() != stride * height)
        return d->ended(LinkProcess::Wait::Garbage, what);
    // One bit a pixel, set for black, as the raster holds it.
    Raster image = Raster::make(int(width), int(height), Raster::Format::Mono);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.line(y), bitmap.data() + size_t(y) * stride, stride);
    out = image;
    return {};
}

QList<ProbeLine> ProbeCables(LinkResult &result)
{
    LinkSession probe(CableChoice::Auto, nullptr);
    const QString what = QStringLiteral("looking for cables");
    wire::WireWriter request(wire::Kind::Probe);
    wire::Frame answer;
    if (result = probe.ask(request, wire::Kind::ProbeLines, what, false, answer); !result.ok)
        return {};
    wire::WireReader in(answer.body);
    const uint32_t count = in.u32();
    QList<ProbeLine> lines;
    for (uint32_t i = 0; i < count && i < wire::MaxProbeLines && in.ok(); ++i) {
        const wire::Cable cable = in.choice(wire::Cable::Other);
        const int model = in.u8();
        const std::string modelName = in.text(64);
        FailureFrame failure;
        failure.code = in.choice(wire::Failure::BadRequest);
        failure.detail = in.text();
        const QString calculator = failure.code == wire::Failure::None
            ? ModelName(TiModelOfTilibs(model), modelName)
            : probe.failed(failure, what).message;
        lines << ProbeLine{CableName(cable), calculator};
    }
    if (!in.complete() || count > wire::MaxProbeLines) {
        result = probe.ended(LinkProcess::Wait::Garbage, what);
        return {};
    }
    return lines;
}
