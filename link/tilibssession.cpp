#include "link/tilibssession.h"

#include "link/packetguard.h"

// ticonv.h, which the others include, is C99: restrict is no C++ word.
#define restrict __restrict
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>
#undef restrict

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

// The libraries' own complaints (glib criticals about calls they make
// themselves) would reach a user's terminal; what matters comes back as an
// error code and is said in the program's words.
void Quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

void InitLibraries()
{
    static const bool done = [] {
        for (const char *domain : {"ticables", "tifiles", "ticalcs", "ticonv"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              Quiet, nullptr);
        ticables_library_init();
        tifiles_library_init();
        ticalcs_library_init();
        return true;
    }();
    (void)done;
}

// In tenths of a second. Looking for a calculator starts with pings
// nothing answers, each waited out: a calculator that is on answers the
// rest at once.
constexpr unsigned ProbeTimeout = 5;

// What the cable's event hook answers for a read the guard refused; the
// libraries pass it up as the transfer's error.
constexpr int Refused = 0x7C01;

// The LCDs the guard expects a screenshot of, a bit a pixel.
constexpr uint32_t Screen68kBytes = 240 * 128 / 8;
constexpr uint32_t ScreenZ80Bytes = 96 * 64 / 8;

// Texas Instruments' USB vendor ID, on the SilverLink and the DirectLink
// calculators alike.
const char TiVendor[] = "0451";

std::string ReadSysfs(const std::string &path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n > 0)
        text.assign(buf, size_t(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A TI device on the USB bus that this user may not open, or nothing.
std::optional<std::string> UnopenableTiDevice()
{
    const std::string root = "/sys/bus/usb/devices/";
    DIR *dir = ::opendir(root.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.front() == '.' || ReadSysfs(root + name + "/idVendor") != TiVendor)
            continue;
        const int bus = std::atoi(ReadSysfs(root + name + "/busnum").c_str());
        const int device = std::atoi(ReadSysfs(root + name + "/devnum").c_str());
        char node[64];
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, device);
        if (::access(node, R_OK | W_OK) != 0) {
            found = node;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

SessionFailure Fail(wire::Failure code, std::string detail = {})
{
    SessionFailure failure;
    failure.code = code;
    failure.detail = std::move(detail);
    return failure;
}

SessionFailure NoCableFailure()
{
    if (const std::optional<std::string> node = UnopenableTiDevice())
        return Fail(wire::Failure::NoPermission, *node);
    return Fail(wire::Failure::NoCable);
}

std::string LibraryWords(int error)
{
    char *text = nullptr;
    if (ticalcs_error_get(error, &text) != 0 && !text)
        ticables_error_get(error, &text);
    std::string words = text ? text : "error " + std::to_string(error);
    if (text)
        ticalcs_error_free(text);
    std::replace(words.begin(), words.end(), '\n', ' ');
    return words;
}

// The protocol the guard reads: the silver-link packets of the 68k and
// the Z80 models; the USB calculators' are another.
PacketGuard::Family FamilyOf(CalcModel model)
{
    switch (model) {
    case CALC_TI92: case CALC_TI92P: case CALC_V200: case CALC_TI89: case CALC_TI89T: case CALC_TI89T_USB:
        return PacketGuard::Family::M68k;
    case CALC_TI73: case CALC_TI82: case CALC_TI83: case CALC_TI83P: case CALC_TI84P: case CALC_TI84P_USB:
    case CALC_TI85: case CALC_TI86:
        return PacketGuard::Family::Z80;
    default:
        return PacketGuard::Family::Unknown;
    }
}

wire::Cable WireCableOf(CableModel model)
{
    switch (model) {
    case CABLE_SLV: return wire::Cable::SilverLink;
    case CABLE_USB: return wire::Cable::DirectLink;
    case CABLE_TIE: return wire::Cable::Virtual;
    default: return wire::Cable::Other;
    }
}

// The libraries' progress callbacks carry no context: the one session
// transferring reports through this.
SessionProgress *ActiveProgress = nullptr;
CalcUpdate Update;

void OnUpdate()
{
    if (!ActiveProgress)
        return;
    uint32_t done = uint32_t(std::max(0, Update.cnt1));
    uint32_t total = uint32_t(std::max(0, Update.max1));
    if (total == 0) {
        done = uint32_t(std::max(0, Update.cnt2));
        total = uint32_t(std::max(0, Update.max2));
    }
    ActiveProgress->report(std::string(Update.text, ::strnlen(Update.text, sizeof Update.text)), done, total);
    if (ActiveProgress->cancelled())
        Update.cancel = 1;
}

void NoOp() {}

// libticables' virtual cable waits for its pipes by reading and writing
// them over and over, and times out by the processor time that takes: a
// core kept busy, and on a busy machine a second and a half that can be
// many on the clock, while a peer that has gone is waited for all that
// time. The link process waits on the pipes itself, the computer's ends
// of /tmp/.vlc_1_0 (read) and /tmp/.vlc_0_1 (written), with the cable's
// time-out on the clock, as a real cable's is: a peer that has let go
// fails the read or write at once.
struct VirtualPipes
{
    int in = -1;
    int out = -1;

    static VirtualPipes find()
    {
        VirtualPipes pipes;
        DIR *dir = ::opendir("/proc/self/fd");
        if (!dir)
            return pipes;
        while (const dirent *entry = ::readdir(dir)) {
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (::readlink(link.c_str(), target, sizeof target - 1) <= 0)
                continue;
            const int fd = std::atoi(entry->d_name);
            const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
            if (std::strcmp(target, "/tmp/.vlc_1_0") == 0 && mode == O_RDONLY)
                pipes.in = fd;
            else if (std::strcmp(target, "/tmp/.vlc_0_1") == 0 && mode == O_WRONLY)
                pipes.out = fd;
        }
        ::closedir(dir);
        return pipes;
    }

    // Whether the pipe is ready within tenths of a second; one whose
    // peer has let go of its end is not.
    static bool ready(int fd, short events, unsigned tenths)
    {
        if (fd < 0)
            return true;
        pollfd p{fd, events, 0};
        int n;
        do {
            n = ::poll(&p, 1, int(tenths) * 100);
        } while (n < 0 && errno == EINTR);
        return n > 0 && (p.revents & events);
    }

    // The calculator's end let go of the virtual cable.
    static bool hungUp(int fd)
    {
        if (fd < 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&p, 1, 0);
        } while (n < 0 && errno == EINTR);
        return n > 0 && (p.revents & POLLHUP);
    }
};

struct CableWatch
{
    PacketGuard *guard = nullptr;
    VirtualPipes pipes;
};

// Every read of the cable through the guard; a whole packet in is a
// transfer going on, said as progress.
int CableEvent(CableHandle *cable, uint32_t, const CableEventData *event, void *user)
{
    auto *watch = static_cast<CableWatch *>(user);
    PacketGuard *guard = watch->guard;
    switch (event->type) {
    case CABLE_EVENT_TYPE_BEFORE_RECV:
        if (guard->refusal() != PacketGuard::Refusal::None)
            return Refused;
        if (!VirtualPipes::ready(watch->pipes.in, POLLIN, ticables_get_timeout(cable)))
            return ERROR_READ_TIMEOUT;
        return event->retval;
    case CABLE_EVENT_TYPE_AFTER_RECV: {
        if (event->retval != 0) {
            guard->resync();
            return event->retval;
        }
        const uint32_t before = guard->packets();
        if (guard->received(event->data.data.data, event->data.data.len) != PacketGuard::Refusal::None) {
            // What came as the calculator let go of the cable is the end
            // of a cut, not a packet it stands by.
            if (VirtualPipes::hungUp(watch->pipes.in)) {
                guard->withdraw();
                return ERROR_READ_TIMEOUT;
            }
            return Refused;
        }
        if (guard->packets() != before)
            OnUpdate();
        return 0;
    }
    case CABLE_EVENT_TYPE_BEFORE_SEND:
        if (guard->refusal() != PacketGuard::Refusal::None)
            return Refused;
        if (!VirtualPipes::ready(watch->pipes.out, POLLOUT, ticables_get_timeout(cable)))
            return ERROR_WRITE_TIMEOUT;
        guard->sending(event->data.data.data, event->data.data.len);
        return event->retval;
    case CABLE_EVENT_TYPE_AFTER_RESET:
        guard->resync();
        return event->retval;
    default:
        return event->retval;
    }
}

std::string SizeText(uint32_t announced, uint32_t came)
{
    return std::to_string(came) + " " + std::to_string(announced);
}

} // namespace

struct TilibsSession::Private
{
    SessionProgress &progress;
    wire::Cable choice = wire::Cable::Auto;
    CableHandle *cable = nullptr;
    CalcHandle *calc = nullptr;
    CalcModel calcModel = CALC_NONE;
    PacketGuard guard;
    CableWatch watch{&guard, {}};

    explicit Private(SessionProgress &p) : progress(p) {}

    ~Private()
    {
        if (calc) {
            ticalcs_cable_detach(calc);
            ticalcs_handle_del(calc);
        }
        if (cable)
            ticables_handle_del(cable);
    }

    // The cable the choice names, or the first one plugged in.
    SessionFailure openCable()
    {
        CableModel model = CABLE_NUL;
        switch (choice) {
        case wire::Cable::Virtual: model = CABLE_TIE; break;
        case wire::Cable::SilverLink: model = CABLE_SLV; break;
        case wire::Cable::DirectLink: model = CABLE_USB; break;
        case wire::Cable::Auto: case wire::Cable::Other: {
            CableDeviceInfo *devices = nullptr;
            int count = 0;
            if (ticables_get_usb_device_info(&devices, &count) == 0 && count > 0)
                model = devices[0].family == CABLE_FAMILY_DBUS ? CABLE_SLV : CABLE_USB;
            if (devices)
                ticables_free_usb_device_info(devices);
            break;
        }
        }
        if (model == CABLE_NUL)
            return NoCableFailure();
        cable = ticables_handle_new(model, PORT_1);
        if (!cable)
            return Fail(wire::Failure::NoCable);
        // The silver-link protocol's packets, on every cable but USB.
        if (model != CABLE_USB) {
            ticables_cable_set_event_user_pointer(cable, &watch);
            ticables_cable_set_event_hook(cable, CableEvent);
        }
        guard.begin(PacketGuard::Family::Unknown, PacketGuard::Operation::Connect);
        const int error = ticables_cable_open(cable);
        if (model == CABLE_TIE && error == 0)
            watch.pipes = VirtualPipes::find();
        if (error != 0) {
            if (model == CABLE_TIE && !UnopenableTiDevice()) {
                SessionFailure failure = Fail(wire::Failure::VirtualCableClosed);
                failure.error = error;
                failure.words = LibraryWords(error);
                return failure;
            }
            return NoCableFailure();
        }
        return {};
    }

    SessionFailure findCalculator()
    {
        CalcModel found = CALC_NONE;
        const bool usb = ticables_get_model(cable) == CABLE_USB;
        const unsigned timeout = ticables_get_timeout(cable);
        ticables_options_set_timeout(cable, ProbeTimeout);
        const int error = usb ? ticalcs_probe_usb_calc(cable, &found) : ticalcs_probe_calc(cable, &found);
        ticables_options_set_timeout(cable, timeout);
        ticables_cable_close(cable);
        watch.pipes = {};
        if (SessionFailure refused = refusal(); refused.failed())
            return refused;
        if (error != 0 || found == CALC_NONE)
            return Fail(wire::Failure::NoAnswer);
        calcModel = found;
        calc = ticalcs_handle_new(found);
        if (!calc)
            return Fail(wire::Failure::UnknownCalculator, ticalcs_model_to_string(found));
        Update = CalcUpdate{};
        Update.start = Update.stop = NoOp;
        Update.refresh = Update.pbar = Update.label = OnUpdate;
        ticalcs_update_set(calc, &Update);
        guard.begin(FamilyOf(found), PacketGuard::Operation::Connect);
        const bool attached = ticalcs_cable_attach(calc, cable) == 0;
        if (attached && ticables_get_model(cable) == CABLE_TIE)
            watch.pipes = VirtualPipes::find();
        if (!attached || ticalcs_calc_isready(calc) != 0) {
            if (SessionFailure refused = refusal(); refused.failed())
                return refused;
            return Fail(wire::Failure::NoAnswer);
        }
        return {};
    }

    // Why the guard stopped the last operation, if it did.
    SessionFailure refusal() const
    {
        switch (guard.refusal()) {
        case PacketGuard::Refusal::None:
            return {};
        case PacketGuard::Refusal::MoreThanAnnounced:
            return Fail(wire::Failure::MoreThanAnnounced, SizeText(guard.announced(), guard.came()));
        case PacketGuard::Refusal::LessThanAnnounced:
            return Fail(wire::Failure::LessThanAnnounced, SizeText(guard.announced(), guard.came()));
        case PacketGuard::Refusal::AnnouncedTooLarge:
            return Fail(wire::Failure::AnnouncedTooLarge, std::to_string(guard.announced()));
        case PacketGuard::Refusal::EndlessListing:
            return Fail(wire::Failure::EndlessListing, std::to_string(guard.came()));
        case PacketGuard::Refusal::WrongScreen:
            return Fail(wire::Failure::WrongScreen, SizeText(guard.announced(), guard.came()));
        }
        return {};
    }

    // The operation starts: the guard expects what it brings.
    void begin(PacketGuard::Operation operation)
    {
        const uint32_t screen = FamilyOf(calcModel) == PacketGuard::Family::Z80 ? ScreenZ80Bytes : Screen68kBytes;
        guard.begin(FamilyOf(calcModel), operation, screen);
        ActiveProgress = &progress;
        Update.cancel = 0;
    }

    // Why the operation that just ended with error failed.
    SessionFailure ended(int error)
    {
        ActiveProgress = nullptr;
        if (error == 0)
            return {};
        if (SessionFailure refused = refusal(); refused.failed())
            return refused;
        if (Update.cancel)
            return Fail(wire::Failure::Cancelled);
        SessionFailure failure = Fail(wire::Failure::Cut);
        failure.error = error;
        failure.words = LibraryWords(error);
        return failure;
    }
};

TilibsSession::TilibsSession(SessionProgress &progress) : d(new Private(progress))
{
    InitLibraries();
}

TilibsSession::~TilibsSession() = default;

SessionFailure TilibsSession::connect(wire::Cable choice)
{
    d->choice = choice;
    if (SessionFailure opened = d->openCable(); opened.failed())
        return opened;
    return d->findCalculator();
}

int TilibsSession::model() const
{
    return int(d->calcModel);
}

std::string TilibsSession::modelName() const
{
    return ticalcs_model_to_string(d->calcModel);
}

wire::Cable TilibsSession::cable() const
{
    return d->cable ? WireCableOf(ticables_get_model(d->cable)) : d->choice;
}

SessionFailure TilibsSession::send(const std::string &suffix, const wire::Bytes &file,
                                   const std::function<void(uint32_t)> &sent)
{
    if (!d->calc)
        return Fail(wire::Failure::NotConnected);
    // libtifiles reads files only: the file goes into a folder of this
    // process's own, which nobody else may enter, and out again at once.
    const char *tmp = std::getenv("TMPDIR");
    const std::string place = tmp && *tmp ? tmp : "/tmp";
    std::string folder = place + "/corvane-link.XXXXXX";
    if (!::mkdtemp(folder.data()))
        return Fail(wire::Failure::CannotStage, place);
    const std::string path = folder + "/send." + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, file.data(), file.size()) == ssize_t(file.size());
    if (fd >= 0)
        ::close(fd);
    FileContent *content = tifiles_content_create_regular(d->calcModel);
    const bool read = written && tifiles_file_read_regular(path.c_str(), content) == 0;
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
    if (!read) {
        tifiles_content_delete_regular(content);
        return Fail(written ? wire::Failure::CannotRead : wire::Failure::CannotStage, place);
    }
    FileContent **singles = nullptr;
    tifiles_ungroup_content(content, &singles);
    SessionFailure failure;
    for (uint32_t i = 0; singles && singles[i]; ++i) {
        d->begin(PacketGuard::Operation::Other);
        failure = d->ended(ticalcs_calc_send_var(d->calc, MODE_NORMAL, singles[i]));
        if (failure.failed())
            break;
        sent(i);
    }
    if (singles)
        tifiles_content_delete_group(singles);
    tifiles_content_delete_regular(content);
    return failure;
}

SessionFailure TilibsSession::list(std::vector<ListedVariable> &out)
{
    if (!d->calc)
        return Fail(wire::Failure::NotConnected);
    GNode *vars = nullptr;
    GNode *apps = nullptr;
    d->begin(PacketGuard::Operation::Listing);
    SessionFailure failure = d->ended(ticalcs_calc_get_dirlist(d->calc, &vars, &apps));
    const bool m68k = FamilyOf(d->calcModel) != PacketGuard::Family::Z80;
    for (GNode *folder = vars && !failure.failed() ? g_node_first_child(vars) : nullptr; folder;
         folder = g_node_next_sibling(folder)) {
        for (GNode *node = g_node_first_child(folder); node; node = g_node_next_sibling(node)) {
            const VarEntry *ve = static_cast<const VarEntry *>(node->data);
            if (!ve)
                continue;
            if (out.size() == wire::MaxListedVariables) {
                failure = Fail(wire::Failure::EndlessListing, std::to_string(out.size() + 1));
                break;
            }
            ListedVariable var;
            var.type = ve->type;
            var.size = ve->size;
            if (m68k)
                var.folder.assign(ve->folder, ::strnlen(ve->folder, wire::MaxNameBytes));
            const size_t nameSize = ::strnlen(ve->name, wire::MaxNameBytes);
            var.name.assign(ve->name, ve->name + nameSize);
            out.push_back(std::move(var));
        }
    }
    ticalcs_dirlist_destroy(&vars);
    ticalcs_dirlist_destroy(&apps);
    return failure;
}

SessionFailure TilibsSession::receive(const std::string &folder, const wire::Bytes &name, uint8_t type,
                                      uint32_t size, ReceivedVariable &out)
{
    if (!d->calc)
        return Fail(wire::Failure::NotConnected);
    VarRequest request{};
    request.type = type;
    request.size = size;
    std::memcpy(request.folder, folder.data(), std::min(folder.size(), size_t(wire::MaxNameBytes)));
    std::memcpy(request.name, name.data(), std::min(name.size(), size_t(wire::MaxNameBytes)));
    FileContent *content = tifiles_content_create_regular(d->calcModel);
    d->begin(PacketGuard::Operation::Variable);
    SessionFailure failure = d->ended(ticalcs_calc_recv_var(d->calc, MODE_NORMAL, content, &request));
    if (!failure.failed() && (content->num_entries < 1 || !content->entries[0]))
        failure = Fail(wire::Failure::NothingSent);
    if (!failure.failed()) {
        const VarEntry *ve = content->entries[0];
        out.type = ve->type;
        out.name.assign(ve->name, ve->name + ::strnlen(ve->name, wire::MaxNameBytes));
        out.version = ve->version;
        out.archived = ve->attr == ATTRB_ARCHIVED;
        // The guard held the data to the size announced.
        const uint32_t bytes = std::min<uint32_t>(ve->size, wire::MaxVariableBytes);
        if (ve->data)
            out.data.assign(ve->data, ve->data + bytes);
    }
    tifiles_content_delete_regular(content);
    return failure;
}

SessionFailure TilibsSession::screenshot(uint32_t &width, uint32_t &height, wire::Bytes &bitmap)
{
    if (!d->calc)
        return Fail(wire::Failure::NotConnected);
    CalcScreenCoord coord{};
    coord.format = SCREEN_CLIPPED;
    uint8_t *bits = nullptr;
    d->begin(PacketGuard::Operation::Screen);
    SessionFailure failure = d->ended(ticalcs_calc_recv_screen(d->calc, &coord, &bits));
    if (!failure.failed() && !bits)
        failure = Fail(wire::Failure::NothingSent);
    if (!failure.failed()) {
        // One bit a pixel, set for black, of the part shown (the TI-89's
        // corner of its LCD), within the LCD the guard let come.
        width = std::min<uint32_t>(coord.clipped_width, wire::MaxScreenWidth);
        height = std::min<uint32_t>(coord.clipped_height, wire::MaxScreenHeight);
        bitmap.assign(bits, bits + size_t(height) * ((width + 7) / 8));
    }
    if (bits)
        ticalcs_free_screen(bits);
    return failure;
}

std::vector<ProbedCable> TilibsSession::probe(SessionProgress &progress, SessionFailure &failure)
{
    InitLibraries();
    std::vector<wire::Cable> choices;
    CableDeviceInfo *devices = nullptr;
    int count = 0;
    if (ticables_get_usb_device_info(&devices, &count) == 0) {
        for (int i = 0; i < count && choices.size() < wire::MaxProbeLines; ++i)
            choices.push_back(devices[i].family == CABLE_FAMILY_DBUS ? wire::Cable::SilverLink : wire::Cable::DirectLink);
    }
    if (devices)
        ticables_free_usb_device_info(devices);
    std::vector<ProbedCable> lines;
    for (const wire::Cable choice : choices) {
        TilibsSession session(progress);
        ProbedCable line;
        line.failure = session.connect(choice);
        line.cable = session.cable();
        line.model = session.model();
        line.modelName = session.modelName();
        lines.push_back(line);
    }
    if (lines.empty())
        failure = NoCableFailure();
    return lines;
}
