#pragma once

#include "playback/recording.h"

#include <QList>
#include <QMap>
#include <QString>

// Hands out the full value snapshot of frame after frame, updating one map
// in place: a step to the next frame costs only the values that frame
// changes, and a frame that changes nothing hands out the same shared map
// again. A receiver that keeps a snapshot keeps its own copy (the map
// detaches on the next change). Playback emits a snapshot per frame, so
// this is what keeps replaying and seeking cheap.
class RecordingSnapshotCursor
{
public:
    explicit RecordingSnapshotCursor(const Recording &recording = Recording());

    // The snapshot at `frame` (empty outside the recording). Walks forward
    // from the previous call's frame; a frame before it, or far after it,
    // is found afresh by binary searches.
    const QMap<QString, double> &valuesAt(int frame);

private:
    void jumpTo(int frame);

    Recording m_recording;
    QMap<QString, double> m_values;
    int m_frame = -1;        // frame m_values belongs to, -1 before the first call
    QList<qsizetype> m_next; // per signal: its first change after m_frame
};
