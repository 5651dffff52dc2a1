#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <climits>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

void ApplyChildLimits(QProcess &process, const ChildLimits &limits)
{
    const bool dropRoot = limits.unprivileged && geteuid() == 0;
    const qint64 fileSizeLimit = limits.fileSizeLimit;
    const qint64 addressSpace = limits.addressSpace;
    const qint64 openFiles = limits.openFiles;
    if (!dropRoot && fileSizeLimit <= 0 && addressSpace <= 0 && openFiles <= 0)
        return;
    // Runs between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([dropRoot, fileSizeLimit, addressSpace, openFiles] {
        for (const auto &[resource, value] : {std::pair{RLIMIT_FSIZE, fileSizeLimit}, std::pair{RLIMIT_AS, addressSpace},
                                              std::pair{RLIMIT_NOFILE, openFiles}}) {
            if (value <= 0)
                continue;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(value);
            if (setrlimit(resource, &limit) != 0)
                _exit(ChildSetupFailed);
        }
        if (dropRoot) {
            if (setgroups(0, nullptr) != 0 || setgid(NobodyUid) != 0 || setuid(NobodyUid) != 0)
                _exit(ChildSetupFailed);
        }
    });
}

int StagedIn(qint64 pid, const QString &folder)
{
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    int staged = 0;
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
        const QByteArray path(target, qMax<ssize_t>(length, 0));
        if (path.startsWith(prefix) && path.endsWith(" (deleted)"))
            ++staged;
    }
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    return staged + int(hidden.size());
}

bool OpenToEveryone(const QString &dir)
{
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther);
}

namespace {

// Processor time of every child reaped so far, user and system.
qint64 childrenCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

ProcessRun RunProgram(const QString &program, const QStringList &arguments,
                      const QString &workingDir, const ChildLimits &limits)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // A home the unprivileged child can use for whatever Qt caches.
    env.insert(QStringLiteral("HOME"), workingDir);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    ApplyChildLimits(process, limits);

    ProcessRun run;
    const qint64 cpuBefore = childrenCpuMs();
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        run.failure = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit) {
        run.failure = QStringLiteral("%1 crashed: %2; stderr: %3").arg(program, process.errorString(), run.err);
        return run;
    }
    run.finished = true;
    run.exitCode = process.exitCode();
    run.cpuMs = childrenCpuMs() - cpuBefore;
    return run;
}

namespace {

// As root the switch must work and the program must start as NobodyUid.
QString UnprivilegedUnavailable(const QString &program, const QStringList &probeArguments,
                                const QString &workingDir)
{
    if (geteuid() != 0)
        return {};
    const ProcessRun probe = RunProgram(program, probeArguments, workingDir, {.unprivileged = true});
    if (!probe.finished)
        return QStringLiteral("uid %1 cannot run %2: %3").arg(NobodyUid).arg(program, probe.failure);
    if (probe.exitCode == ChildSetupFailed)
        return QStringLiteral("root cannot switch a child to uid %1 here").arg(NobodyUid);
    if (probe.exitCode != 0)
        return QStringLiteral("uid %1 cannot run %2 (exit %3): %4")
            .arg(NobodyUid).arg(program).arg(probe.exitCode).arg(probe.err);
    return {};
}

} // namespace

UnprivilegedFolder::UnprivilegedFolder(const QString &program, const QStringList &probeArguments)
    : m_open(m_dir.isValid() && OpenToEveryone(m_dir.path()))
    , m_program(program)
    , m_probe(probeArguments)
{
}

QString UnprivilegedFolder::unavailable() const
{
    return UnprivilegedUnavailable(m_program, m_probe, m_dir.path());
}

TracedCalls TraceCalls(const QString &program, const QStringList &arguments, const QString &trace,
                       const QString &workingDir)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {QStringLiteral("strace is not installed (scripts/install-deps.sh test)"), -1, {}};
    QProcess process;
    process.setWorkingDirectory(workingDir);
    // LeakSanitizer cannot look at a process that is traced (an ASan
    // build ends with a fatal error instead); the calls traced are the same.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                                      QStringLiteral("trace=") + trace, program} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {QStringLiteral("the traced run did not end by itself"), -1, {}};
    }
    return {{}, process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}
