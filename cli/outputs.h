#pragma once

#include "cli/report.h"
#include "io/outputguard.h"
#include "io/outputbatch.h"
#include "io/wholefile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An input of the run ("-": standard input) for the guard to protect.
void ProtectInput(OutputGuard &guard, std::string_view input);
// Why nothing may be written to output ("-": standard output), or nothing.
std::optional<std::string> RefusalOf(OutputGuard &guard, std::string_view output);

// Where a run's outputs go: standard output, each file straight to its
// place, or staged in a batch and put in place a chunk at a time, all made
// durable together. Every file is one the guard allowed.
class Outputs
{
public:
    Outputs(OutputGuard &guard, Reporter &reporter, Output &out, bool batched);
    ~Outputs() { commit(); }
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    // The bytes for output ("-": standard output), made from what label names.
    void write(const std::string &output, ByteView bytes, const std::string &label);
    // Everything staged, in place.
    void commit();
    // The files from now on are caches, put in place whole but not made
    // durable (see WriteWholeFile).
    void asCache() { m_lasting = Lasting::Cache; }

private:
    void settle(const std::string &output, const CodecStatus &written, const std::string &label);

    OutputGuard &m_guard;
    Reporter &m_reporter;
    Output &m_out;
    std::optional<OutputBatch> m_batch;
    std::vector<std::string> m_labels;   // of the staged outputs, in order
    Lasting m_lasting = Lasting::Durable;
};
