#pragma once

#include "signals/signaldefinitions.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator64>
#include <QStringList>

// A made-up device for a definitions file: every declared signal as a raw
// waveform of its own shape and period within a plausible physical range,
// state groups cycling through their declared states every few seconds, now
// and then a declared error and a line of free text about a declared signal
// or error. The same seed gives the same lines.
class SimulatedDevice
{
public:
    SimulatedDevice(const SignalDefinitions &defs, quint64 seed);

    // Appends the line the device sends at `time` (seconds since it started),
    // with its line feed; led by the time with that many decimals unless
    // timestampDecimals is negative.
    void appendLine(QByteArray &out, double time, int timestampDecimals);

private:
    struct Channel
    {
        QByteArray name;
        int shape;
        double period;
        double phase;
        double rawLow;
        double rawHigh;
        bool integral;
        double walk = 0.5; // position of the random-walk shape, 0..1
    };
    struct Group
    {
        QByteArray id;
        QList<QByteArray> states;
        double period;
        int current = -1;
    };

    double level(Channel &channel, double time);

    QRandomGenerator64 m_random;
    QList<Channel> m_channels;
    QList<Group> m_groups;
    QList<QByteArray> m_errors;
    QList<QByteArray> m_messages; // free text that fits the definitions
    double m_nextError;
    double m_nextText;
};
