#include "cli/outputs.h"

#include <unistd.h>

void ProtectInput(OutputGuard &guard, std::string_view input)
{
    if (input == StandardStream)
        guard.protectOpenInput(STDIN_FILENO, "on standard input");
    else
        guard.protectInput(std::string(input));
}

std::optional<std::string> RefusalOf(OutputGuard &guard, std::string_view output)
{
    return output == StandardStream ? guard.refusalOfOpen(STDOUT_FILENO, "standard output")
                                    : guard.refusal(std::string(output));
}

Outputs::Outputs(OutputGuard &guard, Reporter &reporter, Output &out, bool batched)
    : m_guard(guard)
    , m_reporter(reporter)
    , m_out(out)
{
    if (batched)
        m_batch.emplace();
}

void Outputs::write(const std::string &output, ByteView bytes, const std::string &label)
{
    if (output == StandardStream) {
        m_out.write(bytes);
        m_reporter.converted();
        return;
    }
    if (!m_batch) {
        m_guard.staged(output, label);
        settle(output, WriteWholeFile(output, bytes, m_lasting), label);
        return;
    }
    if (const CodecStatus staged = m_batch->stage(output, bytes, m_guard.foundNothingAt(output)); !staged.ok()) {
        m_reporter.fail(DisplayName(output), staged);
        return;
    }
    m_guard.staged(output, label);
    m_labels.push_back(label);
    if (m_batch->full())
        commit();
}

void Outputs::commit()
{
    if (!m_batch)
        return;
    const std::vector<OutputBatch::Outcome> outcomes = m_batch->commit();
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        settle(outcomes[i].path, outcomes[i].status, m_labels.at(i));
    m_labels.clear();
}

void Outputs::settle(const std::string &output, const CodecStatus &written, const std::string &label)
{
    if (written.ok()) {
        m_guard.written(output, label);
        m_reporter.converted();
    } else {
        m_reporter.fail(DisplayName(output), written);
        m_guard.dropped(output);
    }
}
