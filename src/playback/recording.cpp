/*
 * Answers queries by frame, signal or event index on recording data that is shared and never
 * changed here. Values come from a change list per signal, events from one list ordered by frame,
 * and a full frame is put together from these narrower queries. The cursor holds the same data
 * through its own shared pointer and remembers its place in one signal's changes.
 */
#include "recording.h"

#include "playback/recordingdata.h"

#include <algorithm>

namespace {

// One shared instance stands behind default-constructed recordings, so d points to real data from
// the start and the queries need no null check.
const std::shared_ptr<const RecordingData> &emptyData()
{
    static const std::shared_ptr<const RecordingData> empty = std::make_shared<RecordingData>();
    return empty;
}

} // namespace

Recording::Recording()
    : d(emptyData())
{}

Recording::Recording(std::shared_ptr<const RecordingData> data)
    : d(std::move(data))
{}

int Recording::frameCount() const
{
    return int(d->times.size());
}

double Recording::timeSec(int frame) const
{
    return frame >= 0 && frame < frameCount() ? d->times[frame] : 0.0;
}

double Recording::maxTimestamp() const
{
    return d->maxTimestamp;
}

qint64 Recording::longLinesSkipped() const
{
    return d->longLinesSkipped;
}

qint64 Recording::droppedForNewNames() const
{
    return d->droppedForNewNames;
}

bool Recording::timesNeverDecrease() const
{
    return d->timesNeverDecrease;
}

const QStringList &Recording::signalNames() const
{
    return d->signalNames;
}

int Recording::signalIndex(const QString &name) const
{
    // The search stops at the first name not less than the wanted one, which may be a different
    // name, hence the comparison below. With the names a and c, looking for b stops at c and gives
    // -1.
    const auto it = std::lower_bound(d->signalNames.cbegin(), d->signalNames.cend(), name);
    return it != d->signalNames.cend() && *it == name ? int(it - d->signalNames.cbegin()) : -1;
}

bool Recording::valueAt(int signal, int frame, double *value) const
{
    if (signal < 0 || signal >= int(d->changes.size()) || frame < 0 || frame >= frameCount())
        return false;
    const SignalChanges &changes = d->changes[signal];
    const qsizetype change = changes.changeAt(frame);
    // A negative index means that the signal has no value yet at this frame; *value is then left
    // as the caller had it.
    if (change < 0)
        return false;
    *value = changes.value(change);
    return true;
}

QMap<QString, double> Recording::values(int frame) const
{
    QMap<QString, double> snapshot;
    for (int signal = 0; signal < d->signalNames.size(); ++signal) {
        double value;
        // A signal not yet seen at this frame is left out of the map, so a missing key differs
        // from a value of 0.
        if (valueAt(signal, frame, &value))
            snapshot.insert(d->signalNames[signal], value);
    }
    return snapshot;
}

int Recording::lastLineBefore(int signal, int frame) const
{
    if (signal < 0 || signal >= int(d->changes.size()))
        return -1;
    // A frame past the end is cut to the frame count, so that it asks for the last line of the
    // whole recording that set the signal.
    return d->changes[signal].lastAssignedBefore(std::min(frame, frameCount()));
}

// Bisects to the first event of the frame, then walks to the end of its run. With events at frames
// 0, 2, 2 and 5, frame 2 gives {1, 3}. Frame 3 gives the empty range {3, 3}, whose start is still
// the index of the next later event; firstEventOfFrame() relies on that.
QPair<int, int> Recording::eventRange(int frame) const
{
    const auto byFrame = [](const RecordingData::Event &event, int f) { return event.frame < f; };
    const auto begin = std::lower_bound(d->events.cbegin(), d->events.cend(), frame, byFrame);
    auto end = begin;
    while (end != d->events.cend() && end->frame == frame)
        ++end;
    return {int(begin - d->events.cbegin()), int(end - d->events.cbegin())};
}

QList<QPair<QString, QString>> Recording::states(int frame) const
{
    QList<QPair<QString, QString>> result;
    const auto [begin, end] = eventRange(frame);
    for (int i = begin; i < end; ++i) {
        const RecordingData::Event &event = d->events[i];
        if (event.kind == RecordingData::State)
            result.append({d->keyText(event), d->strings[event.state]});
    }
    return result;
}

QStringList Recording::errors(int frame) const
{
    return eventTexts(frame, RecordingData::Error);
}

QStringList Recording::messages(int frame) const
{
    return eventTexts(frame, RecordingData::Message);
}

QStringList Recording::eventTexts(int frame, int kind) const
{
    QStringList result;
    const auto [begin, end] = eventRange(frame);
    for (int i = begin; i < end; ++i) {
        if (d->events[i].kind == kind)
            result.append(d->keyText(d->events[i]));
    }
    return result;
}

PlaybackFrame Recording::frame(int frame) const
{
    // For a frame out of range each part falls back on its own: the time is 0 and the values and
    // events are empty.
    PlaybackFrame result;
    result.timeSec = timeSec(frame);
    result.values = values(frame);
    result.states = states(frame);
    result.errors = errors(frame);
    result.messages = messages(frame);
    return result;
}

int Recording::firstFrameAtOrAfter(double t) const
{
    const QList<double> &times = d->times;
    // Bisecting needs ordered times. Where a time steps back, as in 0, 5, 3, 8, only the scan is
    // sure to find the first match in file order: for t = 4 that is frame 1.
    if (d->timesNeverDecrease)
        return int(std::lower_bound(times.cbegin(), times.cend(), t) - times.cbegin());
    const auto it =
        std::find_if(times.cbegin(), times.cend(), [t](double time) { return time >= t; });
    return int(it - times.cbegin());
}

int Recording::eventCount() const
{
    return int(d->events.size());
}

Recording::Event Recording::event(int index) const
{
    Event result;
    if (index < 0 || index >= eventCount())
        return result;
    const RecordingData::Event &event = d->events[index];
    result.frame = event.frame;
    // The cast holds only while Event::Kind and RecordingData::EventKind list their kinds in the
    // same order.
    result.kind = Event::Kind(event.kind);
    result.key = d->keyText(event);
    // Errors and messages carry -1 here, which must not be used as an index into strings.
    if (event.state >= 0)
        result.stateId = d->strings[event.state];
    return result;
}

int Recording::firstEventOfFrame(int frame) const
{
    return eventRange(frame).first;
}

// A signal index out of range is turned into -1 once, so that valueAt() has a single check to make
// before it indexes the changes.
RecordingValueCursor::RecordingValueCursor(const Recording &recording, int signal)
    : m_data(recording.d)
    , m_signal(signal >= 0 && signal < int(recording.d->changes.size()) ? signal : -1)
{}

bool RecordingValueCursor::valueAt(int frame, double *value)
{
    if (m_signal < 0)
        return false;
    const SignalChanges &changes = m_data->changes[m_signal];
    // m_run keeps the place reached by the previous call, which is why frames must not go
    // backwards between calls.
    const qsizetype change = changes.changeAt(frame, m_run);
    if (change < 0)
        return false;
    *value = changes.value(change);
    return true;
}
