/*
 * Brings one map from the last requested frame to the next by comparing, signal by signal, the
 * index of the change in force with the one the map holds.
 */
#include "recordingsnapshotcursor.h"

#include "playback/recordingdata.h"

RecordingSnapshotCursor::RecordingSnapshotCursor(const Recording &recording)
    : m_recording(recording)
    , m_runs(qsizetype(recording.d->changes.size()), 0)
    , m_changes(qsizetype(recording.d->changes.size()), -1)
{}

const QMap<QString, double> &RecordingSnapshotCursor::valuesAt(int frame)
{
    const RecordingData &data = *m_recording.d;
    if (frame < 0 || frame >= m_recording.frameCount()) {
        m_values.clear();
        // -1 matches the emptied map, so the next valid frame inserts each signal that has a value
        // there.
        m_changes.fill(-1);
        return m_values;
    }
    for (qsizetype signal = 0; signal < m_changes.size(); ++signal) {
        const SignalChanges &changes = data.changes[size_t(signal)];
        const qsizetype change = changes.changeAt(frame, m_runs[signal]);
        // Leaving m_values untouched keeps it shared with earlier receivers.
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
