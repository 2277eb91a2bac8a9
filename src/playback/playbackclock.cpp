/*
 * Scales the whole milliseconds counted since the last restart by the rate and adds them to a base
 * position.
 */
#include "playbackclock.h"

void PlaybackClock::start(double position, double rate)
{
    m_elapsed.start();
    m_lastElapsedMs = 0;
    m_rate = rate;
    moveTo(position);
}

double PlaybackClock::advance(qint64 elapsedMs, double rate)
{
    const qint64 dt = elapsedMs - m_lastElapsedMs;
    // Stored even when the step is rejected below, so a gap is dropped for good instead of joining
    // the next step.
    m_lastElapsedMs = elapsedMs;
    // The step that brings a new rate is counted wholly at that rate: at position 2.0, a step of
    // 500 ms with rate 2 gives 3.0.
    if (rate != m_rate) {
        m_base = m_position;
        m_countedMs = 0;
        m_rate = rate;
    }
    if (dt >= 1 && dt <= maxStepMs)
        m_countedMs += dt;
    m_position = m_base + m_countedMs / 1000.0 * m_rate;
    return m_position;
}

void PlaybackClock::moveTo(double position)
{
    m_position = position;
    m_base = position;
    m_countedMs = 0;
}

void PlaybackClock::reset()
{
    moveTo(0.0);
    m_elapsed.invalidate();
}
