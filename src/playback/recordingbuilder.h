#pragma once

#include "playback/recording.h"
#include "playback/recordinglinesink.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

struct RecordingData;

// Builds a Recording frame by frame, in file order: addFrame() starts a
// frame, the other calls add to the frame last started. The reader feeds it
// every line it does not skip; tests use it to make recordings without
// files.
class RecordingBuilder : public RecordingLineSink
{
public:
    RecordingBuilder();
    ~RecordingBuilder() override;

    // Starts the next frame. Its time raises maxTimestamp only when
    // `countsTowardsMaximum` (message lines without a time field do not).
    void addFrame(double timeSec, bool countsTowardsMaximum = true) override;

    // Sets a signal's carried value from the current frame on. A signal's
    // index stays valid for the builder's life; setValue(int) spares the
    // name lookup.
    int signalSlot(const QString &name);
    void setValue(int slot, double value);
    void setValue(const QString &name, double value) override;

    void addState(const QString &groupId, const QString &stateId) override;
    void addError(const QString &errorId) override;
    void addMessage(const QString &text) override;

    int frameCount() const;

    // The recording built so far; the builder starts empty again.
    Recording finish();

private:
    int intern(const QString &text);
    void flushEvents();

    std::unique_ptr<RecordingData> m_data;
    QHash<QString, int> m_slots; // signal name -> index into m_data's lists (first-seen order)
    // The signals of the last lines by their position on the line: lines
    // name the same signals in the same order, so a comparison with the
    // name at the same position usually spares the hash lookup.
    QList<QPair<QString, int>> m_slotsByPosition;
    int m_position = 0;        // of the next value on the current line
    QHash<QString, int> m_ids; // group, state and error ids -> index into strings
    // The current frame's events, kept apart by kind until the frame ends.
    QList<QPair<int, int>> m_pendingStates;
    QList<int> m_pendingErrors;
    QList<int> m_pendingMessages;
};
