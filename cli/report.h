#pragma once

#include "cli/progressbar.h"
#include "common/bytes.h"
#include "common/codecerror.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// What every command of corvane-convert says and how: reports on stdout,
// one line per failure on stderr, and the exit status they add up to.
// Text is UTF-8 throughout, as it goes to the terminal.

// Standard input as an input, standard output as an output.
inline constexpr std::string_view StandardStream = "-";

// Called first: a standard stream the shell closed (>&-) is held by
// /dev/null, so that no file the run opens takes its number, and a closed
// standard output is said to be so when it is written.
void GuardStandardStreams();

// Standard output, which can fail too: a full disk behind a redirection
// is an error, not a report that went nowhere.
class Output
{
public:
    void write(ByteView bytes);
    void print(std::string_view text) { write(BytesOfText(text)); }
    // Empty when everything reached its destination.
    std::string finish();

private:
    std::string m_failure;
};

void PrintError(std::string_view text);
// With --quiet, notes and summaries stay off stderr; errors still go there.
void SetQuiet(bool quiet);
bool Quiet();

// A text as a line of a terminal shows it: every control character (C0,
// DEL and C1) as \xHH, as the names inside TI files are shown, so that a
// file's name can neither end a line nor start an escape sequence (a
// colour, a title, the clipboard's OSC 52); a byte that is no UTF-8 the
// same way. Every other character stays.
std::string PrintableText(std::string_view text);

// A path as a message names it, printable; "-" is standard input.
std::string DisplayName(std::string_view path);

// Counts what a run converted and what failed, and says each failure.
// What and reason are printed as PrintableText: no name in them, nor a
// system's or a guard's sentence that quotes one, reaches the terminal raw.
class Reporter
{
public:
    explicit Reporter(ProgressBar *bar = nullptr) : m_bar(bar) {}

    void fail(std::string_view what, const CodecStatus &status) { fail(what, CodecErrorText(status)); }
    void fail(std::string_view what, std::string_view reason);
    // Said on stderr without being a failure, unless quiet.
    void note(std::string_view what, std::string_view text);
    // A note about the whole run, said once however often it applies.
    void noteOnce(std::string_view text);
    // A damaged input converted all the same: what is wrong with it, as
    // info says it; the run ends with 1.
    void damaged(std::string_view what, const std::vector<std::string> &problems);
    void converted() { ++m_converted; }
    bool failed() const { return m_failures > 0 || m_damaged > 0; }
    int failures() const { return m_failures; }
    int conversions() const { return m_converted; }

private:
    void say(std::string_view what, std::string_view text);

    ProgressBar *m_bar;
    std::unordered_set<std::string> m_said;
    int m_failures = 0;
    int m_converted = 0;
    int m_damaged = 0;
};

// Says why the command line is wrong (printable: it may quote an
// argument); the exit status for it.
int WrongUsage(std::string_view reason);

// The exit status once the report has gone out, or 1 when it could not.
int Finished(Output &out, int status);

// A whole input file (or standard input) of at most the largest picture
// file; nothing when the reporter was told why not.
std::optional<Bytes> ReadWhole(std::string_view path, Reporter &reporter);
