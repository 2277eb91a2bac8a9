#pragma once

#include <QObject>

class DesignScene;

// The one place that decides which clock the dashboard's trend plots show
// and moves the recording's clock for them. Live, each plot runs on the
// wall clock and stamps values as they arrive. A replay, a seek or a held
// position slider puts them on the recording's clock, which then moves
// only through this object, so a value delivered on one clock is never
// drawn on the other. Every trend plot on the canvas is driven, nested
// ones included.
class TrendPlotClock : public QObject
{
    Q_OBJECT

public:
    explicit TrendPlotClock(const DesignScene *scene, QObject *parent = nullptr);

    // Back on the wall clock (idle, design and record modes).
    void useWallClock();
    // A replay starts at tSec: every plot starts from an empty history on
    // the recording's clock there; the recording's samples up to tSec are
    // then re-sent by a seek.
    void startReplayAt(double tSec);
    // The recording's clock stands at tSec: samples after it are dropped
    // and the window ends there. Each replay tick and each seek move it.
    void moveTo(double tSec);
    bool onRecordingClock() const { return m_recordingClock; }

    // While the position slider is held, the history a seek re-sends is
    // drawn once, on release, instead of once per value.
    void holdRepaints();
    void releaseRepaints();

    void clearHistory();
    // Markers pinned to the data of a run that is gone (a new recording or
    // another playback file).
    void clearDataMarkers();

    // Seconds of history a seek must re-send for the plots to show a full
    // window: the largest time window among them, 10 s when there is none,
    // at most 30 s.
    double historyWindowSeconds() const;

private:
    void setRecordingClock(bool on);

    const DesignScene *m_scene;
    bool m_recordingClock = false;
};
