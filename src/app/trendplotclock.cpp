/*
 * Passes each clock operation on to the trend plots of the scene and remembers in m_recordingClock
 * which clock they are meant to show. No list of plots is kept: every call walks the scene again,
 * so plots added or removed in between need no registration. startReplayAt enters the recording's
 * clock, moveTo advances it and useWallClock leaves it.
 */
#include "trendplotclock.h"

#include "canvas/designscene.h"
#include "plots/trendhistory.h"
#include "widgets/plots/trendplotwidget.h"

#include <algorithm>

TrendPlotClock::TrendPlotClock(const DesignScene *scene, QObject *parent)
    : QObject(parent)
    , m_scene(scene)
{}

void TrendPlotClock::setRecordingClock(bool on)
{
    m_recordingClock = on;
    m_scene->forEachWidget<TrendPlotWidget>(
        [on](TrendPlotWidget *plot) { plot->setExternalClock(on); });
}

void TrendPlotClock::useWallClock()
{
    setRecordingClock(false);
}

void TrendPlotClock::startReplayAt(double tSec)
{
    // Whatever the plots gathered before (live samples on the wall clock, an
    // earlier replay) has no place on this clock.
    clearHistory();
    setRecordingClock(true);
    moveTo(tSec);
}

void TrendPlotClock::moveTo(double tSec)
{
    const qint64 ms = TrendHistory::truncToMs(tSec * 1000.0);
    m_scene->forEachWidget<TrendPlotWidget>([this, ms](TrendPlotWidget *plot) {
        // A plot added since the replay started joins the recording's clock.
        if (m_recordingClock && !plot->externalClock())
            plot->setExternalClock(true);
        plot->setExternalTimeMs(ms);
        plot->rewindTo(ms);
    });
}

void TrendPlotClock::holdRepaints()
{
    m_recordingClock = true;
    m_scene->forEachWidget<TrendPlotWidget>([](TrendPlotWidget *plot) {
        // Suspended before the clock changes, so that the switch is not painted by itself. Each
        // hold needs a releaseRepaints.
        plot->suspendRepaint();
        plot->setExternalClock(true);
    });
}

void TrendPlotClock::releaseRepaints()
{
    // Only painting resumes; the plots stay on the recording's clock.
    m_scene->forEachWidget<TrendPlotWidget>([](TrendPlotWidget *plot) { plot->resumeRepaint(); });
}

void TrendPlotClock::clearHistory()
{
    m_scene->forEachWidget<TrendPlotWidget>([](TrendPlotWidget *plot) { plot->clearData(); });
}

void TrendPlotClock::clearDataMarkers()
{
    m_scene->forEachWidget<TrendPlotWidget>(
        [](TrendPlotWidget *plot) { plot->clearDataMarkers(); });
}

double TrendPlotClock::historyWindowSeconds() const
{
    int largest = 0;
    m_scene->forEachWidget<TrendPlotWidget>(
        [&](TrendPlotWidget *plot) { largest = std::max(largest, plot->timeWindowMs()); });
    if (largest <= 0)
        largest = 10000;
    // Windows of 5000 and 60000 ms give min(60000, 30000) / 1000 = 30 s; without any plot the
    // result is 10 s.
    return std::min(largest, 30000) / 1000.0;
}
