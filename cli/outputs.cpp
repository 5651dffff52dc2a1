#include "cli/outputs.h"

#include "canvas/qtbridge.h"

#include <unistd.h>

void ProtectInput(OutputGuard &guard, const QString &input)
{
    if (input == Standard)
        guard.protectOpenInput(STDIN_FILENO, "on standard input");
    else
        guard.protectInput(CoreText(input));
}

std::optional<QString> RefusalOf(OutputGuard &guard, const QString &output)
{
    const std::optional<std::string> refusal = output == Standard ? guard.refusalOfOpen(STDOUT_FILENO, "standard output")
                                                                  : guard.refusal(CoreText(output));
    return refusal ? std::optional<QString>(QtText(*refusal)) : std::nullopt;
}

Outputs::Outputs(OutputGuard &guard, Reporter &reporter, Output &out, bool batched)
    : m_guard(guard)
    , m_reporter(reporter)
    , m_out(out)
{
    if (batched)
        m_batch.emplace();
}

void Outputs::write(const QString &output, const QByteArray &bytes, const QString &label)
{
    if (output == Standard) {
        m_out.write(bytes);
        m_reporter.converted();
        return;
    }
    const std::string path = CoreText(output);
    if (!m_batch) {
        m_guard.staged(path, CoreText(label));
        settle(output, WriteWholeFile(path, CoreBytes(bytes), m_lasting), label);
        return;
    }
    if (const CodecStatus staged = m_batch->stage(path, CoreBytes(bytes), m_guard.foundNothingAt(path)); !staged.ok()) {
        m_reporter.fail(DisplayName(output), staged);
        return;
    }
    m_guard.staged(path, CoreText(label));
    m_labels.append(label);
    if (m_batch->full())
        commit();
}

void Outputs::commit()
{
    if (!m_batch)
        return;
    const std::vector<OutputBatch::Outcome> outcomes = m_batch->commit();
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        settle(QtText(outcomes[i].path), outcomes[i].status, m_labels.at(qsizetype(i)));
    m_labels.clear();
}

void Outputs::settle(const QString &output, const CodecStatus &written, const QString &label)
{
    if (written.ok()) {
        m_guard.written(CoreText(output), CoreText(label));
        m_reporter.converted();
    } else {
        m_reporter.fail(DisplayName(output), written);
        m_guard.dropped(CoreText(output));
    }
}
