#pragma once

// The build installed into a fresh prefix as a user installs it into a
// live one, and the programs of the desktop run against that prefix alone.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

struct ToolRun
{
    int exitCode = -1;   // -1 when it did not end by itself
    QByteArray out;
    QByteArray err;
};

inline ToolRun RunTool(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                       const QString &workingDir = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError() + process.errorString().toUtf8()};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class InstalledTree
{
public:
    // Empty when installed; what cmake said otherwise.
    QByteArray install()
    {
        if (!m_prefix.isValid() || !m_home.isValid())
            return "no temporary folder";
        QProcessEnvironment live = QProcessEnvironment::systemEnvironment();
        live.remove(QStringLiteral("DESTDIR"));
        const ToolRun run = RunTool(QStringLiteral(CMAKE_COMMAND),
                                    {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                     QStringLiteral("--prefix"), m_prefix.path()}, live);
        if (run.exitCode != 0)
            return run.out + run.err;
        // An installed converter takes its modules from the configured
        // prefix alone, never from beside itself: the tree's is a link to
        // the build tree's, the same program, which takes the build's.
        const QString converter = path(QStringLiteral("bin/corvane-convert"));
        if (!QFile::remove(converter) || !QFile::link(QStringLiteral(CONVERTER_PATH), converter))
            return "cannot link bin/corvane-convert to the build tree's";
        return {};
    }

    QString path(const QString &relative) const { return m_prefix.filePath(relative); }

    // The prefix's programs first on PATH, its data before the system's, no
    // user data and no desktop session (xdg-mime would ask it instead).
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")) + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            environment.remove(QLatin1String(name));
        return environment;
    }

private:
    QTemporaryDir m_prefix;
    QTemporaryDir m_home;
};
