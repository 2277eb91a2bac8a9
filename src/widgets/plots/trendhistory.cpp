/*
 * Keeps stamped values in one buffer per string key, drops repeats as they arrive and old samples
 * from the front, and answers the lookups a plot needs. Nothing here sorts: the time lookups are
 * binary searches, so samples must be appended in ascending stamps, and after a step back in time
 * rewindTo has to run before new ones are stored.
 */
#include "trendhistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool TrendHistory::sameValue(double a, double b)
{
    // NaN compares false, so a missing number is always stored.
    return std::abs(a - b) <= valueTolerance;
}

void TrendHistory::append(const QString &base, qint64 stampMs, double value)
{
    m_buffers[base].push_back(Sample{stampMs, value});
}

bool TrendHistory::store(const QString &base, qint64 stampMs, double value, bool sampleAndHold)
{
    const auto it = m_buffers.constFind(base);
    if (it != m_buffers.constEnd() && !it->empty()) {
        const Sample &last = it->back();
        // With sampleAndHold a repeat is dropped however old the last sample is; without it, a
        // repeat is stored again once repeatIntervalMs has passed since the last stored one.
        if (sameValue(last.value, value) && (sampleAndHold || stampMs - last.tMs < repeatIntervalMs))
            return false;
    }
    append(base, stampMs, value);
    return true;
}

bool TrendHistory::storeIfChanged(const QString &base, qint64 stampMs, double value)
{
    const auto it = m_buffers.constFind(base);
    if (it != m_buffers.constEnd() && !it->empty() && !(std::abs(it->back().value - value) > valueTolerance))
        return false;
    append(base, stampMs, value);
    return true;
}

void TrendHistory::pruneBuffer(Buffer &buffer, qint64 windowStartMs)
{
    // The newest sample before the window stays, so a curve can enter from the left edge. With
    // stamps 10, 20, 30 and a start of 25, 10 goes and 20 stays. The size test also keeps a lone
    // old sample for store to compare with.
    while (buffer.size() > 1 && buffer[1].tMs < windowStartMs)
        buffer.pop_front();
}

void TrendHistory::prune(qint64 nowMs, qint64 windowMs)
{
    for (Buffer &buffer : m_buffers)
        pruneBuffer(buffer, nowMs - windowMs);
}

void TrendHistory::rewindTo(qint64 ms, qint64 windowMs)
{
    for (Buffer &buffer : m_buffers) {
        // A sample exactly at ms stays. A buffer may end up empty under its key, which is why the
        // store functions test for that before back().
        while (!buffer.empty() && buffer.back().tMs > ms)
            buffer.pop_back();
        pruneBuffer(buffer, ms - windowMs);
    }
}

void TrendHistory::clear()
{
    m_buffers.clear();
}

const TrendHistory::Buffer *TrendHistory::buffer(const QString &base) const
{
    const auto it = m_buffers.constFind(base);
    return it == m_buffers.constEnd() ? nullptr : &*it;
}

std::optional<std::pair<double, double>> TrendHistory::visibleExtent(const QStringList &bases,
                                                                     const QSet<QString> &hidden,
                                                                     qint64 windowStartMs) const
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (const QString &base : bases) {
        if (hidden.contains(base))
            continue;
        const Buffer *samples = buffer(base);
        if (!samples)
            continue;
        // Starts inside the window, so the older sample that pruning leaves does not widen the
        // range. There is no upper time limit.
        for (auto it = samples->begin() + firstAtOrAfter(*samples, windowStartMs); it != samples->end(); ++it) {
            if (std::isnan(it->value))
                continue;
            lo = std::min(lo, it->value);
            hi = std::max(hi, it->value);
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    return std::make_pair(lo, hi);
}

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
    const auto after = std::upper_bound(buffer.begin(), buffer.end(), tMs,
                                        [](qint64 t, const Sample &s) { return t < s.tMs; });
    if (after == buffer.begin())
        return &buffer.front();
    const Sample &before = *(after - 1);
    // A tie goes to the earlier sample: between 10 and 20, time 15 gives 10.
    if (after != buffer.end() && after->tMs - tMs < tMs - before.tMs)
        return &*after;
    return &before;
}

qint64 TrendHistory::truncToMs(double ms)
{
    // This is 2^63. The largest qint64 has no exact double and rounds up to it, so the test below
    // must include equality; converting an out-of-range double is undefined.
    constexpr double limit = 9.2233720368547748e18;
    if (std::isnan(ms))
        return 0;
    if (ms <= -limit)
        return std::numeric_limits<qint64>::min();
    if (ms >= limit)
        return std::numeric_limits<qint64>::max();
    return qint64(ms);
}
