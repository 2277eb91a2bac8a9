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
// ordered by frame; ids live in `strings`, shared, and message texts one
// after the other in `messageBytes`: a file of short messages then costs
// about its own size rather than a string object per line.
struct RecordingData
{
    enum EventKind : quint8 { State, Error, Message };

    struct Event
    {
        int frame;
        EventKind kind;
        int key;   // index into strings (group id, error id) or messageEnds
        int state; // index into strings for a state event, -1 otherwise
    };

    QList<double> times;
    bool timesNeverDecrease = true;
    double maxTimestamp = 0.0;
    QStringList signalNames;            // ascending
    std::vector<SignalChanges> changes; // parallel to signalNames
    QStringList strings;
    QByteArray messageBytes;   // UTF-8
    QList<qint64> messageEnds; // of each message in messageBytes

    // The group id, error id or message text of an event.
    QString keyText(const Event &event) const
    {
        if (event.kind != Message)
            return strings[event.key];
        const qint64 begin = event.key > 0 ? messageEnds[event.key - 1] : 0;
        return QString::fromUtf8(messageBytes.sliced(begin, messageEnds[event.key] - begin));
    }
    // By frame; within a frame the states, then the errors, then the
    // messages, each kind in line order.
    std::vector<Event> events;
    // What reading left out (see Recording).
    qint64 longLinesSkipped = 0;
    qint64 droppedForNewNames = 0;
};
