#include "cli/outputs.h"

#include <unistd.h>

void ProtectInput(OutputGuard &guard, const QString &input)
{
    if (input == Standard)
        guard.protectOpenInput(STDIN_FILENO, QStringLiteral("on standard input"));
    else
        guard.protectInput(input);
}

std::optional<QString> RefusalOf(OutputGuard &guard, const QString &output)
{
    if (output == Standard)
        return guard.refusalOfOpen(STDOUT_FILENO, QStringLiteral("standard output"));
    return guard.refusal(output);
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
    m_labels.append(label);
    if (m_batch->full())
        commit();
}

void Outputs::commit()
{
    if (!m_batch)
        return;
    const QList<OutputBatch::Outcome> outcomes = m_batch->commit();
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        settle(outcomes.at(i).path, outcomes.at(i).status, m_labels.at(i));
    m_labels.clear();
}

void Outputs::settle(const QString &output, const CodecStatus &written, const QString &label)
{
    if (written.ok()) {
        m_guard.written(output, label);
        m_reporter.converted();
    } else {
        m_reporter.fail(DisplayName(output), written);
        m_guard.dropped(output);
    }
}
