#include "cli/report.h"

#include "cli/commandline.h"
#include "common/text.h"
#include "io/inputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool standardOutputClosed = false;
bool quietRun = false;

std::string hexEscape(unsigned value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "\\x";
    text += Digits[value >> 4 & 0xF];
    text += Digits[value & 0xF];
    return text;
}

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

void Output::write(ByteView bytes)
{
    if (!m_failure.empty())
        return;
    if (standardOutputClosed) {
        m_failure = "standard output is closed";
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        m_failure = std::strerror(errno);
}

std::string Output::finish()
{
    if (m_failure.empty() && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        m_failure = std::strerror(errno ? errno : EIO);
    return m_failure;
}

void PrintError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string PrintableText(std::string_view text)
{
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = NextCharacter(text, at);
        const bool invalid = c == 0xFFFD && at - start == 1;
        if (invalid)
            printable += hexEscape(static_cast<unsigned char>(text[start]));
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            printable += hexEscape(unsigned(c));
        else
            printable += text.substr(start, at - start);
    }
    return printable;
}

std::string DisplayName(std::string_view path)
{
    return path == StandardStream ? std::string("standard input") : PrintableText(path);
}

void SetQuiet(bool quiet)
{
    quietRun = quiet;
}

bool Quiet()
{
    return quietRun;
}

void Reporter::fail(std::string_view what, std::string_view reason)
{
    say(what, reason);
    ++m_failures;
}

void Reporter::damaged(std::string_view what, const std::vector<std::string> &problems)
{
    if (problems.empty())
        return;
    note(what, "damaged (" + Joined(problems, "; ") + "); converted as it reads");
    ++m_damaged;
}

void Reporter::note(std::string_view what, std::string_view text)
{
    if (!quietRun)
        say(what, text);
}

void Reporter::noteOnce(std::string_view text)
{
    if (quietRun || !m_said.emplace(text).second)
        return;
    if (m_bar)
        m_bar->clear();
    PrintError("corvane-convert: " + PrintableText(text) + "\n");
}

void Reporter::say(std::string_view what, std::string_view text)
{
    if (m_bar)
        m_bar->clear();
    PrintError("corvane-convert: " + PrintableText(what) + ": " + PrintableText(text) + "\n");
}

int WrongUsage(std::string_view reason)
{
    PrintError("corvane-convert: " + PrintableText(reason) + "\nTry 'corvane-convert --help'.\n");
    return ConverterWrongUsage;
}

int Finished(Output &out, int status)
{
    if (const std::string failure = out.finish(); !failure.empty()) {
        PrintError("corvane-convert: the output cannot be written (" + failure + ").\n");
        return ConverterFailed;
    }
    return status;
}

std::optional<Bytes> ReadWhole(std::string_view path, Reporter &reporter)
{
    InputFile input = path == StandardStream ? ReadStandardInput(MostPictureFileBytes)
                                             : ReadInputFile(std::string(path), MostPictureFileBytes);
    if (!input.status.ok()) {
        reporter.fail(DisplayName(path), input.status);
        return std::nullopt;
    }
    if (!input.whole) {
        reporter.fail(DisplayName(path), FileTooLargeStatus());
        return std::nullopt;
    }
    return std::move(input.bytes);
}
