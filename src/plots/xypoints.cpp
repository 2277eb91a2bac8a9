/*
 * Turns two separate streams of axis values into points held in a bounded ring. setX() and setY()
 * record the latest value of their axis, then offer() either stores a new point or moves the
 * newest one, depending on the time bucket. The ring grows by appending until full, then m_start
 * marks the oldest point, which store() overwrites next.
 */
#include "xypoints.h"

#include "plots/trendhistory.h"

#include <algorithm>
#include <cmath>

namespace {
int boundedCapacity(int capacity)
{
    // At least 1, so a full ring has a point for store() to overwrite.
    return std::clamp(capacity, 1, XYPoints::maxCapacity);
}

template<typename Coordinate>
std::optional<std::pair<double, double>> finiteExtent(const QList<QPointF> &points,
                                                      Coordinate coordinate)
{
    std::optional<std::pair<double, double>> extent;
    for (const QPointF &point : points) {
        const double v = coordinate(point);
        if (!std::isfinite(v))
            continue;
        if (!extent)
            extent.emplace(v, v);
        else
            *extent = {std::min(extent->first, v), std::max(extent->second, v)};
    }
    return extent;
}
} // namespace

XYPoints::XYPoints(int capacity)
    : m_capacity(boundedCapacity(capacity))
{}

bool XYPoints::setX(double value, double tSec)
{
    m_lastX = value;
    return offer(tSec);
}

bool XYPoints::setY(double value, double tSec)
{
    m_lastY = value;
    return offer(tSec);
}

std::optional<qint64> XYPoints::bucketOf(double tSec)
{
    if (std::isnan(tSec))
        return std::nullopt;
    // Saturates instead of converting an out-of-range double to an integer.
    const qint64 ms = TrendHistory::truncToMs(tSec * 1000.0);
    // 1234 ms gives 1220. The remainder takes the sign of ms, so -19 to 19 all fall in bucket 0.
    return ms - ms % pairingMs;
}

bool XYPoints::offer(double tSec)
{
    // Returns before the bucket is claimed, so a later complete pair in it can still store a
    // point.
    if (std::isnan(m_lastX) || std::isnan(m_lastY))
        return false;
    const std::optional<qint64> bucket = bucketOf(tSec);
    if (!bucket)
        return false;
    const QPointF point(m_lastX, m_lastY);
    // Only equality counts: a time that jumps back starts a new point.
    if (*bucket == m_lastBucketMs) {
        // After clear(), the rest of the current bucket draws nothing.
        if (!m_bucketHasPoint || m_points.isEmpty())
            return false;
        // With 5 points and m_start 3, the newest is at (3 + 5 - 1) % 5 = 2.
        const qsizetype newest = (m_start + m_points.size() - 1) % m_points.size();
        m_points[newest] = point;
        return true;
    }
    store(point);
    m_lastBucketMs = *bucket;
    m_bucketHasPoint = true;
    return true;
}

void XYPoints::store(const QPointF &point)
{
    if (m_points.size() < m_capacity) {
        m_points.append(point);
        return;
    }
    m_points[m_start] = point;
    if (++m_start == m_points.size())
        m_start = 0;
}

void XYPoints::clear()
{
    m_points.clear();
    m_start = 0;
    m_bucketHasPoint = false;
}

void XYPoints::reset()
{
    clear();
    // Buckets are multiples of 20, so -1 matches none.
    m_lastBucketMs = -1;
    m_lastX = std::numeric_limits<double>::quiet_NaN();
    m_lastY = m_lastX;
}

void XYPoints::unwrap()
{
    std::rotate(m_points.begin(), m_points.begin() + m_start, m_points.end());
    m_start = 0;
}

void XYPoints::setCapacity(int capacity)
{
    m_capacity = boundedCapacity(capacity);
    // Appending after a wrapped ring would put new points among the oldest.
    unwrap();
    // The oldest points are in front after unwrap().
    if (m_points.size() > m_capacity)
        m_points.remove(0, m_points.size() - m_capacity);
}

std::optional<std::pair<double, double>> XYPoints::xExtent() const
{
    return finiteExtent(m_points, [](const QPointF &p) { return p.x(); });
}

std::optional<std::pair<double, double>> XYPoints::yExtent() const
{
    return finiteExtent(m_points, [](const QPointF &p) { return p.y(); });
}
