/*
 * Answers questions about a frame by finding the run that starts at or before it and computing the
 * rest by arithmetic. Changes and assignments are searched separately, and both lists ascend
 * because set() takes frames in non-decreasing order; the binary searches depend on that. The
 * overloads with a `run` argument leave the search place with the caller.
 */
#include "signalchanges.h"

#include <algorithm>

namespace {

// Runs a forward walk steps through before it turns to a binary search.
constexpr qsizetype MaxRunSteps = 8;

} // namespace

// Needs a run starting at or before `frame`. With runs {10, 0} and {20, 3}, frame 11 gives change
// 1, while frame 15 is capped at 2, the last change before the next run, whose value carries on.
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
    // A place past the frame restarts at 0; the step limit below keeps a jump back from walking
    // the whole list.
    if (run < 0 || run >= m_runs.size() || m_runs[run].frame > frame)
        run = 0;
    for (qsizetype steps = 0; run + 1 < m_runs.size() && m_runs[run + 1].frame <= frame; ++steps) {
        if (steps == MaxRunSteps) {
            // The current run already starts at or before the frame, so the search can begin
            // there.
            const auto after = std::upper_bound(m_runs.cbegin() + run, m_runs.cend(), frame,
                                                [](int f, const Run &r) { return f < r.frame; });
            run = after - m_runs.cbegin() - 1;
            break;
        }
        ++run;
    }
    return changeInRun(run, frame);
}

bool SignalChanges::assignedAt(int frame, qsizetype &run) const
{
    if (m_assigned.isEmpty() || frame < m_assigned.constFirst().frame)
        return false;
    if (run < 0 || run >= m_assigned.size() || m_assigned[run].frame > frame)
        run = 0;
    for (qsizetype steps = 0; run + 1 < m_assigned.size() && m_assigned[run + 1].frame <= frame;
         ++steps) {
        if (steps == MaxRunSteps) {
            const auto after =
                std::upper_bound(m_assigned.cbegin() + run, m_assigned.cend(), frame,
                                 [](int f, const Assigned &a) { return f < a.frame; });
            run = after - m_assigned.cbegin() - 1;
            break;
        }
        ++run;
    }
    // A run {5, 3} covers frames 5 to 7; at frame 8 the value is merely carried.
    return frame < m_assigned[run].frame + m_assigned[run].count;
}

int SignalChanges::lastAssignedBefore(int frame) const
{
    const auto after = std::lower_bound(m_assigned.cbegin(), m_assigned.cend(), frame,
                                        [](const Assigned &a, int f) { return a.frame < f; });
    if (after == m_assigned.cbegin())
        return -1;
    const Assigned &run = *(after - 1);
    // For a run {5, 3}, frame 20 gives 7, the run's end, and frame 6 gives 5, as the frame itself
    // does not count.
    return std::min(run.frame + run.count - 1, frame - 1);
}

void SignalChanges::squeeze()
{
    m_values.squeeze();
    m_runs.squeeze();
    m_assigned.squeeze();
}
