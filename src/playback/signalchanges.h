#pragma once

#include <QList>

#include <cstring>

// One signal's carried value through a recording, kept as its changes: the
// frames where the value becomes something new, with that value. Changes on
// consecutive frames (a signal on every line) are stored as runs, a first
// frame and the index of its first change, so such a signal costs one
// double per line and its frame numbers next to nothing.
class SignalChanges
{
public:
    // Sets the value from `frame` on. Frames must not decrease; setting a
    // frame again replaces its value (a name repeated on one line). Setting
    // the value already carried stores nothing; bits are compared, not
    // values, so that -0 after 0 and every NaN are kept.
    // Inline: the reader calls it for every value of every line.
    void set(int frame, double value)
    {
        noteAssigned(frame);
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

    bool isEmpty() const { return m_values.isEmpty(); }
    double value(qsizetype change) const { return m_values[change]; }

    // Index of the change in effect at `frame`, -1 before the first one.
    // O(log runs).
    qsizetype changeAt(int frame) const;
    // The same, for a caller that keeps its place in `run` (start at 0):
    // O(1) amortised while frames increase, a binary search otherwise.
    qsizetype changeAt(int frame, qsizetype &run) const;

    // Whether the line of `frame` set the signal itself, whether or not
    // to a new value (a carried value was not sent on that line). For a
    // caller that keeps its place in `run` (start at 0): O(1) amortised
    // while frames increase.
    bool assignedAt(int frame, qsizetype &run) const;
    // The last frame before `frame` that set the signal; -1 when none did.
    int lastAssignedBefore(int frame) const;

    void squeeze();

private:
    void noteAssigned(int frame)
    {
        if (frame == m_lastAssigned)
            return;
        if (!m_assigned.isEmpty() && frame == m_lastAssigned + 1)
            ++m_assigned.last().count;
        else
            m_assigned.append({frame, 1});
        m_lastAssigned = frame;
    }

    struct Run
    {
        int frame;  // of the run's first change
        int change; // index of the run's first change
    };

    qsizetype changeInRun(qsizetype run, int frame) const;

    QList<double> m_values;
    QList<Run> m_runs;
    int m_lastFrame = -1; // frame of the last change
    // The frames that set the signal, as runs of consecutive frames: a
    // signal on every line is one run.
    struct Assigned
    {
        int frame; // first of the run
        int count;
    };
    QList<Assigned> m_assigned;
    int m_lastAssigned = -1;
};
