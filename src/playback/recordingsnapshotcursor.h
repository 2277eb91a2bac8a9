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

    // The snapshot at `frame` (empty outside the recording). Cheapest when
    // frames increase; any frame is found by binary searches.
    const QMap<QString, double> &valuesAt(int frame);
    // Only the values the line of `frame` sent itself, without those
    // carried from earlier lines: what a device said at that moment. Lines
    // that send the same signals as the line before reuse the map in place.
    const QMap<QString, double> &lineValuesAt(int frame);

private:
    Recording m_recording;
    QMap<QString, double> m_values;
    // Per signal: its place in its changes, and the change m_values holds
    // (-1 for none).
    QList<qsizetype> m_runs;
    QList<qsizetype> m_changes;
    QList<qsizetype> m_assignedRuns; // per signal, its place in its assignments
    QMap<QString, double> m_line;
};
