#pragma once

#include "playback/signalchanges.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The storage behind a Recording, shared by every copy of it. Written once
// by RecordingBuilder, read-only afterwards.
//
// Each signal's values are kept as its changes (SignalChanges): a frame
// that changes no value costs nothing, and a frame's snapshot is found by a
// binary search per signal. Events of all kinds live in one flat list
// ordered by frame; their texts live in `strings`, ids shared.
struct RecordingData
{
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
    QStringList signalNames;            // ascending
    std::vector<SignalChanges> changes; // parallel to signalNames
    QStringList strings;
    // By frame; within a frame the states, then the errors, then the
    // messages, each kind in line order.
    std::vector<Event> events;
    // What reading left out (see Recording).
    qint64 longLinesSkipped = 0;
    qint64 droppedForNewNames = 0;
};
