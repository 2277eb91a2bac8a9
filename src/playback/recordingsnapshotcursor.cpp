#include "recordingsnapshotcursor.h"

#include "playback/recordingdata.h"

#include <algorithm>

namespace {

// Further than this, a walk over every frame in between costs more than a
// binary search per signal.
constexpr int MaxWalk = 64;

} // namespace

RecordingSnapshotCursor::RecordingSnapshotCursor(const Recording &recording)
    : m_recording(recording)
{}

const QMap<QString, double> &RecordingSnapshotCursor::valuesAt(int frame)
{
    if (frame < 0 || frame >= m_recording.frameCount()) {
        m_values.clear();
        m_frame = -1;
        return m_values;
    }
    if (m_frame < 0 || frame < m_frame || frame - m_frame > MaxWalk) {
        jumpTo(frame);
        return m_values;
    }
    const RecordingData &data = *m_recording.d;
    for (qsizetype signal = 0; signal < data.changes.size(); ++signal) {
        const RecordingData::SignalChanges &changes = data.changes[signal];
        qsizetype &next = m_next[signal];
        if (next >= changes.frames.size() || changes.frames[next] > frame)
            continue;
        while (next < changes.frames.size() && changes.frames[next] <= frame)
            ++next;
        m_values.insert(data.signalNames[signal], changes.values[next - 1]);
    }
    m_frame = frame;
    return m_values;
}

void RecordingSnapshotCursor::jumpTo(int frame)
{
    const RecordingData &data = *m_recording.d;
    m_values.clear();
    m_next.resize(data.changes.size());
    for (qsizetype signal = 0; signal < data.changes.size(); ++signal) {
        const RecordingData::SignalChanges &changes = data.changes[signal];
        const auto it = std::upper_bound(changes.frames.cbegin(), changes.frames.cend(), frame);
        m_next[signal] = it - changes.frames.cbegin();
        if (m_next[signal] > 0)
            m_values.insert(data.signalNames[signal], changes.values[m_next[signal] - 1]);
    }
    m_frame = frame;
}
