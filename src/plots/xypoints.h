#pragma once

#include <QList>
#include <QPointF>

#include <limits>
#include <optional>
#include <utility>

// The points of an X/Y plot, kept in a ring of bounded capacity.
//
// At most one point is stored per 20 ms of value time: the first value to
// arrive in a slot makes the point, matched with whatever the other axis
// last said, and the rest of that slot move the same point, which ends as
// the slot's last X with its last Y. A line's values all arrive at one time,
// so they end up together. A fast device therefore costs no more memory or
// drawing than a slow one, and a full ring overwrites its oldest point in
// place.
class XYPoints
{
public:
    static constexpr int pairingMs = 20;
    static constexpr int defaultCapacity = 2000;
    // The most a user can ask for; a layout file asking for more gets this,
    // so that memory stays bounded whatever a file says.
    static constexpr int maxCapacity = 200000;

    explicit XYPoints(int capacity = defaultCapacity);

    // The latest value of one axis at tSec seconds. True when it stored a
    // point or changed the one its bucket stored: the values of one line
    // arrive one after another at the same time, and the bucket's point
    // pairs the latest X and Y of the bucket, so that a line's X goes with
    // that line's Y whichever axis comes first. A value that is not a number is kept as the latest
    // and stores no point until a number arrives for that axis; a time that is not a number stores
    // no point either.
    bool setX(double value, double tSec);
    bool setY(double value, double tSec);

    // Drops the points; the latest values and the last bucket stay.
    void clear();
    // Drops the points and forgets the latest values and the bucket too: a
    // new run's first point pairs only values of that run.
    void reset();

    // Clamped to 1 .. maxCapacity. Keeps the newest points that fit.
    void setCapacity(int capacity);
    int capacity() const { return m_capacity; }

    qsizetype size() const { return m_points.size(); }
    bool isEmpty() const { return m_points.isEmpty(); }
    // Point i, oldest first.
    const QPointF &at(qsizetype i) const
    {
        qsizetype k = m_start + i;
        if (k >= m_points.size())
            k -= m_points.size();
        return m_points[k];
    }
    const QPointF &newest() const { return at(m_points.size() - 1); }

    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }
    // Start in ms of the bucket of the most recently stored point, -1 before any.
    qint64 lastBucketMs() const { return m_lastBucketMs; }

    // Smallest and largest finite x (y) of the points; empty when none is
    // finite. Infinite coordinates take no part in autoscaling.
    std::optional<std::pair<double, double>> xExtent() const;
    std::optional<std::pair<double, double>> yExtent() const;

    // Start in ms of the 20 ms bucket holding tSec: the milliseconds truncated
    // toward zero, less their remainder. Empty for a time that is not a number;
    // times beyond the range of qint64 milliseconds saturate.
    static std::optional<qint64> bucketOf(double tSec);

private:
    bool offer(double tSec);
    void store(const QPointF &point);
    // Puts the points in oldest-first order with the ring starting at 0.
    void unwrap();

    // Stored oldest first from m_start on, wrapping around once full.
    QList<QPointF> m_points;
    qsizetype m_start = 0;
    int m_capacity;
    qint64 m_lastBucketMs = -1;
    bool m_bucketHasPoint = false; // the newest point is that of m_lastBucketMs
    double m_lastX = std::numeric_limits<double>::quiet_NaN();
    double m_lastY = std::numeric_limits<double>::quiet_NaN();
};
