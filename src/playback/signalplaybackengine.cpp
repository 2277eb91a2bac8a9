#include "signalplaybackengine.h"

#include "playback/recordingreader.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlayback, "polaxis.playback", QtInfoMsg)

SignalPlaybackEngine::SignalPlaybackEngine(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(50);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(m_clock.elapsedMs()); });
}

bool SignalPlaybackEngine::load(const QString &path)
{
    setRecording(RecordingReader::readFile(path).value_or(Recording()));
    return !m_recording.isEmpty();
}

void SignalPlaybackEngine::setRecording(const Recording &recording)
{
    m_recording = recording;
    m_snapshots = RecordingSnapshotCursor(m_recording);
    m_lastEmitted = -1;
    // A shorter recording than the last one must not leave the next frame
    // beyond its end; an index at the end finishes at the next tick.
    m_currentIndex = std::min(m_currentIndex, m_recording.frameCount());
}

void SignalPlaybackEngine::reset()
{
    m_currentIndex = 0;
    m_clock.reset();
    emit sliderPositionChanged(0);
}

void SignalPlaybackEngine::seek(double timeSec)
{
    // Neither a nan nor an infinite position is one playback can leave.
    if (!std::isfinite(timeSec))
        return;
    m_currentIndex = 0;
    if (m_recording.isEmpty())
        return;
    m_currentIndex = m_recording.firstFrameAtOrAfter(timeSec);

    if (!m_timer.isActive()) {
        const int first =
            m_recording.firstFrameAtOrAfter(std::max(timeSec - m_historyWindowSec, 0.0));
        emit dataReset();
        m_resendingHistory = true;
        emitLinesBefore(first);
        for (int frame = first; frame < m_currentIndex; ++frame) {
            const double time = m_recording.timeSec(frame);
            m_lastEmitted = frame;
            emit signalValuesUpdatedAt(time, m_snapshots.valuesAt(frame));
            emit lineValuesAt(time, m_snapshots.lineValuesAt(frame));
        }
        m_resendingHistory = false;
    }
    // Playing on, the clock continues from the new position too; otherwise
    // the next tick would put playback back at the old time with the frames
    // in between skipped.
    m_clock.moveTo(timeSec);

    const int reference = std::max(m_currentIndex - 1, 0);
    m_lastEmitted = reference;
    emit signalValuesUpdated(m_snapshots.valuesAt(reference));
    emitSeekEvents(reference);
}

void SignalPlaybackEngine::emitLinesBefore(int frame)
{
    // The value each signal holds where the history starts, at the time its
    // line sent it: a plot keeps that sample to draw from its left edge.
    const Recording recording = m_recording; // receivers may load another one
    QMap<int, QMap<QString, double>> byFrame;
    const QStringList &names = recording.signalNames();
    for (int signal = 0; signal < names.size(); ++signal) {
        const int line = recording.lastLineBefore(signal, frame);
        double value;
        if (line >= 0 && recording.valueAt(signal, line, &value))
            byFrame[line].insert(names[signal], value);
    }
    for (auto it = byFrame.cbegin(); it != byFrame.cend(); ++it)
        emit lineValuesAt(recording.timeSec(it.key()), it.value());
}

void SignalPlaybackEngine::emitSeekEvents(int referenceFrame)
{
    const Recording recording = m_recording; // receivers may load another one
    const double referenceTime = recording.timeSec(referenceFrame);
    const int end = recording.firstEventOfFrame(referenceFrame + 1);

    QMap<QString, QString> latestStates;
    for (int i = 0; i < end; ++i) {
        const Recording::Event event = recording.event(i);
        if (event.kind == Recording::Event::State)
            latestStates.insert(event.key, event.stateId);
    }
    for (const QString &group : std::as_const(m_stateGroups)) {
        if (!latestStates.contains(group))
            emit stateEvent(referenceTime, group, QString());
    }
    for (auto it = latestStates.cbegin(); it != latestStates.cend(); ++it)
        emit stateEvent(referenceTime, it.key(), it.value());

    // Errors and messages are lists: those of a frame not yet played (the
    // first one, when seeking to or before it) would be shown twice once
    // playback reaches it, so only played frames count.
    const int played = m_currentIndex > 0 ? end : 0;
    emit errorReset();
    for (int i = 0; i < played; ++i) {
        const Recording::Event event = recording.event(i);
        if (event.kind == Recording::Event::Error)
            emit errorEvent(recording.timeSec(event.frame), event.key);
    }
    emit messageReset();
    for (int i = 0; i < played; ++i) {
        const Recording::Event event = recording.event(i);
        if (event.kind == Recording::Event::Message)
            emit messageEvent(recording.timeSec(event.frame), event.key);
    }
}

void SignalPlaybackEngine::start()
{
    const int frames = m_recording.frameCount();
    qCDebug(lcPlayback) << "[Playback] frames:" << frames << "maxTimestamp:" << maxTimestamp()
                        << "playbackRate:" << m_playbackRate << "first dt:"
                        << (frames >= 2 ? m_recording.timeSec(1) - m_recording.timeSec(0) : -1.0);
    // The pending frame's values, so that plots show them at once; the
    // frame is emitted in full when the clock reaches it.
    if (m_currentIndex < frames && m_recording.timeSec(m_currentIndex) >= playTime()) {
        const double time = m_recording.timeSec(m_currentIndex);
        m_lastEmitted = m_currentIndex;
        emit signalValuesUpdatedAt(time, m_snapshots.valuesAt(m_currentIndex));
        emit lineValuesAt(time, m_snapshots.lineValuesAt(m_currentIndex));
    }
    m_clock.start(playTime(), m_playbackRate);
    emit playbackTimeAdvanced(playTime());
    m_timer.start();
}

void SignalPlaybackEngine::stop()
{
    m_timer.stop();
}

void SignalPlaybackEngine::tick(qint64 elapsedMs)
{
    if (m_currentIndex < m_recording.frameCount()) {
        const double now = m_clock.advance(elapsedMs, m_playbackRate);
        QElapsedTimer work;
        work.start();
        int emitted = 0;
        while (m_currentIndex < m_recording.frameCount()
               && now >= m_recording.timeSec(m_currentIndex)) {
            emitFrame(m_currentIndex);
            ++m_currentIndex;
            // The clock is read every few frames: a frame costs microseconds.
            if (++emitted % 64 == 0 && work.elapsed() >= tickBudgetMs) {
                if (m_currentIndex < m_recording.frameCount()
                    && now >= m_recording.timeSec(m_currentIndex)) {
                    qCDebug(lcPlayback)
                        << "[Playback] behind at" << now << "after" << emitted << "frames";
                    m_clock.moveTo(m_recording.timeSec(m_currentIndex - 1));
                }
                break;
            }
        }
        emit playbackTimeAdvanced(playTime());
        emit sliderPositionChanged(sliderPosition());
        if (m_currentIndex < m_recording.frameCount())
            return;
    }
    m_timer.stop();
    emit playbackFinished();
}

void SignalPlaybackEngine::emitFrame(int frame)
{
    const Recording recording = m_recording; // receivers may load another one
    const double time = recording.timeSec(frame);
    // A copy that shares the cursor's map: receivers that call back into
    // the engine cannot change it under the other receivers.
    const QMap<QString, double> values = m_snapshots.valuesAt(frame);
    m_lastEmitted = frame;
    emit signalValuesUpdated(values);
    emit signalValuesUpdatedAt(time, values);
    emit lineValuesAt(time, m_snapshots.lineValuesAt(frame));
    for (int i = recording.firstEventOfFrame(frame); i < recording.eventCount(); ++i) {
        const Recording::Event event = recording.event(i);
        if (event.frame != frame)
            break;
        switch (event.kind) {
        case Recording::Event::State:
            emit stateEvent(time, event.key, event.stateId);
            break;
        case Recording::Event::Error:
            emit errorEvent(time, event.key);
            break;
        case Recording::Event::Message:
            emit messageEvent(time, event.key);
            break;
        }
    }
}

int SignalPlaybackEngine::sliderPosition() const
{
    const double position = m_sliderMaxSteps * playTime() / std::max(maxTimestamp(), 1e-09);
    return int(std::clamp(position, 0.0, double(m_sliderMaxSteps)));
}

void SignalPlaybackEngine::setPlaybackRate(double rate)
{
    if (std::isfinite(rate) && rate > 0.0)
        m_playbackRate = rate;
}

void SignalPlaybackEngine::setHistoryWindow(double seconds)
{
    if (std::isfinite(seconds) && seconds >= 0.0)
        m_historyWindowSec = seconds;
}

void SignalPlaybackEngine::setStateGroups(const QStringList &groups)
{
    m_stateGroups = groups;
}

void SignalPlaybackEngine::attachSlider(int steps)
{
    m_sliderMaxSteps = std::max(steps, 0);
}
