// A simulated calculator on the far end of libticables' virtual cable: it
// plays the calculator's side of the silver-link packet protocol of the
// 68k models (TI-89, TI-92 Plus) and of the TI-83 Plus, as the public link
// guides describe it, keeps every variable it is sent and answers a
// screenshot request with the screen it was given.
//
//   simcalc --model ti89|ti92p|ti83p [--screen FILE] [--cut-after N] [--off] [--slow]
//           [--hold NAME]... [--announce N] [--data-bytes N] [--endless-data]
//           [--endless-list] [--trickle]
//
// FILE holds the LCD's bytes, one bit a pixel, rows top to bottom. With
// --cut-after it stops, and lets go of the cable, once N bytes of
// variables' data have crossed the link either way. With --off it holds
// the cable open and never answers, as a calculator switched off does.
// With --slow its screen takes seconds to cross, a piece at a time.
// --hold NAME gives it a small picture of that name (any bytes, in main,
// on the 68k models; Pic1 ... Pic0 on the TI-83 Plus) from the start.
//
// The rest make it a calculator that lies: --announce N puts N in the
// header of every variable it sends, whatever its data holds; --data-bytes
// N makes the data packet of every variable and screen N bytes long;
// --endless-data sends data packets after the one due, one after another,
// until the computer lets go; --endless-list lists variables without end
// (on the 68k models a folder list of more folders than any calculator
// has); --trickle sends the data packet of its list (on the TI-83 Plus its
// free memory, padded) two bytes at a time, 0.4 s apart: a packet takes
// longer than a transfer may go without progress, though no read of it
// waits long enough for the cable to time out.
//
// It says "ready" on stdout once its end of the cable is open, logs every
// packet on stderr, and runs until its stdin closes.

#include <ticables.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

enum Command : uint8_t {
    VAR = 0x06, CTS = 0x09, DATA = 0x15, VER = 0x2D, SKP = 0x36, ACK = 0x56,
    ERR = 0x5A, RDY = 0x68, SCR = 0x6D, CNT = 0x78, KEY = 0x87, DEL = 0x88,
    EOT = 0x92, REQ = 0xA2, RTS = 0xC9,
};

bool CarriesData(uint8_t command)
{
    switch (command) {
    case VAR: case DATA: case SKP: case DEL: case REQ: case RTS:
        return true;
    default:
        return false;
    }
}

struct Model
{
    const char *name;
    uint8_t machineId;     // what the calculator puts in front of its packets
    bool m68k;
    int screenBytes;
    uint8_t hardwareId;    // what a version request reports (68k)
};

const Model Models[] = {
    {"ti89", 0x98, true, 240 * 128 / 8, 0x03},
    {"ti92p", 0x88, true, 240 * 128 / 8, 0x01},
    {"ti83p", 0x73, false, 96 * 64 / 8, 0x00},
};

struct Variable
{
    std::string folder;
    std::string name;
    uint8_t type = 0;
    uint8_t version = 0;
    uint8_t flag = 0;
    Bytes data;   // as a file holds it: 68k from the size field on, Z80 with its length word
};

struct Packet
{
    uint8_t machine = 0;
    uint8_t command = 0;
    uint16_t length = 0;
    Bytes data;
};

struct Cut {};   // the link was cut on purpose

// How long the calculator waits for the rest of a packet, as
// libticables' default time-out.
constexpr int ReadTimeoutMs = 1500;

// A trickled packet: long enough to take 16 s, its pieces short enough
// that each read libticalcs makes of it (a twentieth) waits one pause.
constexpr size_t TrickledBytes = 74;

// How the calculator lies; nothing set, it does not.
struct Lies
{
    long announce = -1;
    long dataBytes = -1;
    bool endlessData = false;
    bool endlessList = false;
    bool trickle = false;
};

// The descriptor libticables reads the computer's bytes from, on the
// calculator's end of the cable: /tmp/.vlc_0_1, opened to read.
int ReadPipe()
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *entry = readdir(dir)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const int fd = std::atoi(entry->d_name);
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::strcmp(target, "/tmp/.vlc_0_1") == 0
            && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
            found = fd;
    }
    closedir(dir);
    return found;
}

// Whether the computer's side still wants a calculator: its stdin open.
bool Wanted()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return true;
    char c;
    return read(STDIN_FILENO, &c, 1) > 0;
}

class Calculator
{
public:
    Calculator(const Model &model, CableHandle *cable, Bytes screen, long cutAfter, bool slow, Lies lies)
        : m_model(model), m_cable(cable), m_screen(std::move(screen)), m_cutAfter(cutAfter), m_slow(slow), m_lies(lies),
          m_pipe(ReadPipe())
    {
        m_screen.resize(m_model.screenBytes, 0);
        if (m_lies.dataBytes >= 0)
            m_screen.assign(size_t(m_lies.dataBytes), 0x55);
    }

    // A small picture named so, from the start: 8 x 2 pixels, as a 68k
    // file's data holds it from its size field on, or a Z80 picture.
    void hold(const std::string &name)
    {
        Variable v;
        v.name = name;
        if (m_model.m68k) {
            v.folder = "main";
            v.type = 0x10;
            v.data = {0x00, 0x07, 0x00, 0x02, 0x00, 0x08, 0xF0, 0x0F, 0xDF};
        } else {
            // Pic1 ... Pic9, Pic0: the picture tokens 60h 00h ... 60h 09h.
            if (name.size() == 4 && name.compare(0, 3, "Pic") == 0 && name[3] >= '0' && name[3] <= '9')
                v.name = std::string{'\x60', char(name[3] == '0' ? 9 : name[3] - '1')};
            // As a header's name is kept: cut at its first 00h.
            v.name.resize(std::strlen(v.name.c_str()));
            v.type = 0x07;
            v.data = {0xF4, 0x02};
            v.data.resize(2 + 756, 0x0F);
        }
        m_vars.push_back(v);
    }

    // Serves one request from the computer; false once stdin has closed.
    bool serveOne()
    {
        if (!waitForBytes())
            return false;
        const std::optional<Packet> p = receive();
        if (!p)
            return true;
        switch (p->command) {
        case RDY: send(ACK); break;
        case SCR: screenshot(); break;
        case RTS: takeVariable(*p); break;
        case REQ: answerRequest(*p); break;
        case EOT:
            // The TI-83 Plus takes the end of a transmission without a word.
            if (m_model.m68k)
                send(ACK);
            break;
        case VER: version(); break;
        default:
            std::fprintf(stderr, "simcalc: unexpected command %02X\n", p->command);
            send(ACK);
            break;
        }
        return true;
    }

private:
    // Waits for the computer's next byte; false when stdin closes first.
    // The virtual cable answers a read with nothing while no computer holds
    // the other end, so the cable's own status is asked instead.
    bool waitForBytes()
    {
        for (;;) {
            bool hungUp = false;
            if (m_pipe >= 0) {
                // The calculator's end of the pipe the computer writes:
                // waited on with stdin, it wakes this at once. While no
                // computer holds the other end it is "hung up", and stdin
                // alone paces the asking.
                pollfd cable{m_pipe, POLLIN, 0};
                poll(&cable, 1, 0);
                if (cable.revents & POLLIN)
                    return true;
                hungUp = cable.revents & POLLHUP;
            } else {
                CableStatus status = STATUS_NONE;
                if (ticables_cable_check(m_cable, &status) == 0 && (status & STATUS_RX))
                    return true;
                hungUp = true;
            }
            pollfd in[2] = {{STDIN_FILENO, POLLIN, 0}, {m_pipe, POLLIN, 0}};
            if (poll(in, hungUp ? 1 : 2, hungUp ? 5 : -1) > 0 && (in[0].revents & (POLLIN | POLLHUP))) {
                char c;
                if (read(STDIN_FILENO, &c, 1) <= 0)
                    return false;
            }
        }
    }

    // n bytes from the computer. Read from the pipe itself: libticables'
    // virtual cable counts who holds it, and while the computer closes
    // and opens its end (after looking for a calculator) a read through
    // it takes nothing and says it took n bytes.
    bool readBytes(uint8_t *to, size_t n)
    {
        if (m_pipe < 0)
            return n == 0 || ticables_cable_recv(m_cable, to, uint32_t(n)) == 0;
        size_t got = 0;
        while (got < n) {
            pollfd in{m_pipe, POLLIN, 0};
            if (poll(&in, 1, ReadTimeoutMs) <= 0 || !(in.revents & POLLIN))
                return false;
            const ssize_t r = read(m_pipe, to + got, n - got);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }

    std::optional<Packet> receive()
    {
        Packet p;
        uint8_t head[4];
        if (!readBytes(head, 2)) {
            // The computer let go of its end: a fresh open waits for the
            // next. Read from the pipe itself, it waits on the same one.
            if (m_pipe < 0) {
                ticables_cable_close(m_cable);
                ticables_cable_open(m_cable);
            }
            return std::nullopt;
        }
        // A computer looking for a calculator sends ready checks with no
        // machine ID and, as to a TI-80, without their length: a header
        // of four bytes is whole only with the next one's first two, and
        // that second check is answered.
        if (!readBytes(head + 2, 2))
            return std::nullopt;
        p.machine = head[0];
        p.command = head[1];
        p.length = uint16_t(head[2] | head[3] << 8);
        if (CarriesData(p.command)) {
            p.data.resize(p.length);
            if (p.command == DATA && m_variableData && m_cutAfter >= 0 && m_crossed + p.length > m_cutAfter) {
                readBytes(p.data.data(), size_t(m_cutAfter - m_crossed));
                throw Cut{};
            }
            if (p.command == DATA && m_variableData)
                m_crossed += p.length;
            uint8_t sum[2];
            if (!readBytes(p.data.data(), p.length) || !readBytes(sum, 2)) {
                std::fprintf(stderr, "simcalc: packet %02X cut short\n", p.command);
                return std::nullopt;
            }
            if (uint16_t(sum[0] | sum[1] << 8) != checksum(p.data)) {
                std::fprintf(stderr, "simcalc: packet %02X has a bad checksum\n", p.command);
                send(ERR);
                return std::nullopt;
            }
        }
        std::fprintf(stderr, "simcalc: <- %02X %02X len %u\n", p.machine, p.command, p.length);
        return p;
    }

    static uint16_t checksum(const Bytes &data)
    {
        unsigned sum = 0;
        for (uint8_t b : data)
            sum += b;
        return uint16_t(sum);
    }

    bool send(uint8_t command, const Bytes &data = {}, uint16_t length = 0)
    {
        if (CarriesData(command))
            length = uint16_t(data.size());
        Bytes out{m_model.machineId, command, uint8_t(length), uint8_t(length >> 8)};
        if (CarriesData(command)) {
            if (command == DATA && m_variableData && m_cutAfter >= 0 && m_crossed + long(data.size()) > m_cutAfter) {
                out.insert(out.end(), data.begin(), data.begin() + (m_cutAfter - m_crossed));
                ticables_cable_send(m_cable, out.data(), uint32_t(out.size()));
                throw Cut{};
            }
            if (command == DATA && m_variableData)
                m_crossed += long(data.size());
            out.insert(out.end(), data.begin(), data.end());
            const uint16_t sum = checksum(data);
            out.push_back(uint8_t(sum));
            out.push_back(uint8_t(sum >> 8));
        }
        std::fprintf(stderr, "simcalc: -> %02X len %zu\n", command, data.size());
        if (m_slow && command == DATA && data.size() >= 1024) {
            for (size_t at = 0; at < out.size(); at += 256) {
                ticables_cable_send(m_cable, out.data() + at, uint32_t(std::min<size_t>(256, out.size() - at)));
                usleep(200000);
            }
            return true;
        }
        if (m_trickling) {
            for (size_t at = 0; at < out.size(); at += 2) {
                if (ticables_cable_send(m_cable, out.data() + at, uint32_t(std::min<size_t>(2, out.size() - at))) != 0)
                    return false;
                usleep(400000);
            }
            return true;
        }
        return ticables_cable_send(m_cable, out.data(), uint32_t(out.size())) == 0;
    }

    // After the data due, more and more, until the computer lets go.
    void endlessData()
    {
        if (!m_lies.endlessData)
            return;
        const Bytes more(4096, 0xAA);
        while (Wanted() && send(DATA, more)) {}
        throw Cut{};
    }

    // The next packet, which must be the one named; false otherwise.
    bool expect(uint8_t command, Packet *got = nullptr)
    {
        if (!waitForBytes())
            return false;
        const std::optional<Packet> p = receive();
        if (!p || p->command != command) {
            std::fprintf(stderr, "simcalc: expected %02X, got %02X\n", command, p ? p->command : 0);
            return false;
        }
        if (got)
            *got = *p;
        return true;
    }

    // The 68k models: OS 2.09, boot 1.07, battery good, hardware 2,
    // English, then the hardware ID that tells them apart. The TI-83 Plus:
    // OS 1.12, boot 1.00, battery good, a plain 83 Plus, English.
    void version()
    {
        send(ACK);
        if (!expect(CTS))
            return;
        send(ACK);
        if (m_model.m68k)
            send(DATA, Bytes{0x02, 0x09, 0x01, 0x07, 0x00, 0x01, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                             m_model.hardwareId});
        else
            send(DATA, Bytes{0x01, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x09, 0x01, 0x00, 0x00, 0x00});
        expect(ACK);
    }

    void screenshot()
    {
        send(ACK);
        send(DATA, m_screen);
        endlessData();
        expect(ACK);
    }

    // 68k: size (4), type, name length, name; Z80: size (2), type, name (8),
    // then on the TI-83 Plus a version byte and a flag.
    Variable parseHeader(const Bytes &h) const
    {
        Variable v;
        if (m_model.m68k) {
            if (h.size() < 6)
                return v;
            v.type = h[4];
            const size_t len = std::min<size_t>(h[5], h.size() - 6);
            const std::string full(h.begin() + 6, h.begin() + 6 + long(len));
            const size_t slash = full.find('\\');
            if (slash == std::string::npos) {
                v.folder = "main";
                v.name = full;
            } else {
                v.folder = full.substr(0, slash);
                v.name = full.substr(slash + 1);
            }
        } else {
            if (h.size() < 11)
                return v;
            v.type = h[2];
            v.name.assign(h.begin() + 3, h.begin() + 11);
            v.name.resize(std::strlen(v.name.c_str()));
            if (h.size() >= 13) {
                v.version = h[11];
                v.flag = h[12];
            }
        }
        return v;
    }

    Bytes header(const Variable &v) const
    {
        Bytes h;
        const uint32_t size = m_lies.announce >= 0 ? uint32_t(m_lies.announce) : uint32_t(v.data.size());
        if (m_model.m68k) {
            h = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                 v.type, uint8_t(v.name.size())};
            h.insert(h.end(), v.name.begin(), v.name.end());
            h.push_back(0);
        } else {
            h = {uint8_t(size), uint8_t(size >> 8), v.type};
            std::string name = v.name;
            name.resize(8, '\0');
            h.insert(h.end(), name.begin(), name.end());
            h.push_back(v.version);
            h.push_back(v.flag);
        }
        return h;
    }

    Variable *find(const Variable &wanted)
    {
        for (Variable &v : m_vars) {
            if (v.name == wanted.name && (!m_model.m68k || v.folder == wanted.folder))
                return &v;
        }
        return nullptr;
    }

    void takeVariable(const Packet &rts)
    {
        Variable v = parseHeader(rts.data);
        send(ACK);
        send(CTS);
        Packet data;
        m_variableData = true;
        const bool got = expect(ACK) && expect(DATA, &data);
        m_variableData = false;
        if (!got)
            return;
        send(ACK);
        // The 68k models' data starts with four reserved bytes.
        const size_t skip = m_model.m68k ? 4 : 0;
        if (data.data.size() < skip)
            return;
        v.data.assign(data.data.begin() + long(skip), data.data.end());
        if (Variable *old = find(v))
            *old = v;
        else
            m_vars.push_back(v);
        std::fprintf(stderr, "simcalc: stored %s\\%s type %02X, %zu bytes\n", v.folder.c_str(),
                     v.name.c_str(), v.type, v.data.size());
    }

    void answerRequest(const Packet &req)
    {
        if (m_model.m68k && req.data.size() >= 6 && req.data[4] == 0x1A) {
            listDirectory68k(req);
            return;
        }
        if (!m_model.m68k && req.data.size() >= 3 && req.data[2] == 0x19) {
            listDirectoryZ80();
            return;
        }
        const Variable wanted = parseHeader(req.data);
        send(ACK);
        const Variable *v = find(wanted);
        if (!v) {
            send(SKP, m_model.m68k ? Bytes{0x05, 0x00, 0x00, 0x00, 0x00} : Bytes{0x01});
            expect(ACK);
            return;
        }
        send(VAR, header(*v));
        if (!expect(ACK) || !expect(CTS))
            return;
        send(ACK);
        Bytes data = m_model.m68k ? Bytes{0, 0, 0, 0} : Bytes{};
        data.insert(data.end(), v->data.begin(), v->data.end());
        if (m_lies.dataBytes >= 0)
            data.resize(size_t(m_lies.dataBytes), 0x55);
        m_variableData = true;
        send(DATA, data);
        m_variableData = false;
        endlessData();
        if (!expect(ACK))
            return;
        if (m_model.m68k) {
            send(EOT);
            expect(ACK);
        }
    }

    // Phase 1 (filter 1Fh) lists the folders, phase 2 (filter 1Bh and a
    // folder's name) the folder's entry and then its variables.
    void listDirectory68k(const Packet &req)
    {
        const bool folders = req.data[3] == 0x1F;
        std::string folder;
        if (!folders && req.data.size() >= 6)
            folder.assign(req.data.begin() + 6, req.data.begin() + 6 + std::min<long>(req.data[5], long(req.data.size()) - 6));
        send(ACK);
        Bytes list{0, 0, 0, 0};
        auto entry = [&](const std::string &name, uint8_t type, uint8_t attr, uint32_t size) {
            std::string field = name;
            field.resize(8, '\0');
            list.insert(list.end(), field.begin(), field.end());
            list.push_back(type);
            list.push_back(attr);
            for (int i = 0; i < 4; ++i)
                list.push_back(uint8_t(size >> (8 * i)));
        };
        std::vector<std::string> names;
        for (const Variable &v : m_vars) {
            if (std::find(names.begin(), names.end(), v.folder) == names.end())
                names.push_back(v.folder);
        }
        if (names.empty())
            names.push_back("main");
        if (folders && m_lies.endlessList) {
            for (int i = 0; i < 4600; ++i)
                entry("f" + std::to_string(i), 0x1F, 0, 0);
        } else if (folders) {
            for (const std::string &f : names) {
                uint32_t count = 0;
                for (const Variable &v : m_vars)
                    count += v.folder == f;
                entry(f, 0x1F, 0, count);
            }
        } else {
            entry(folder, 0x1F, 0, 0);
            for (const Variable &v : m_vars) {
                if (v.folder == folder)
                    entry(v.name, v.type, 0, uint32_t(v.data.size()));
            }
        }
        const std::string name = folders ? names.front() : folder;
        const uint32_t size = uint32_t(list.size() - 4);
        Bytes head{uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                   0x1A, uint8_t(name.size())};
        head.insert(head.end(), name.begin(), name.end());
        head.push_back(0x03);
        send(VAR, head);
        if (!expect(ACK) || !expect(CTS))
            return;
        send(ACK);
        m_trickling = m_lies.trickle && list.size() >= TrickledBytes;
        const bool sent = send(DATA, list);
        m_trickling = false;
        if (!sent || !expect(ACK))
            return;
        send(EOT);
        expect(ACK);
    }

    void listDirectoryZ80()
    {
        send(ACK);
        const uint16_t free = 24000;
        Bytes memory{uint8_t(free), uint8_t(free >> 8)};
        if (m_lies.trickle)
            memory.resize(TrickledBytes, 0);
        m_trickling = m_lies.trickle;
        const bool sent = send(DATA, memory);
        m_trickling = false;
        if (!sent || !expect(ACK))
            return;
        for (const Variable &v : m_vars) {
            send(VAR, header(v));
            if (!expect(ACK))
                return;
        }
        for (long i = 0; m_lies.endlessList; ++i) {
            Variable v;
            v.type = 0x05;
            v.name = "P" + std::to_string(i % 1000000);
            v.data.resize(10);
            if (!send(VAR, header(v)) || !expect(ACK))
                return;
        }
        send(EOT);
        expect(ACK);
    }

    const Model &m_model;
    CableHandle *m_cable;
    Bytes m_screen;
    long m_cutAfter;
    bool m_slow;
    Lies m_lies;
    int m_pipe;           // the calculator's end of /tmp/.vlc_0_1, or -1
    bool m_trickling = false;
    long m_crossed = 0;          // variables' data bytes so far, both ways
    bool m_variableData = false; // a variable's data is what moves now
    std::vector<Variable> m_vars;
};

Bytes ReadFile(const char *path)
{
    Bytes bytes;
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    const Model *model = nullptr;
    Bytes screen;
    long cutAfter = -1;
    bool off = false;
    bool slow = false;
    Lies lies;
    std::vector<std::string> held;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            const std::string name = argv[++i];
            for (const Model &m : Models) {
                if (name == m.name)
                    model = &m;
            }
        } else if (arg == "--screen" && i + 1 < argc) {
            screen = ReadFile(argv[++i]);
        } else if (arg == "--cut-after" && i + 1 < argc) {
            cutAfter = std::atol(argv[++i]);
        } else if (arg == "--off") {
            off = true;
        } else if (arg == "--slow") {
            slow = true;
        } else if (arg == "--hold" && i + 1 < argc) {
            held.push_back(argv[++i]);
        } else if (arg == "--announce" && i + 1 < argc) {
            lies.announce = std::strtol(argv[++i], nullptr, 0);
        } else if (arg == "--data-bytes" && i + 1 < argc) {
            lies.dataBytes = std::strtol(argv[++i], nullptr, 0);
        } else if (arg == "--endless-data") {
            lies.endlessData = true;
        } else if (arg == "--endless-list") {
            lies.endlessList = true;
        } else if (arg == "--trickle") {
            lies.trickle = true;
        } else {
            std::fprintf(stderr, "simcalc: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!model) {
        std::fprintf(stderr, "usage: simcalc --model ti89|ti92p|ti83p [--screen FILE] [--cut-after N] [--off] [--slow]\n"
                             "               [--hold NAME]... [--announce N] [--data-bytes N] [--endless-data]\n"
                             "               [--endless-list] [--trickle]\n");
        return 2;
    }

    // A computer that lets go in the middle of a write is no reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    ticables_library_init();
    // The calculator's end of the virtual cable is its second port; the
    // computer takes the first.
    CableHandle *cable = ticables_handle_new(CABLE_TIE, PORT_2);
    if (!cable || ticables_cable_open(cable) != 0) {
        std::fprintf(stderr, "simcalc: cannot open the virtual cable\n");
        return 1;
    }
    // libticables' virtual cable is a pair of pipes in /tmp, and it keeps
    // the computer's end of its pipe open after closing the cable: what a
    // computer sent to a calculator that never read it is still there, and
    // none of it is for this calculator.
    for (const char *pipe : {"/tmp/.vlc_0_1", "/tmp/.vlc_1_0"}) {
        const int fd = ::open(pipe, O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            continue;
        uint8_t stale[4096];
        while (::read(fd, stale, sizeof stale) > 0) {}
        ::close(fd);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int status = 0;
    if (off) {
        char c;
        while (read(STDIN_FILENO, &c, 1) > 0) {}
    } else {
        Calculator calc(*model, cable, std::move(screen), cutAfter, slow, lies);
        for (const std::string &name : held)
            calc.hold(name);
        try {
            while (calc.serveOne()) {}
        } catch (const Cut &) {
            std::fprintf(stderr, "simcalc: link cut\n");
            status = 3;
        }
    }
    ticables_cable_close(cable);
    ticables_handle_del(cable);
    ticables_library_exit();
    return status;
}
