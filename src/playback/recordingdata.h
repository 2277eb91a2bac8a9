#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The storage behind a Recording, shared by every copy of it. Written once
// by RecordingBuilder, read-only afterwards.
//
// A signal's values are kept as its changes only: the frames where its
// carried value becomes something new, with that value. A frame that
// changes no value therefore costs nothing here, and a frame's snapshot is
// found by a binary search per signal. Events of all kinds live in one flat
// list ordered by frame; their texts live in `strings`, ids shared.
struct RecordingData
{
    struct SignalChanges
    {
        QList<int> frames; // ascending, one entry per frame at most
        QList<double> values;
    };

    enum EventKind : quint8 { State, Error, Message };

    struct Event
    {
        int frame;
        EventKind kind;
        int key;   // index into strings: group id, error id or message text
        int state; // index into strings for a state event, -1 otherwise
    };

    QList<double> times;
    bool timesNeverDecrease = true;
    double maxTimestamp = 0.0;
    QStringList signalNames;      // ascending
    QList<SignalChanges> changes; // parallel to signalNames
    QStringList strings;
    // By frame; within a frame the states, then the errors, then the
    // messages, each kind in line order.
    QList<Event> events;
};
