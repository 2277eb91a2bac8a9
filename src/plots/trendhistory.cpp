/*
 * Stores each signal's samples in a deque and keeps two summaries beside it: runs of neighbouring
 * samples sharing a stamp, and ascending-index lists of suffix maxima and minima that answer
 * extent queries by binary search. Samples enter through store or storeIfChanged, which filter
 * repeats, and leave at the front when pruning or limiting and at the back when rewinding. The
 * single-sample removals leave a summary partly stale, so their callers must finish with settle,
 * and after removals at the back also with rebuildExtremes.
 */
#include "trendhistory.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

// Two equal infinities also count as different, because their difference is NaN.
bool TrendHistory::sameValue(double a, double b)
{
    // NaN compares false, so a missing number is always stored.
    return std::abs(a - b) <= valueTolerance;
}

namespace {
void addToRun(TrendHistory::Buffer::Run &run, double value)
{
    // Counts undrawable values too: popFront, popBack and walkFrom rely on the run counts adding
    // up to the number of samples.
    ++run.count;
    if (!TrendHistory::isDrawable(value))
        return;
    if (!run.drawable)
        run.first = value;
    run.drawable = true;
    run.last = value;
    // NaN is drawable, so it may become first or last, but it must stay out of lo and hi, which
    // cover finite values only.
    if (std::isnan(value)) {
        run.hasNaN = true;
        return;
    }
    run.lo = std::min(run.lo, value);
    run.hi = std::max(run.hi, value);
}

TrendHistory::Buffer::Run startRun(qint64 tMs, double value)
{
    TrendHistory::Buffer::Run run;
    run.tMs = tMs;
    // Starting with lo above hi lets the first finite value replace both, and leaves lo > hi as
    // the sign that the run has none.
    run.lo = std::numeric_limits<double>::infinity();
    run.hi = -std::numeric_limits<double>::infinity();
    addToRun(run, value);
    return run;
}
} // namespace

// Keeps m_maxima strictly falling and m_minima strictly rising in value. The values 5, 9, 7, 3
// leave maxima 9, 7, 3 and the single minimum 3. An equal older entry is dropped too, since the
// newer one outlives it when samples leave the front.
void TrendHistory::Buffer::addExtremes(qint64 index, double value)
{
    if (!std::isfinite(value))
        return;
    while (!m_maxima.empty() && m_maxima.back().value <= value)
        m_maxima.pop_back();
    m_maxima.push_back({index, value});
    while (!m_minima.empty() && m_minima.back().value >= value)
        m_minima.pop_back();
    m_minima.push_back({index, value});
}

// Replays every sample still held. The index advances for non-finite values as well, so entries
// stay aligned with positions in m_samples.
void TrendHistory::Buffer::rebuildExtremes()
{
    m_maxima.clear();
    m_minima.clear();
    qint64 index = m_frontIndex;
    for (const Sample &sample : m_samples)
        addExtremes(index++, sample.value);
}

std::optional<std::pair<double, double>> TrendHistory::Buffer::extentFrom(qsizetype from) const
{
    // Entries carry running indices that removals at the front do not shift, so the position is
    // converted before searching. With the values 5, 9, 7, 3 and from = 2, the first maximum at or
    // after is 7 and the first minimum is 3.
    const qint64 index = m_frontIndex + from;
    const auto firstFrom = [index](const std::deque<Extreme> &extremes) {
        return std::lower_bound(extremes.begin(), extremes.end(), index,
                                [](const Extreme &e, qint64 i) { return e.index < i; });
    };
    const auto hi = firstFrom(m_maxima);
    if (hi == m_maxima.end())
        return std::nullopt;
    // A finite value at or after index is in both lists.
    return std::make_pair(firstFrom(m_minima)->value, hi->value);
}

void TrendHistory::Buffer::append(const Sample &sample)
{
    // Must compare before the push, while back() is still the previous sample.
    if (!m_samples.empty() && sample.tMs < m_samples.back().tMs)
        ++m_descents;
    m_samples.push_back(sample);
    addExtremes(m_frontIndex + qint64(m_samples.size()) - 1, sample.value);
    if (!m_runs.empty() && m_runs.back().tMs == sample.tMs)
        addToRun(m_runs.back(), sample.value);
    else
        m_runs.push_back(startRun(sample.tMs, sample.value));
}

void TrendHistory::Buffer::popFront()
{
    // The pair formed by the first two samples disappears with the first, so its descent has to be
    // uncounted while both are still there.
    if (m_samples.size() > 1 && m_samples[1].tMs < m_samples[0].tMs)
        --m_descents;
    m_samples.pop_front();
    // Only the first entry can belong to the oldest sample, because entries ascend by index.
    if (!m_maxima.empty() && m_maxima.front().index == m_frontIndex)
        m_maxima.pop_front();
    if (!m_minima.empty() && m_minima.front().index == m_frontIndex)
        m_minima.pop_front();
    ++m_frontIndex;
    // A run that survives keeps its old first, lo and hi, possibly from removed samples, until the
    // caller settles it.
    if (--m_runs.front().count == 0)
        m_runs.pop_front();
}

// Leaves m_maxima and m_minima untouched; they may still name the removed sample until
// rebuildExtremes runs.
void TrendHistory::Buffer::popBack()
{
    const qsizetype n = qsizetype(m_samples.size());
    if (n > 1 && m_samples[n - 1].tMs < m_samples[n - 2].tMs)
        --m_descents;
    m_samples.pop_back();
    if (--m_runs.back().count == 0)
        m_runs.pop_back();
}

void TrendHistory::Buffer::settle(Run &run, qsizetype firstIndex)
{
    // Saved first because startRun resets the count to 1. The count must already match the samples
    // left, and be at least 1.
    const qsizetype count = run.count;
    run = startRun(run.tMs, m_samples[firstIndex].value);
    for (qsizetype i = 1; i < count; ++i)
        addToRun(run, m_samples[firstIndex + i].value);
}

void TrendHistory::append(const QString &base, qint64 stampMs, double value)
{
    auto it = m_buffers.find(base);
    if (it == m_buffers.end()) {
        // Only a new buffer changes the revision; joining an existing one lets drawn curves be
        // extended.
        it = m_buffers.insert(base, Buffer());
        ++m_revision;
    }
    it->append(Sample{stampMs, value});
}

bool TrendHistory::store(const QString &base, qint64 stampMs, double value, bool sampleAndHold)
{
    const auto it = m_buffers.constFind(base);
    // A rewind can leave a buffer in the hash without samples, and back() needs at least one.
    if (it != m_buffers.constEnd() && !it->empty()) {
        const Sample &last = it->back();
        // In the linear style, a repeat of a sample stamped 1000 is skipped at 1049 and stored at
        // 1050. A repeat whose stamp steps back gives a negative difference and is skipped too.
        if (sameValue(last.value, value)
            && (sampleAndHold || saturatingSub(stampMs, last.tMs) < repeatIntervalMs))
            return false;
    }
    append(base, stampMs, value);
    return true;
}

bool TrendHistory::storeIfChanged(const QString &base, qint64 stampMs, double value)
{
    const auto it = m_buffers.constFind(base);
    if (it != m_buffers.constEnd() && !it->empty()
        && !(std::abs(it->back().value - value) > valueTolerance))
        return false;
    append(base, stampMs, value);
    return true;
}

void TrendHistory::pruneBuffer(Buffer &buffer, qint64 windowStartMs)
{
    bool removed = false;
    // Looks at the second sample, so the first goes only if another one before the window start
    // remains. Stamps 10, 20, 30 with a start of 25 lose 10 and keep 20 for the left edge.
    while (buffer.size() > 1 && buffer[1].tMs < windowStartMs) {
        buffer.popFront();
        removed = true;
    }
    // The oldest run may have lost only some of its samples.
    if (removed)
        buffer.settle(buffer.m_runs.front(), 0);
}

void TrendHistory::prune(qint64 nowMs, qint64 windowMs)
{
    for (Buffer &buffer : m_buffers)
        pruneBuffer(buffer, saturatingSub(nowMs, windowMs));
}

void TrendHistory::limitTo(qsizetype maxSamples)
{
    // At least one sample stays even for a limit of zero or less, so the front run settled below
    // exists.
    const qsizetype keep = std::max<qsizetype>(maxSamples, 1);
    for (Buffer &buffer : m_buffers) {
        if (qsizetype(buffer.size()) <= keep)
            continue;
        while (qsizetype(buffer.size()) > keep)
            buffer.popFront();
        buffer.settle(buffer.m_runs.front(), 0);
    }
}

std::optional<std::pair<double, double>> TrendHistory::extentBetween(const QStringList &bases,
                                                                     const QSet<QString> &hidden,
                                                                     qint64 windowStartMs,
                                                                     qint64 windowEndMs) const
{
    std::optional<std::pair<double, double>> extent;
    forEachShown(bases, hidden, [&](const Buffer &samples) {
        for (qsizetype i = firstAtOrAfter(samples, windowStartMs); i < qsizetype(samples.size());
             ++i) {
            const Sample &sample = samples[i];
            // Ends the walk at the first later stamp, which relies on ascending stamps.
            if (sample.tMs > windowEndMs)
                break;
            if (!std::isfinite(sample.value))
                continue;
            extent = extent ? std::make_pair(std::min(extent->first, sample.value),
                                             std::max(extent->second, sample.value))
                            : std::make_pair(sample.value, sample.value);
        }
    });
    return extent;
}

void TrendHistory::rewindTo(qint64 ms, qint64 windowMs)
{
    // Raised even when no sample is removed, so curves drawn earlier are not extended across a
    // rewind.
    ++m_revision;
    for (Buffer &buffer : m_buffers) {
        bool removed = false;
        while (!buffer.empty() && buffer.back().tMs > ms) {
            buffer.popBack();
            removed = true;
        }
        // Samples of one run share their stamp, so whole runs went; settling
        // the newest one keeps that true whatever order the stamps came in.
        if (removed && !buffer.empty())
            buffer.settle(buffer.m_runs.back(),
                          qsizetype(buffer.size()) - buffer.m_runs.back().count);
        // The samples the removed ones had outdone are extremes again.
        if (removed)
            buffer.rebuildExtremes();
        // Comes last because pruning settles only the front run and needs the other summaries
        // already in order.
        pruneBuffer(buffer, saturatingSub(ms, windowMs));
    }
}

void TrendHistory::clear()
{
    ++m_revision;
    m_buffers.clear();
}

// The pointer leads into the hash, so adding a new base name or clearing can invalidate it.
const TrendHistory::Buffer *TrendHistory::buffer(const QString &base) const
{
    const auto it = m_buffers.constFind(base);
    return it == m_buffers.constEnd() ? nullptr : &*it;
}

std::optional<std::pair<double, double>> TrendHistory::visibleExtent(const QStringList &bases,
                                                                     const QSet<QString> &hidden,
                                                                     qint64 windowStartMs) const
{
    std::optional<std::pair<double, double>> extent;
    forEachShown(bases, hidden, [&](const Buffer &samples) {
        // Combines one suffix extent per curve instead of walking samples; a curve without finite
        // values from the start on contributes nothing.
        const auto own = samples.extentFrom(firstAtOrAfter(samples, windowStartMs));
        if (!own)
            return;
        if (!extent)
            extent = own;
        else
            extent = std::make_pair(std::min(extent->first, own->first),
                                    std::max(extent->second, own->second));
    });
    return extent;
}

// The binary search presumes ascending stamps. Among samples with equal stamps it finds the first.
qsizetype TrendHistory::firstAtOrAfter(const Buffer &buffer, qint64 tMs)
{
    const auto it = std::lower_bound(buffer.begin(), buffer.end(), tMs,
                                     [](const Sample &s, qint64 t) { return s.tMs < t; });
    return it - buffer.begin();
}

const TrendHistory::Sample *TrendHistory::nearest(const Buffer &buffer, qint64 tMs)
{
    if (buffer.empty())
        return nullptr;
    // Finds the first sample strictly after tMs, so of several stamped exactly tMs the last stored
    // is chosen.
    const auto after = std::upper_bound(buffer.begin(), buffer.end(), tMs,
                                        [](qint64 t, const Sample &s) { return t < s.tMs; });
    if (after == buffer.begin())
        return &buffer.front();
    const Sample &before = *(after - 1);
    // A tie goes to the earlier sample: for 15 between stamps 10 and 20, 5 < 5 is false and 10
    // wins.
    if (after != buffer.end() && after->tMs - tMs < tMs - before.tMs)
        return &*after;
    return &before;
}

qint64 TrendHistory::truncToMs(double ms)
{
    constexpr double limit = 9.2233720368547748e18;
    // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
    // answered before the cast.
    if (std::isnan(ms))
        return 0;
    if (ms <= -limit)
        return std::numeric_limits<qint64>::min();
    if (ms >= limit)
        return std::numeric_limits<qint64>::max();
    return qint64(ms);
}

qint64 TrendHistory::saturatingSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    // Subtracting a positive b can only overflow downwards and a negative one only upwards, so the
    // sign of b picks the bound: the minimum minus 1 stays the minimum.
    if (qSubOverflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return difference;
}
