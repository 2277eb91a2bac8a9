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
    // Distinct signal names, and distinct group, state and error ids, that a
    // recording keeps. A device on the wrong baud rate invents a new name
    // with nearly every token; past the bound the values and events of new
    // names are dropped and counted, so that memory follows the file's size
    // instead of many times it.
    static constexpr int maxNames = 65536;

    RecordingBuilder();
    ~RecordingBuilder() override;

    // Starts the next frame. Its time raises maxTimestamp only when
    // `countsTowardsMaximum` (message lines without a time field do not).
    void addFrame(double timeSec, bool countsTowardsMaximum = true) override;

    // Sets a signal's carried value from the current frame on. A signal's
    // index stays valid for the builder's life; setValue(int) spares the
    // name lookup. -1 for a new name past maxNames.
    int signalSlot(const QString &name);
    void setValue(int slot, double value);
    void setValue(const QString &name, double value) override;

    void addState(const QString &groupId, const QString &stateId) override;
    void addError(const QString &errorId) override;
    void addMessage(const QString &text) override;

    int frameCount() const;
    // How many values, states, errors and messages the lines have given so
    // far, those dropped for new names included.
    qint64 payloadCount() const { return m_payloads; }
    // Kept with the recording for the reader's callers to report.
    void setLongLinesSkipped(qint64 lines);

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
    int m_position = 0; // of the next value on the current line
    qint64 m_payloads = 0;
    QHash<QString, int> m_ids; // group, state and error ids -> index into strings
    // The current frame's events, kept apart by kind until the frame ends.
    QList<QPair<int, int>> m_pendingStates;
    QList<int> m_pendingErrors;
    QList<int> m_pendingMessages;
};
