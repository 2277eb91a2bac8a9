#pragma once

#include "playback/playbackframe.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

struct RecordingData;

// A loaded recording: one frame per line that the reader did not skip, in
// file order. Values are kept per signal as change lists (frame, value)
// rather than as a map per frame, so a million-line recording costs a small
// multiple of its file size; snapshots and frames are built on request.
// Copies share the data and are cheap.
class Recording
{
public:
    // One state, error or message of a frame, for walks over many frames.
    struct Event
    {
        enum Kind { State, Error, Message };
        int frame = 0;
        Kind kind = State;
        QString key;     // group id, error id or message text
        QString stateId; // for a state, empty otherwise
    };

    Recording(); // empty

    int frameCount() const;
    bool isEmpty() const { return frameCount() == 0; }
    double timeSec(int frame) const;
    // The largest frame time, at least 0; message lines without a time
    // field do not count.
    double maxTimestamp() const;
    // True when no frame's time is before its predecessor's, so that time
    // searches can bisect.
    bool timesNeverDecrease() const;

    // Every signal that occurs, ascending, case-sensitive.
    const QStringList &signalNames() const;
    int signalIndex(const QString &name) const; // -1 when it never occurs
    // The carried value of a signal at a frame; false before its first
    // occurrence (and for indices out of range). O(log n).
    bool valueAt(int signal, int frame, double *value) const;
    QMap<QString, double> values(int frame) const; // full snapshot
    // The last frame before `frame` whose line set the signal itself (not
    // only carried it); -1 when none did.
    int lastLineBefore(int signal, int frame) const;

    QList<QPair<QString, QString>> states(int frame) const;
    QStringList errors(int frame) const;
    QStringList messages(int frame) const;
    PlaybackFrame frame(int frame) const;

    // Lines the reader skipped as too long to be recording lines.
    qint64 longLinesSkipped() const;
    // Values and events left out because they named a signal, or a state
    // group, state or error id, first met after RecordingBuilder::maxNames
    // others of its kind.
    qint64 droppedForNewNames() const;

    // The first frame, in file order, whose time is not before t;
    // frameCount() if none. Bisects when times never decrease, else scans.
    int firstFrameAtOrAfter(double t) const;

    // All events of all frames, ordered by frame; within a frame the
    // states, then the errors, then the messages, each in line order.
    int eventCount() const;
    Event event(int index) const;
    // Index of the first event of `frame` or a later frame (eventCount() if
    // none), so that the events of frames before `frame` are 0 .. index-1.
    int firstEventOfFrame(int frame) const;

private:
    friend class RecordingBuilder;
    friend class RecordingValueCursor;
    friend class RecordingSnapshotCursor;

    explicit Recording(std::shared_ptr<const RecordingData> data);
    // The events of one frame, as an index range.
    QPair<int, int> eventRange(int frame) const;
    // The keys of one frame's events of one RecordingData::EventKind.
    QStringList eventTexts(int frame, int kind) const;

    std::shared_ptr<const RecordingData> d; // never null
};

// Walks one signal's carried value forward through the frames in O(1)
// amortised per step. Shares the recording's data, so it stays valid when
// the recording it came from is replaced.
class RecordingValueCursor
{
public:
    RecordingValueCursor(const Recording &recording, int signal);

    // The carried value at frame f (f must not decrease between calls);
    // false before the first occurrence.
    bool valueAt(int frame, double *value);

private:
    std::shared_ptr<const RecordingData> m_data;
    int m_signal;        // -1 for a signal the recording does not hold
    qsizetype m_run = 0; // the cursor's place in the signal's changes
};
