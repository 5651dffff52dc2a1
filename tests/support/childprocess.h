#pragma once

// The programs run as children of a test: to their end, under limits a
// user could set (file size, address space, open files), or without
// root's rights in a folder of their own.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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


// A temporary folder NobodyUid may read and enter, for a child run without
// root's rights; unavailable() says why such a child of program (started
// with probeArguments) cannot run there, or is empty. Test functions begin
// with QSKIP_UNLESS_UNPRIVILEGED(folder) where they need one.
class UnprivilegedFolder
{
public:
    UnprivilegedFolder(const QString &program, const QStringList &probeArguments);

    bool isValid() const { return m_open; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString unavailable() const;

private:
    QTemporaryDir m_dir;
    bool m_open = false;
    QString m_program;
    QStringList m_probe;
};

#define QSKIP_UNLESS_UNPRIVILEGED(folder)                                                          \
    do {                                                                                           \
        const QString unprivilegedWhyNot = (folder).unavailable();                                 \
        if (!unprivilegedWhyNot.isEmpty())                                                         \
            QSKIP(qPrintable(unprivilegedWhyNot));                                                 \
    } while (false)

// The system calls a program made, as strace lists them (its standard
// error, the program's own mixed in): only those of trace, such as
// "fsync,fdatasync". unavailable says why it could not be traced (strace
// missing, the program not ending); exitCode is the program's.
struct TracedCalls
{
    QString unavailable;
    int exitCode = -1;
    QString calls;
};

TracedCalls TraceCalls(const QString &program, const QStringList &arguments, const QString &trace,
                       const QString &workingDir);
