/*
 * Collects the content of lines into the compact storage of a recording. Values go straight into
 * their signal's change list under the index of the latest frame, while events wait in one list
 * per kind until the next addFrame() or finish() writes them out. Signals are numbered as they are
 * first met; finish() sorts the names together with their change lists and hands the storage over.
 * New names and ids past the bound are counted instead of kept.
 */
#include "recordingbuilder.h"

#include "playback/recordingdata.h"

#include <algorithm>
#include <numeric>

namespace {

// Values further along a line than this go through the hash each time, which bounds the cache
// however long a line is.
constexpr qsizetype MaxCachedPositions = 64;

} // namespace

RecordingBuilder::RecordingBuilder()
    : m_data(std::make_unique<RecordingData>())
{}

RecordingBuilder::~RecordingBuilder() = default;

void RecordingBuilder::addFrame(double timeSec, bool countsTowardsMaximum)
{
    // Must come before the new time is appended: flushEvents() files events under the last time's
    // index, so the previous frame's events would otherwise land on the new frame.
    flushEvents();
    m_position = 0;
    QList<double> &times = m_data->times;
    if (!times.empty() && timeSec < times.back())
        m_data->timesNeverDecrease = false;
    times.push_back(timeSec);
    if (countsTowardsMaximum)
        m_data->maxTimestamp = std::max(m_data->maxTimestamp, timeSec);
}

int RecordingBuilder::signalSlot(const QString &name)
{
    const auto it = m_slots.constFind(name);
    if (it != m_slots.cend())
        return *it;
    // The slot is the list size before appending. Names and changes grow together here, so one
    // index serves both lists.
    const int slot = int(m_data->signalNames.size());
    if (slot >= maxNames)
        return -1;
    m_data->signalNames.append(name);
    m_data->changes.emplace_back();
    m_slots.insert(name, slot);
    return slot;
}

void RecordingBuilder::setValue(const QString &name, double value)
{
    ++m_payloads;
    const qsizetype position = m_position++;
    int slot = -1;
    if (position < m_slotsByPosition.size()) {
        QPair<QString, int> &cached = m_slotsByPosition[position];
        // The parser hands out the very same string line after line.
        const bool same =
            (cached.first.constData() == name.constData() && cached.first.size() == name.size())
            || cached.first == name;
        // A mismatch costs a hash lookup and replaces the entry. The -1 of a refused name is
        // cached too, so its repeats are dropped without another lookup.
        if (!same)
            cached = {name, signalSlot(name)};
        slot = cached.second;
    } else {
        slot = signalSlot(name);
        // Appending only at the position right after the last entry keeps list index and line
        // position equal.
        if (position == m_slotsByPosition.size() && position < MaxCachedPositions)
            m_slotsByPosition.append({name, slot});
    }
    if (slot < 0)
        ++m_data->droppedForNewNames;
    else
        setValue(slot, value);
}

void RecordingBuilder::setValue(int slot, double value)
{
    // Before the first addFrame() there is no frame index to file a value under, so it is ignored.
    if (m_data->times.empty() || slot < 0 || slot >= int(m_data->changes.size()))
        return;
    m_data->changes[slot].set(int(m_data->times.size()) - 1, value);
}

void RecordingBuilder::addState(const QString &groupId, const QString &stateId)
{
    ++m_payloads;
    const int group = intern(groupId);
    // When the group is refused, the state id is not interned, so it takes up no place among the
    // names. Either refusal counts as one dropped event.
    const int state = group < 0 ? -1 : intern(stateId);
    if (state < 0)
        ++m_data->droppedForNewNames;
    else
        m_pendingStates.append({group, state});
}

void RecordingBuilder::addError(const QString &errorId)
{
    ++m_payloads;
    const int error = intern(errorId);
    if (error < 0)
        ++m_data->droppedForNewNames;
    else
        m_pendingErrors.append(error);
}

void RecordingBuilder::addMessage(const QString &text)
{
    ++m_payloads;
    // Messages rarely repeat; they are stored as they come, not interned.
    m_pendingMessages.append(int(m_data->messageEnds.size()));
    // Only the end of each text is stored; its start is the previous end. The texts "ab" and "cde"
    // give the ends 2 and 5, so the second is the three bytes from 2.
    m_data->messageBytes.append(text.toUtf8());
    m_data->messageEnds.append(m_data->messageBytes.size());
}

int RecordingBuilder::frameCount() const
{
    return int(m_data->times.size());
}

void RecordingBuilder::setLongLinesSkipped(qint64 lines)
{
    m_data->longLinesSkipped = lines;
}

int RecordingBuilder::intern(const QString &text)
{
    const auto it = m_ids.constFind(text);
    if (it != m_ids.cend())
        return *it;
    // Checked after the lookup, so ids already known go on working once the table is full.
    if (m_ids.size() >= maxNames)
        return -1;
    const int index = int(m_data->strings.size());
    m_data->strings.append(text);
    m_ids.insert(text, index);
    return index;
}

void RecordingBuilder::flushEvents()
{
    if (m_data->times.empty())
        return;
    const int frame = int(m_data->times.size()) - 1;
    std::vector<RecordingData::Event> &events = m_data->events;
    // The order of these three loops gives the order of events within a frame that Recording
    // promises: states, errors, messages.
    for (const auto &[group, state] : std::as_const(m_pendingStates))
        events.push_back({frame, RecordingData::State, group, state});
    for (const int error : std::as_const(m_pendingErrors))
        events.push_back({frame, RecordingData::Error, error, -1});
    for (const int message : std::as_const(m_pendingMessages))
        events.push_back({frame, RecordingData::Message, message, -1});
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
    // Sorting slot numbers instead of names lets one order rearrange both lists. Names met as b, a
    // give the order {1, 0}. Recording::signalIndex() bisects the names and depends on this
    // sorting.
    QList<int> order(data.signalNames.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return data.signalNames[a] < data.signalNames[b]; });
    QStringList names;
    std::vector<SignalChanges> changes;
    names.reserve(order.size());
    changes.reserve(order.size());
    for (const int slot : std::as_const(order)) {
        names.append(data.signalNames[slot]);
        // Each slot occurs once in the order, so its change list can be moved out instead of
        // copied.
        changes.push_back(std::move(data.changes[slot]));
        changes.back().squeeze();
    }
    data.signalNames = std::move(names);
    data.changes = std::move(changes);
    data.times.shrink_to_fit();
    data.events.shrink_to_fit();
    data.strings.squeeze();
    data.messageBytes.squeeze();
    data.messageEnds.squeeze();

    // The storage passes to the recording without a copy and is const from here on. This leaves
    // m_data null until the next line gives the builder new storage.
    Recording recording(std::shared_ptr<const RecordingData>(std::move(m_data)));
    m_data = std::make_unique<RecordingData>();
    m_slots.clear();
    // The cached slots index the lists just handed over, so they have to go together with the name
    // table.
    m_slotsByPosition.clear();
    m_position = 0;
    m_payloads = 0;
    m_ids.clear();
    return recording;
}
