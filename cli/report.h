#pragma once

#include "canvas/qtbridge.h"
#include "cli/progressbar.h"
#include "common/codecerror.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What every command of corvane-convert says and how: reports on stdout,
// one line per failure on stderr, and the exit status they add up to.

// Standard input as an input, standard output as an output.
inline const QString Standard = QStringLiteral("-");

// Called first: a standard stream the shell closed (>&-) is held by
// /dev/null, so that no file the run opens takes its number, and a closed
// standard output is said to be so when it is written.
void GuardStandardStreams();

// Standard output, which can fail too: a full disk behind a redirection
// is an error, not a report that went nowhere.
class Output
{
public:
    void write(const QByteArray &bytes);
    void print(const QString &text) { write(text.toLocal8Bit()); }
    // Empty when everything reached its destination.
    QString finish();

private:
    QString m_failure;
};

void PrintError(const QString &text);
// With --quiet, notes and summaries stay off stderr; errors still go there.
void SetQuiet(bool quiet);
bool Quiet();

// A text as a line of a terminal shows it: every control character (C0,
// DEL and C1) as \xHH, as the names inside TI files are shown, so that a
// file's name can neither end a line nor start an escape sequence (a
// colour, a title, the clipboard's OSC 52). Every other character stays.
QString PrintableText(const QString &text);

// A path as a message names it, printable; "-" is standard input.
QString DisplayName(const QString &path);

// Counts what a run converted and what failed, and says each failure.
class Reporter
{
public:
    explicit Reporter(ProgressBar *bar = nullptr) : m_bar(bar) {}

    void fail(const QString &what, const CodecStatus &status) { fail(what, QtErrorText(status)); }
    void fail(const QString &what, const QString &reason);
    // What and reason are printed as PrintableText: no name in them, nor
    // a system's or a guard's sentence that quotes one, reaches the
    // terminal raw.
    // Said on stderr without being a failure, unless quiet.
    void note(const QString &what, const QString &text);
    // A note about the whole run, said once however often it applies.
    void noteOnce(const QString &text);
    // A damaged input converted all the same: what is wrong with it, as
    // info says it; the run ends with 1.
    void damaged(const QString &what, const QStringList &problems);
    void converted() { ++m_converted; }
    bool failed() const { return m_failures > 0 || m_damaged > 0; }
    int failures() const { return m_failures; }
    int conversions() const { return m_converted; }

private:
    void say(const QString &what, const QString &text);

    ProgressBar *m_bar;
    QSet<QString> m_said;
    int m_failures = 0;
    int m_converted = 0;
    int m_damaged = 0;
};

// Says why the command line is wrong (printable: it may quote an
// argument); the exit status for it.
int WrongUsage(const QString &reason);

// The exit status once the report has gone out, or 1 when it could not.
int Finished(Output &out, int status);

// A whole input file (or standard input) of at most the largest picture
// file; nothing when the reporter was told why not.
std::optional<QByteArray> ReadWhole(const QString &path, Reporter &reporter);
