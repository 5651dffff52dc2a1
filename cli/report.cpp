#include "cli/report.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "io/inputfile.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool standardOutputClosed = false;

} // namespace

void GuardStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Taken by /dev/null, so that no file the run opens becomes fd.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            continue;
        if (fd == STDOUT_FILENO)
            standardOutputClosed = true;
    }
}

void Output::write(const QByteArray &bytes)
{
    if (!m_failure.isEmpty())
        return;
    if (standardOutputClosed) {
        m_failure = QStringLiteral("standard output is closed");
        return;
    }
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
}

QString Output::finish()
{
    if (m_failure.isEmpty() && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        m_failure = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return m_failure;
}

void PrintError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString PrintableText(const QString &text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            printable += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            printable += c;
    }
    return printable;
}

QString DisplayName(const QString &path)
{
    return path == Standard ? QStringLiteral("standard input") : PrintableText(QDir::toNativeSeparators(path));
}

namespace {
bool quietRun = false;
}

void SetQuiet(bool quiet)
{
    quietRun = quiet;
}

bool Quiet()
{
    return quietRun;
}

void Reporter::fail(const QString &what, const QString &reason)
{
    say(what, reason);
    ++m_failures;
}

void Reporter::damaged(const QString &what, const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    note(what, QStringLiteral("damaged (%1); converted as it reads").arg(problems.join(QStringLiteral("; "))));
    ++m_damaged;
}

void Reporter::note(const QString &what, const QString &text)
{
    if (!quietRun)
        say(what, text);
}

void Reporter::noteOnce(const QString &text)
{
    if (quietRun || m_said.contains(text))
        return;
    m_said.insert(text);
    if (m_bar)
        m_bar->clear();
    PrintError(QStringLiteral("corvane-convert: %1\n").arg(PrintableText(text)));
}

void Reporter::say(const QString &what, const QString &text)
{
    if (m_bar)
        m_bar->clear();
    PrintError(QStringLiteral("corvane-convert: %1: %2\n").arg(PrintableText(what), PrintableText(text)));
}

int WrongUsage(const QString &reason)
{
    PrintError(QStringLiteral("corvane-convert: %1\nTry 'corvane-convert --help'.\n").arg(PrintableText(reason)));
    return ConverterWrongUsage;
}

int Finished(Output &out, int status)
{
    if (const QString failure = out.finish(); !failure.isEmpty()) {
        PrintError(QStringLiteral("corvane-convert: the output cannot be written (%1).\n").arg(failure));
        return ConverterFailed;
    }
    return status;
}

std::optional<QByteArray> ReadWhole(const QString &path, Reporter &reporter)
{
    const InputFile input = path == Standard ? ReadStandardInput(MostPictureFileBytes)
                                             : ReadInputFile(CoreText(path), MostPictureFileBytes);
    if (!input.status.ok()) {
        reporter.fail(DisplayName(path), input.status);
        return std::nullopt;
    }
    if (!input.whole) {
        reporter.fail(DisplayName(path), FileTooLargeStatus());
        return std::nullopt;
    }
    return QtBytes(input.bytes);
}
