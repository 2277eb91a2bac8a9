#pragma once

#include "playback/playbackclock.h"
#include "playback/recording.h"
#include "playback/recordingsnapshotcursor.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Replays a recording in time. Every 50 ms while playing, the clock moves on
// by the real time that passed, scaled by the rate, and each frame it has
// reached goes out in file order: values first (the whole snapshot), then
// states, errors and messages. seek() positions playback
// and re-emits what the dashboard shows at that point: the value history
// of the last historyWindow seconds (only while stopped), the latest values,
// the state of every group, and all errors and messages so far.
//
// All times the signals carry are recording seconds. The engine holds no
// widget: it reports where the window's position slider belongs through
// sliderPositionChanged().
class SignalPlaybackEngine : public QObject
{
    Q_OBJECT

public:
    explicit SignalPlaybackEngine(QObject *parent = nullptr);

    // Replaces the recording with the file's; true when it holds at least
    // one frame. A file that cannot be read leaves the engine empty. The
    // position is kept (resuming after a pause reloads the same file);
    // callers that want to rewind call reset().
    bool load(const QString &path);
    // As load(), for a recording read elsewhere (with progress and cancel).
    void setRecording(const Recording &recording);
    const Recording &recording() const { return m_recording; }

    // Rewinds to the start; emits only sliderPositionChanged(0).
    void reset();
    // Positions playback at `timeSec` and re-emits the state there. Meant
    // for a stopped engine; while playing, the value history is not sent.
    void seek(double timeSec);
    void start();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    // True while a seek re-sends the history before its position; the
    // position's own snapshot follows it through signalValuesUpdated.
    bool isResendingHistory() const { return m_resendingHistory; }

    double maxTimestamp() const { return m_recording.maxTimestamp(); }
    double playTime() const { return m_clock.position(); }
    int currentIndex() const { return m_currentIndex; } // the next frame to emit
    // The frame whose values were emitted last (-1 before any): a receiver
    // that shows only the latest values of a tick asks it once, after the
    // tick, instead of taking each frame.
    int lastEmittedFrame() const { return m_lastEmitted; }

    // Recording seconds per wall-clock second, from the next tick on. Rates
    // that are not finite and positive are ignored.
    void setPlaybackRate(double rate);
    double playbackRate() const { return m_playbackRate; }
    // Seconds of value history a stopped seek re-emits (finite, not
    // negative; other values are ignored).
    void setHistoryWindow(double seconds);
    double historyWindow() const { return m_historyWindowSec; }
    // The state groups of the definitions in force: a seek reports every
    // one of them, with an empty state id for a group not yet seen.
    void setStateGroups(const QStringList &groups);
    // The slider value that stands for maxTimestamp.
    void attachSlider(int steps);

signals:
    void signalValuesUpdated(const QMap<QString, double> &values);
    void signalValuesUpdatedAt(double timeSec, const QMap<QString, double> &values);
    // Only the values a frame's own line sent, right after its snapshot: a
    // plot drawing samples over time takes these, so that a line that sent
    // no value adds no sample. A stopped seek first sends, for every signal,
    // its last line before the history it re-sends.
    void lineValuesAt(double timeSec, const QMap<QString, double> &values);
    void playbackFinished();
    void stateEvent(double timestamp, const QString &groupId, const QString &stateId);
    void errorEvent(double timestamp, const QString &errorId);
    void errorReset();
    void messageEvent(double timestamp, const QString &text);
    void messageReset();
    void dataReset();
    void playbackTimeAdvanced(double tSec);
    // Where the position slider belongs: after every tick, and 0 on reset.
    void sliderPositionChanged(int value);

protected:
    // One step of timed playback with the elapsed-timer reading (ms since
    // start()). The timer runs it; tests call it with a clock of their own.
    // A tick works at most tickBudgetMs of real time, so that the window
    // keeps answering at any speed; frames still due then wait for the next
    // tick, and the clock is held back to the last frame emitted, so that
    // playback runs as fast as the machine can show it rather than drifting
    // ahead of what is shown.
    void tick(qint64 elapsedMs);
    static constexpr int tickBudgetMs = 25;

private:
    void emitFrame(int frame);
    void emitSeekEvents(int referenceFrame);
    void emitLinesBefore(int frame);
    int sliderPosition() const;

    Recording m_recording;
    RecordingSnapshotCursor m_snapshots{m_recording};
    QTimer m_timer;
    PlaybackClock m_clock;
    int m_sliderMaxSteps = 0;
    int m_currentIndex = 0;
    int m_lastEmitted = -1;
    bool m_resendingHistory = false;
    double m_playbackRate = 1.0;
    QStringList m_stateGroups;
    double m_historyWindowSec = 10.0;
};
