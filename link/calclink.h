#pragma once

// The link to a calculator. Each session runs a link process of its own
// (corvane-link, the one program that speaks to Debian's tilibs), so that
// a calculator that makes the libraries fault ends that process and no
// other; everything it sends back is checked here before it becomes a
// file. The rest of the program sees TI files as this program writes
// them, images and messages a user can act on. Built without those
// libraries, every call says so.

#include "codec/tifile.h"
#include "common/bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CableChoice { Auto, SilverLink, DirectLink, Virtual };

// "auto", "silverlink", "directlink", "virtual" (libticables' cable to an
// emulator on the same machine); nothing for another name.
std::optional<CableChoice> CableChoiceOf(std::string_view name);
std::string CableChoiceNames();
// The choice when none is given: CORVANE_CABLE names one, else Auto.
CableChoice DefaultCableChoice();

// Whether this run can speak to calculators at all: built with the link
// libraries, and its link program there.
bool LinkSupported();
// Why not: NoLinkSupport, or why the link program cannot be found.
std::string LinkUnavailable();
inline constexpr char NoLinkSupport[] =
    "This build of Corvane has no link support (it was built without libticalcs).";

struct LinkResult
{
    bool ok = true;
    bool cancelled = false;
    std::string message;   // what went wrong, as a user can act on it (UTF-8)

    static LinkResult failure(std::string message) { return {false, false, std::move(message)}; }
};

// What a transfer reports while the link process works: the text of the
// step, and how far it is, when they change. cancelled() is asked every
// few tens of milliseconds while the program waits for the link process,
// so a window stays painted and answering from there, and the transfer
// stops when it says so.
class LinkProgress
{
public:
    virtual ~LinkProgress() = default;
    virtual void report(const std::string &text, int done, int total) = 0;
    virtual bool cancelled() = 0;
};

struct CalcVariable
{
    // Names in UTF-8, one Latin-1 character a byte of the calculator's.
    std::string folder;   // empty on the Z80 models
    std::string name;     // a Z80 picture by its token's name ("Pic1")
    int type = 0;
    std::int64_t size = 0;  // its data's bytes
    Bytes field;            // the name as the calculator holds it

    // "main\pic", "Pic1": as the commands name it.
    std::string fullName() const { return folder.empty() ? name : folder + '\\' + name; }
};

struct ProbeLine
{
    std::string cable;        // "SilverLink", "DirectLink (TI-84 Plus)" ...
    std::string calculator;   // the model that answered, or why none did
};

// A calculator's screen as it is shown: a bit a pixel, rows of
// (width + 7) / 8 bytes, the leftmost pixel in the most significant bit,
// set for black, as a TI picture's bitmap holds it.
struct CalcScreen
{
    int width = 0;
    int height = 0;
    Bytes bits;
};

class CalculatorLink
{
public:
    explicit CalculatorLink(CableChoice cable, LinkProgress *progress = nullptr);
    ~CalculatorLink();
    CalculatorLink(const CalculatorLink &) = delete;
    CalculatorLink &operator=(const CalculatorLink &) = delete;

    // Where the transfers from now on report; nullptr for nowhere.
    void setProgress(LinkProgress *progress);

    // Finds the cable and the calculator on it, and checks that it answers.
    LinkResult connect();
    // The calculator's model, once connect has found one of the family's
    // (it refuses any other).
    std::optional<TiModel> model() const;
    std::string modelName() const;
    std::string cableName() const;

    // Whether files of that model go to this calculator: its own, and
    // the TI-92 Plus and Voyage 200 each other's.
    bool takes(TiModel fileModel) const;

    // One TI picture or group file (each of a group's variables in turn).
    // sent lists the variables the calculator confirmed, also on failure.
    LinkResult send(ByteView file, std::vector<std::string> &sent);

    // Every variable the calculator holds, of any type.
    LinkResult variables(std::vector<CalcVariable> &out);
    // The calculator's pictures.
    LinkResult pictures(std::vector<CalcVariable> &out);
    // One of them as a whole file of the calculator's own kind.
    LinkResult receive(const CalcVariable &var, Bytes &file);
    // The screen as it is shown: black pixels on white.
    LinkResult screenshot(CalcScreen &out);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Every cable found and the calculator on each; result says why none was.
std::vector<ProbeLine> ProbeCables(LinkResult &result);
