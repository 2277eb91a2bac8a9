/*
 * Looks up, signal by signal, which stored change is in effect at a frame, and edits a lasting map
 * just where that index differs from the previous call. The line map builds on this:
 * lineValuesAt() runs valuesAt() first, since it reads the change indexes left in m_changes.
 * Changes and assignments form different runs, so their search places are kept apart.
 */
#include "recordingsnapshotcursor.h"

#include "playback/recordingdata.h"

RecordingSnapshotCursor::RecordingSnapshotCursor(const Recording &recording)
    : m_recording(recording)
    , m_runs(qsizetype(recording.d->changes.size()), 0)
    , m_changes(qsizetype(recording.d->changes.size()), -1)
    , m_assignedRuns(qsizetype(recording.d->changes.size()), 0)
{}

const QMap<QString, double> &RecordingSnapshotCursor::valuesAt(int frame)
{
    const RecordingData &data = *m_recording.d;
    if (frame < 0 || frame >= m_recording.frameCount()) {
        // Map and indexes are reset together: a stale index would match on the next valid frame
        // and its value would stay missing.
        m_values.clear();
        m_changes.fill(-1);
        return m_values;
    }
    for (qsizetype signal = 0; signal < m_changes.size(); ++signal) {
        const SignalChanges &changes = data.changes[size_t(signal)];
        const qsizetype change = changes.changeAt(frame, m_runs[signal]);
        if (change == m_changes[signal])
            continue;
        m_changes[signal] = change;
        if (change < 0)
            m_values.remove(data.signalNames[signal]);
        else
            m_values.insert(data.signalNames[signal], changes.value(change));
    }
    return m_values;
}

const QMap<QString, double> &RecordingSnapshotCursor::lineValuesAt(int frame)
{
    if (valuesAt(frame).isEmpty()) {
        m_line.clear();
        return m_line;
    }
    const RecordingData &data = *m_recording.d;
    // Values are written over those of the last line while the line names
    // the same signals; the first difference starts the map over.
    auto kept = m_line.begin();
    // With {a, b, c} kept and a line naming a and c, a is overwritten, b and c are erased at the
    // mismatch, and c is inserted anew.
    bool same = true;
    for (qsizetype signal = 0; signal < m_assignedRuns.size(); ++signal) {
        const SignalChanges &changes = data.changes[size_t(signal)];
        // A signal the line set holds the value set there.
        if (m_changes[signal] < 0 || !changes.assignedAt(frame, m_assignedRuns[signal]))
            continue;
        const QString &name = data.signalNames[signal];
        const double value = changes.value(m_changes[signal]);
        if (same && kept != m_line.end() && kept.key() == name) {
            kept.value() = value;
            ++kept;
            continue;
        }
        if (same) {
            same = false;
            m_line.erase(kept, m_line.end());
        }
        m_line.insert(name, value);
    }
    // A line that names fewer signals leaves a tail: after {a, b, c}, a line with a and b drops c
    // here.
    if (same)
        m_line.erase(kept, m_line.end());
    return m_line;
}
