/*
 * Turns a buffer of timed samples into pixel strokes, in a linear and a step style. Both start
 * from the value in force at the window's left edge and hold the last visible value to the right
 * edge. The linear style builds its points first and may then pass them to reducedLinearLines();
 * both step forms share walkSteps() and differ in how they handle each step. Samples must be in
 * ascending time, since the walks stop at the first one past the window.
 */
#include "trendcurve.h"

#include "widgets/plots/trendscale.h"

#include <algorithm>

void TrendCurve::linearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale, QList<QPoint> &points)
{
    points.clear();
    const qsizetype count = qsizetype(buffer.size());
    if (count == 0)
        return;
    const qint64 start = scale.windowStartMs();
    const qint64 end = scale.windowEndMs();
    const qsizetype h = TrendHistory::firstAtOrAfter(buffer, start);

    double edge;
    // No sample is older than the window, so the first value is extended back to the left edge.
    if (h == 0) {
        edge = buffer.front().value;
    } else if (h < count) {
        const TrendHistory::Sample &a = buffer[h - 1];
        const TrendHistory::Sample &b = buffer[h];
        // Two samples with the same time would divide by zero, so the distance is at least 1 ms.
        qint64 d = b.tMs - a.tMs;
        if (d < 2)
            d = 1;
        // With samples of 10 at 900 ms and 20 at 1100 ms, a window starting at 1000 ms gives 100 /
        // 200 * 10 + 10 = 15.
        edge = double(start - a.tMs) / double(d) * (b.value - a.value) + a.value;
    } else {
        // Everything is older than the window: the last value becomes a flat line across it.
        edge = buffer.back().value;
    }

    points.append(QPoint(scale.xForFraction(0.0), scale.yOfValue(edge)));
    double lastValue = edge;
    for (auto it = buffer.begin() + h; it != buffer.end() && it->tMs <= end; ++it) {
        points.append(QPoint(scale.xOfTime(it->tMs), scale.yOfValue(it->value)));
        lastValue = it->value;
    }
    const QPoint tail(scale.plot().right(), scale.yOfValue(lastValue));
    // A sample already on the right edge at this height would otherwise be repeated as a stroke
    // without length.
    if (points.last() != tail)
        points.append(tail);
}

void TrendCurve::reducedLinearLines(const QList<QPoint> &points, QList<QLine> &lines)
{
    lines.clear();
    const qsizetype n = points.size();
    int previousLow = 0;
    int previousHigh = 0;
    qsizetype i = 0;
    while (i < n) {
        const int x = points[i].x();
        int low = points[i].y();
        int high = low;
        qsizetype j = i;
        // Collects the run of points in one column; i stays on its first point and j ends on its
        // last, which the joining lines need.
        while (j + 1 < n && points[j + 1].x() == x) {
            ++j;
            low = std::min(low, points[j].y());
            high = std::max(high, points[j].y());
        }
        if (i > 0) {
            const QPoint &from = points[i - 1];
            const QPoint &to = points[i];
            const int shareLow = std::max(low, previousLow);
            const int shareHigh = std::min(high, previousHigh);
            // Strictly inside, so that the joining stroke's width stays within
            // the two vertical strokes too.
            const bool covered = to.x() - from.x() <= 1 && from.y() > shareLow && from.y() < shareHigh
                                 && to.y() > shareLow && to.y() < shareHigh;
            if (!covered)
                lines.append(QLine(from, to));
        }
        if (low < high)
            lines.append(QLine(x, low, x, high));
        previousLow = low;
        previousHigh = high;
        i = j + 1;
    }
}

namespace {
// Walks the visible steps of a buffer; emit(x, y) is called for every sample
// that moves the pen, after the start point given to begin.
template<typename Begin, typename Step>
void walkSteps(const TrendHistory::Buffer &buffer, const TrendScale &scale, Begin begin, Step step)
{
    const qsizetype count = qsizetype(buffer.size());
    if (count == 0)
        return;
    const qint64 start = scale.windowStartMs();
    const qint64 end = scale.windowEndMs();
    qsizetype i = 0;
    while (i < count && buffer[i].tMs < start)
        ++i;
    // The newest sample before the window still sets the value at the left edge; without one, the
    // walk begins at the first sample.
    const qsizetype j = i == 0 ? 0 : i - 1;
    begin(scale.xOfTime(std::max(buffer[j].tMs, start)), scale.yOfValue(buffer[j].value));
    for (qsizetype m = j + 1; m < count; ++m) {
        const TrendHistory::Sample &s = buffer[m];
        if (s.tMs < start)
            continue;
        if (s.tMs > end)
            break;
        step(scale.xOfTime(s.tMs), scale.yOfValue(s.value));
    }
}
} // namespace

void TrendCurve::stepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale, QList<QLine> &lines)
{
    lines.clear();
    int cx = 0;
    int cy = 0;
    bool started = false;
    walkSteps(
        buffer, scale, [&](int x, int y) { cx = x, cy = y, started = true; },
        [&](int x, int y) {
            // The old value is held up to the new time before the jump: from (10, 40) a step to
            // (14, 25) gives (10, 40)-(14, 40) and then (14, 40)-(14, 25). Parts without length
            // are left out.
            if (x > cx)
                lines.append(QLine(cx, cy, x, cy));
            if (y != cy)
                lines.append(QLine(x, cy, x, y));
            cx = x;
            cy = y;
        });
    if (started && cx < scale.plot().right())
        lines.append(QLine(cx, cy, scale.plot().right(), cy));
}

void TrendCurve::reducedStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale, QList<QLine> &lines)
{
    lines.clear();
    int cx = 0;
    int cy = 0;
    int low = 0;
    int high = 0;
    bool started = false;
    // The column at cx has seen every y from low to high.
    const auto flushColumn = [&] {
        if (low < high)
            lines.append(QLine(cx, low, cx, high));
    };
    walkSteps(
        buffer, scale, [&](int x, int y) { cx = x, cy = low = high = y, started = true; },
        [&](int x, int y) {
            if (x > cx) {
                flushColumn();
                lines.append(QLine(cx, cy, x, cy));
                cx = x;
                // The new column starts at the height held into it, so the jump away from that
                // height is part of its span. Entering column 14 at 40 and stepping to 25, 60 and
                // 30 gives one line from 25 to 60, left at 30.
                low = high = cy;
            }
            low = std::min(low, y);
            high = std::max(high, y);
            cy = y;
        });
    if (!started)
        return;
    // A column is written when the pen leaves it, so the last one is still open here.
    flushColumn();
    if (cx < scale.plot().right())
        lines.append(QLine(cx, cy, scale.plot().right(), cy));
}
