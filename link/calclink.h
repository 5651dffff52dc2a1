#pragma once

// The link to a calculator. Each session runs a link process of its own
// (corvane-link, the one program that speaks to Debian's tilibs), so that
// a calculator that makes the libraries fault ends that process and no
// other; everything it sends back is checked here before it becomes a
// file. The rest of the program sees TI files as this program writes
// them, images and messages a user can act on. Built without those
// libraries, every call says so.

#include "picture/raster.h"
#include "codec/tifile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

enum class CableChoice { Auto, SilverLink, DirectLink, Virtual };

// "auto", "silverlink", "directlink", "virtual" (libticables' cable to an
// emulator on the same machine); nothing for another name.
std::optional<CableChoice> CableChoiceOf(const QString &name);
QString CableChoiceNames();
// The choice when none is given: CORVANE_CABLE names one, else Auto.
CableChoice DefaultCableChoice();

// Whether this run can speak to calculators at all: built with the link
// libraries, and its link program there.
bool LinkSupported();
// Why not: NoLinkSupport, or why the link program cannot be found.
QString LinkUnavailable();
inline constexpr char NoLinkSupport[] =
    "This build of Corvane has no link support (it was built without libticalcs).";

struct LinkResult
{
    bool ok = true;
    bool cancelled = false;
    QString message;   // what went wrong, as a user can act on it

    static LinkResult failure(const QString &message) { return {false, false, message}; }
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
    virtual void report(const QString &text, int done, int total) = 0;
    virtual bool cancelled() = 0;
};

struct CalcVariable
{
    QString folder;   // empty on the Z80 models
    QString name;     // a Z80 picture by its token's name ("Pic1")
    int type = 0;
    qint64 size = 0;  // its data's bytes
    QByteArray field; // the name as the calculator holds it

    // "main\pic", "Pic1": as the commands name it.
    QString fullName() const { return folder.isEmpty() ? name : folder + u'\\' + name; }
};

struct ProbeLine
{
    QString cable;        // "SilverLink", "DirectLink (TI-84 Plus)" ...
    QString calculator;   // the model that answered, or why none did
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
    QString modelName() const;
    QString cableName() const;

    // Whether files of that model go to this calculator: its own, and
    // the TI-92 Plus and Voyage 200 each other's.
    bool takes(TiModel fileModel) const;

    // One TI picture or group file (each of a group's variables in turn).
    // sent lists the variables the calculator confirmed, also on failure.
    LinkResult send(const QByteArray &file, QStringList &sent);

    // Every variable the calculator holds, of any type.
    LinkResult variables(QList<CalcVariable> &out);
    // The calculator's pictures.
    LinkResult pictures(QList<CalcVariable> &out);
    // One of them as a whole file of the calculator's own kind.
    LinkResult receive(const CalcVariable &var, QByteArray &file);
    // The screen as it is shown: black pixels on white.
    LinkResult screenshot(Raster &out);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Every cable found and the calculator on each; result says why none was.
QList<ProbeLine> ProbeCables(LinkResult &result);
