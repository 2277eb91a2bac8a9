#include "signalchanges.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs a forward walk steps through before it turns to a binary search.
constexpr qsizetype MaxRunSteps = 8;

} // namespace

void SignalChanges::set(int frame, double value)
{
    if (frame == m_lastFrame && !m_values.isEmpty()) {
        m_values.last() = value;
        return;
    }
    if (!m_values.isEmpty() && std::memcmp(&m_values.constLast(), &value, sizeof value) == 0)
        return;
    if (m_runs.isEmpty() || frame != m_lastFrame + 1)
        m_runs.append({frame, int(m_values.size())});
    m_values.append(value);
    m_lastFrame = frame;
}

qsizetype SignalChanges::changeInRun(qsizetype run, int frame) const
{
    const qsizetype end = run + 1 < m_runs.size() ? m_runs[run + 1].change : m_values.size();
    return std::min<qsizetype>(m_runs[run].change + (frame - m_runs[run].frame), end - 1);
}

qsizetype SignalChanges::changeAt(int frame) const
{
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), frame,
                                        [](int f, const Run &run) { return f < run.frame; });
    if (after == m_runs.cbegin())
        return -1;
    return changeInRun(after - m_runs.cbegin() - 1, frame);
}

qsizetype SignalChanges::changeAt(int frame, qsizetype &run) const
{
    if (m_runs.isEmpty() || frame < m_runs.constFirst().frame)
        return -1;
    if (run < 0 || run >= m_runs.size() || m_runs[run].frame > frame)
        run = 0;
    for (qsizetype steps = 0; run + 1 < m_runs.size() && m_runs[run + 1].frame <= frame; ++steps) {
        if (steps == MaxRunSteps) {
            const auto after = std::upper_bound(m_runs.cbegin() + run, m_runs.cend(), frame,
                                                [](int f, const Run &r) { return f < r.frame; });
            run = after - m_runs.cbegin() - 1;
            break;
        }
        ++run;
    }
    return changeInRun(run, frame);
}

void SignalChanges::squeeze()
{
    m_values.squeeze();
    m_runs.squeeze();
}
