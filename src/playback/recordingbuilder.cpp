#include "recordingbuilder.h"

#include "playback/recordingdata.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

RecordingBuilder::RecordingBuilder()
    : m_data(std::make_unique<RecordingData>())
{}

RecordingBuilder::~RecordingBuilder() = default;

void RecordingBuilder::addFrame(double timeSec, bool countsTowardsMaximum)
{
    flushEvents();
    QList<double> &times = m_data->times;
    if (!times.isEmpty() && timeSec < times.constLast())
        m_data->timesNeverDecrease = false;
    times.append(timeSec);
    if (countsTowardsMaximum)
        m_data->maxTimestamp = std::max(m_data->maxTimestamp, timeSec);
}

int RecordingBuilder::signalSlot(const QString &name)
{
    const auto it = m_slots.constFind(name);
    if (it != m_slots.cend())
        return *it;
    const int slot = int(m_data->signalNames.size());
    m_data->signalNames.append(name);
    m_data->changes.append(RecordingData::SignalChanges());
    m_slots.insert(name, slot);
    return slot;
}

void RecordingBuilder::setValue(int slot, double value)
{
    if (m_data->times.isEmpty() || slot < 0 || slot >= m_data->changes.size())
        return;
    const int frame = int(m_data->times.size()) - 1;
    RecordingData::SignalChanges &changes = m_data->changes[slot];
    if (!changes.frames.isEmpty() && changes.frames.constLast() == frame) {
        changes.values.last() = value; // a repeated name on one line: the last one holds
        return;
    }
    // Setting the value the signal already carries changes nothing. Bits,
    // not ==, so that -0 after 0 and every NaN are kept.
    if (!changes.values.isEmpty() && sameBits(changes.values.constLast(), value))
        return;
    changes.frames.append(frame);
    changes.values.append(value);
}

void RecordingBuilder::addState(const QString &groupId, const QString &stateId)
{
    m_pendingStates.append({intern(groupId), intern(stateId)});
}

void RecordingBuilder::addError(const QString &errorId)
{
    m_pendingErrors.append(intern(errorId));
}

void RecordingBuilder::addMessage(const QString &text)
{
    // Messages rarely repeat; they are stored as they come, not interned.
    m_pendingMessages.append(int(m_data->strings.size()));
    m_data->strings.append(text);
}

int RecordingBuilder::frameCount() const
{
    return int(m_data->times.size());
}

int RecordingBuilder::intern(const QString &text)
{
    const auto it = m_ids.constFind(text);
    if (it != m_ids.cend())
        return *it;
    const int index = int(m_data->strings.size());
    m_data->strings.append(text);
    m_ids.insert(text, index);
    return index;
}

void RecordingBuilder::flushEvents()
{
    if (m_data->times.isEmpty())
        return;
    const int frame = int(m_data->times.size()) - 1;
    QList<RecordingData::Event> &events = m_data->events;
    for (const auto &[group, state] : std::as_const(m_pendingStates))
        events.append({frame, RecordingData::State, group, state});
    for (const int error : std::as_const(m_pendingErrors))
        events.append({frame, RecordingData::Error, error, -1});
    for (const int message : std::as_const(m_pendingMessages))
        events.append({frame, RecordingData::Message, message, -1});
    m_pendingStates.clear();
    m_pendingErrors.clear();
    m_pendingMessages.clear();
}

Recording RecordingBuilder::finish()
{
    flushEvents();
    // Signals were numbered in the order they first occurred; the recording
    // lists them by name.
    RecordingData &data = *m_data;
    QList<int> order(data.signalNames.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return data.signalNames[a] < data.signalNames[b]; });
    QStringList names;
    QList<RecordingData::SignalChanges> changes;
    names.reserve(order.size());
    changes.reserve(order.size());
    for (const int slot : std::as_const(order)) {
        names.append(data.signalNames[slot]);
        changes.append(std::move(data.changes[slot]));
        changes.last().frames.squeeze();
        changes.last().values.squeeze();
    }
    data.signalNames = std::move(names);
    data.changes = std::move(changes);
    data.times.squeeze();
    data.events.squeeze();
    data.strings.squeeze();

    Recording recording(std::shared_ptr<const RecordingData>(std::move(m_data)));
    m_data = std::make_unique<RecordingData>();
    m_slots.clear();
    m_ids.clear();
    return recording;
}
