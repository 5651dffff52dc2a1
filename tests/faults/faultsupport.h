#pragma once

// What the fault tables share: fixtures, folders as they were, and child
// processes that run under a file-size limit or without root's rights.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// A file of tests/data, e.g. "codec/empty.92i".
QString FaultsFixture(const QString &relative);
bool CopyFixture(const QString &relative, const QString &to);

// Puts the bad inputs both tables share into a folder, under the names
// the tables use, with the folders named like pictures beside them.
bool PlaceBadInputs(const QString &dir);

// The ways a save must fail, whoever saves.
enum class WriteFault { ReadOnlyFolder, Directory, DevFull, SizeLimit };

// Makes writing path (a name in folder) fail: a read-only old file in a
// folder made read-only, a directory of that name, a link to /dev/full, or
// an old file for a size limit to cut short. The error, or empty.
QString ArrangeWriteFault(WriteFault fault, const QString &folder, const QString &path);

// The system's text for an errno value, as Qt puts it in its error strings.
QString SystemReason(int errorNumber);

// Every entry below a folder, hidden ones too: files by their length and
// hash, folders and links as such. Equal snapshots mean nothing was added,
// removed or changed.
QMap<QString, QString> Snapshot(const QString &dir);

// Every name in a folder, hidden ones too, sorted.
QStringList EntriesOf(const QString &dir);

// True while /dev/full is still the device and not a file put in its place.
bool DevFullIntact();

struct ChildLimits
{
    // Without root's rights: as root, the child switches to NobodyUid, so
    // that permissions hold; anyone else keeps their own.
    bool unprivileged = false;
    // Writes past this many bytes fail; 0 for none. The child gets SIGXFSZ
    // as any process would: the programs must ignore it themselves.
    qint64 fileSizeLimit = 0;
    // Bytes of address space, code and libraries included; 0 for no limit.
    qint64 addressSpace = 0;
    // Files open at once; 0 for the limit the parent has.
    qint64 openFiles = 0;
};

inline constexpr unsigned NobodyUid = 65534;
// A child's exit status when it could not take on its limits.
inline constexpr int ChildSetupFailed = 125;

void ApplyChildLimits(QProcess &process, const ChildLimits &limits);
// The temporaries staged in folder (a canonical path): hidden files where
// the file system needs names, else the unnamed files the running process
// pid holds open there.
int StagedIn(qint64 pid, const QString &folder);
// Lets NobodyUid read and enter the folder (a QTemporaryDir is private).
bool OpenToEveryone(const QString &dir);

struct ProcessRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    QString failure;   // why it did not run to its end, for a test to show
    // Processor time the program took, which a loaded machine does not
    // stretch as it stretches the time on the clock.
    qint64 cpuMs = 0;
};

// Runs a program to its end, with offscreen Qt and the C locale's messages.
ProcessRun RunProgram(const QString &program, const QStringList &arguments,
                      const QString &workingDir, const ChildLimits &limits = {});

// An exFAT file system in an image file, mounted through FUSE as a USB
// stick would be: it ignores case and has no unnamed temporary files.
// Needs root, a free loop device and the exFAT tools; unavailable() says
// why when it could not be mounted.
class ExfatMount
{
public:
    explicit ExfatMount(const QString &workDir, int megabytes = 64);
    ~ExfatMount();
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    QString path() const { return m_mountPoint; }
    QString unavailable() const { return m_unavailable; }

private:
    QString m_mountPoint;
    QString m_device;
    QString m_unavailable;
    bool m_mounted = false;
};

// Why children cannot run unprivileged here, or empty: as root the switch
// must work and the program must start as NobodyUid.
QString UnprivilegedUnavailable(const QString &program, const QStringList &probeArguments,
                                const QString &workingDir);
