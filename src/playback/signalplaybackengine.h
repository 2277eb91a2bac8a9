#pragma once

#include "playback/recording.h"
#include "playback/recordingsnapshotcursor.h"

#include <QElapsedTimer>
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

    double maxTimestamp() const { return m_recording.maxTimestamp(); }
    double playTime() const { return m_playTime; }
    int currentIndex() const { return m_currentIndex; } // the next frame to emit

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
    void tick(qint64 elapsedMs);

private:
    void emitFrame(int frame);
    void emitSeekEvents(int referenceFrame);
    void emitLinesBefore(int frame);
    int sliderPosition() const;

    Recording m_recording;
    RecordingSnapshotCursor m_snapshots{m_recording};
    QTimer m_timer;
    QElapsedTimer m_elapsed;    // wall-clock time since the last start()
    double m_playClock = 0.0;   // scaled wall-clock seconds since start(), plus the start position
    qint64 m_lastElapsedMs = 0; // m_elapsed's reading at the previous tick
    // m_playClock as m_clockBase plus the milliseconds counted since the
    // rate last changed, times that rate: a sum of whole milliseconds does
    // not drift as a sum of fractions of seconds would, so a frame at 1 s
    // comes with the tick at 1000 ms.
    double m_clockBase = 0.0;
    qint64 m_clockMs = 0;
    double m_clockRate = 1.0;
    int m_sliderMaxSteps = 0;
    int m_currentIndex = 0;
    double m_playTime = 0.0;
    double m_playbackRate = 1.0;
    QStringList m_stateGroups;
    double m_historyWindowSec = 10.0;
};
