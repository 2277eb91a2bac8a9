#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Where playback stands in the recording, in recording seconds, advanced by
// measured wall-clock time times the playback rate. The wall-clock time is
// counted in whole milliseconds since the rate last changed and scaled
// once, so the position does not drift as a sum of fractions would: a
// frame at 1 s comes with the reading of 1000 ms. A step outside 1 to 1999
// ms (no time passed, the clock going back, a blocked event loop or a
// sleeping machine) advances nothing instead of replaying the gap as a
// burst.
class PlaybackClock
{
public:
    static constexpr qint64 maxStepMs = 1999;

    // Counting starts now, at position, at rate.
    void start(double position, double rate);
    // The position after the elapsed-time reading elapsedMs (ms since
    // start()) at rate; a new rate counts from the current position on.
    double advance(qint64 elapsedMs, double rate);
    // The position becomes position; counting goes on from there.
    void moveTo(double position);
    // Back to the start of the recording, not counting.
    void reset();

    double position() const { return m_position; }
    // Milliseconds since start(); for the timer that drives advance().
    qint64 elapsedMs() const { return m_elapsed.elapsed(); }

private:
    QElapsedTimer m_elapsed;
    qint64 m_lastElapsedMs = 0; // the reading at the previous advance()
    double m_base = 0.0;        // the position when counting last restarted
    qint64 m_countedMs = 0;     // whole milliseconds counted since then
    double m_rate = 1.0;        // the rate they are counted at
    double m_position = 0.0;
};
