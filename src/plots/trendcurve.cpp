#include "trendcurve.h"

#include "plots/trendscale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {
bool drawable(const TrendHistory::Sample &sample)
{
    return TrendHistory::isDrawable(sample.value);
}

// Where a linear curve enters the window: the first sample it draws at or
// after the window start (the count when there is none) and the value at
// the start, interpolated between the drawn samples around it. Samples a
// curve does not draw are passed over as if they had not been stored.
// Empty when the buffer holds nothing to draw.
struct LinearEntry
{
    qsizetype next;
    double edge;
};

std::optional<LinearEntry> linearEntry(const TrendHistory::Buffer &buffer, qint64 start)
{
    const qsizetype count = qsizetype(buffer.size());
    const qsizetype h = TrendHistory::firstAtOrAfter(buffer, start);
    qsizetype next = h;
    while (next < count && !drawable(buffer[next]))
        ++next;
    qsizetype previous = h - 1;
    while (previous >= 0 && !drawable(buffer[previous]))
        --previous;
    if (previous < 0) {
        if (next == count)
            return std::nullopt;
        return LinearEntry{next, buffer[next].value};
    }
    if (next == count)
        return LinearEntry{next, buffer[previous].value};
    const TrendHistory::Sample &a = buffer[previous];
    const TrendHistory::Sample &b = buffer[next];
    // In doubles: stamps at the ends of qint64 must not overflow.
    double d = double(b.tMs) - double(a.tMs);
    if (d < 2)
        d = 1;
    return LinearEntry{next, (double(start) - double(a.tMs)) / d * (b.value - a.value) + a.value};
}

// The value a linear curve meets the window's right edge at: the last one it
// drew, unless samples run on past the end (a view stopped before the
// newest ones), where the line to the next one crosses the edge, as the
// left edge is met from an older sample.
double linearExit(const TrendHistory::Buffer &buffer, qint64 end, double lastValue)
{
    const qsizetype count = qsizetype(buffer.size());
    if (!buffer.inOrder() || end == std::numeric_limits<qint64>::max())
        return lastValue;
    qsizetype next = TrendHistory::firstAtOrAfter(buffer, end + 1);
    while (next < count && !drawable(buffer[next]))
        ++next;
    qsizetype previous = next - 1;
    while (previous >= 0 && !drawable(buffer[previous]))
        --previous;
    if (next == count || previous < 0)
        return lastValue;
    const TrendHistory::Sample &a = buffer[previous];
    const TrendHistory::Sample &b = buffer[next];
    double d = double(b.tMs) - double(a.tMs);
    if (d < 2)
        d = 1;
    return (double(end) - double(a.tMs)) / d * (b.value - a.value) + a.value;
}

// The sample a step curve starts from: the last drawn one before the window
// start, or the first drawn one when none is; the count when nothing is
// drawn. Scanned, not searched: after a stamp stepping back the buffer is
// not sorted.
qsizetype stepStart(const TrendHistory::Buffer &buffer, qint64 start)
{
    const qsizetype count = qsizetype(buffer.size());
    if (buffer.inOrder()) {
        const qsizetype h = TrendHistory::firstAtOrAfter(buffer, start);
        for (qsizetype i = h - 1; i >= 0; --i) {
            if (drawable(buffer[i]))
                return i;
        }
        qsizetype i = h;
        while (i < count && !drawable(buffer[i]))
            ++i;
        return i;
    }
    qsizetype last = -1;
    qsizetype i = 0;
    for (; i < count; ++i) {
        if (!drawable(buffer[i]))
            continue;
        if (buffer[i].tMs >= start)
            break;
        last = i;
    }
    return last >= 0 ? last : i;
}
} // namespace

void TrendCurve::linearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                              QList<QPoint> &points)
{
    points.clear();
    const auto entry = linearEntry(buffer, scale.windowStartMs());
    if (!entry)
        return;
    const qint64 end = scale.windowEndMs();
    points.append(QPoint(scale.xForFraction(0.0), scale.yOfValue(entry->edge)));
    double lastValue = entry->edge;
    for (auto it = buffer.begin() + entry->next; it != buffer.end(); ++it) {
        if (!drawable(*it))
            continue;
        if (it->tMs > end)
            break;
        points.append(QPoint(scale.xOfTime(it->tMs), scale.yOfValue(it->value)));
        lastValue = it->value;
    }
    const QPoint tail(scale.plot().right(),
                      scale.yOfValue(linearExit(buffer, scale.windowEndMs(), lastValue)));
    if (points.last() != tail)
        points.append(tail);
}

void TrendCurve::stepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                           QList<QLine> &lines)
{
    lines.clear();
    const qsizetype count = qsizetype(buffer.size());
    const qint64 start = scale.windowStartMs();
    const qint64 end = scale.windowEndMs();
    const qsizetype j = stepStart(buffer, start);
    if (j == count)
        return;
    int cx = scale.xOfTime(std::max(buffer[j].tMs, start));
    int cy = scale.yOfValue(buffer[j].value);
    for (qsizetype m = j + 1; m < count; ++m) {
        if (!drawable(buffer[m]))
            continue;
        if (buffer[m].tMs > end)
            break;
        if (buffer[m].tMs < start)
            continue;
        const int x = scale.xOfTime(buffer[m].tMs);
        const int y = scale.yOfValue(buffer[m].value);
        if (x > cx)
            lines.append(QLine(cx, cy, x, cy));
        if (y != cy)
            lines.append(QLine(x, cy, x, y));
        cx = x;
        cy = y;
    }
    if (cx < scale.plot().right())
        lines.append(QLine(cx, cy, scale.plot().right(), cy));
}

namespace {
// The pixel columns of a curve, filled in the order of its points and turned
// into the lines of TrendCurve::columnLinearLines or columnStepLines as each
// column is left. Values are kept instead of pixels: a column's highest and
// lowest pixel are those of its highest and lowest value (NaN and no number
// at all on the bottom edge), because TrendScale::yOfValue keeps the order
// of values: a higher value is never drawn below a lower one. A finite range
// maps linearly and clamps; a range with an infinite end or span puts every
// value on the bottom edge.
class CurveColumns
{
public:
    enum class Style { Linear, Step };

    CurveColumns(const TrendScale &scale, QList<QLine> &lines, Style style)
        : m_scale(scale)
        , m_lines(lines)
        , m_steps(style == Style::Step)
    {}

    // Called for every run: times inside the current column's known range
    // (m_firstMs > m_lastMs while no column is open) skip the mapping.
    Q_ALWAYS_INLINE void add(qint64 tMs, double first, double last, double lo, double hi,
                             bool hasNaN)
    {
        if (tMs < m_firstMs || tMs > m_lastMs) [[unlikely]]
            enter(tMs, first);
        extend(last, lo, hi, hasNaN);
    }
    // One sample's value at a time.
    void addValue(qint64 tMs, double value)
    {
        const bool nan = std::isnan(value);
        add(tMs, value, value, nan ? inf : value, nan ? -inf : value, nan);
    }
    // A point placed by pixel, not by time (the hold to the right edge).
    void addAt(int x, double value)
    {
        if (!m_open || x != m_x) {
            open(x, value);
            m_firstMs = 1;
            m_lastMs = 0; // no time maps here
        }
        const bool nan = std::isnan(value);
        extend(value, nan ? inf : value, nan ? -inf : value, nan);
    }
    void finish()
    {
        if (m_open)
            close();
        m_open = false;
    }
    // Steps: the last value held from its column to x.
    void holdTo(int x)
    {
        if (m_hasPrevious && m_previousX < x)
            m_lines.append(QLine(m_previousX, m_previousLastY, x, m_previousLastY));
    }

private:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    Q_NEVER_INLINE void enter(qint64 tMs, double first)
    {
        const int x = m_scale.xOfTime(tMs);
        // A time stepping back (the wall clock set back, a recording whose
        // times run backwards) opens a column to the left, as the pen of the
        // literal form moves there.
        if (!m_open || x != m_x) {
            open(x, first);
            m_firstMs = tMs;
            m_lastMs = lastTimeInColumn(x, tMs);
        } else {
            m_firstMs = std::min(m_firstMs, tMs);
            m_lastMs = std::max(m_lastMs, tMs);
        }
    }
    void open(int x, double first)
    {
        if (m_open)
            close();
        m_open = true;
        m_x = x;
        m_first = first;
        m_lo = inf;
        m_hi = -inf;
        m_hasNaN = false;
    }
    Q_ALWAYS_INLINE void extend(double last, double lo, double hi, bool hasNaN)
    {
        m_last = last;
        m_lo = lo < m_lo ? lo : m_lo;
        m_hi = hi > m_hi ? hi : m_hi;
        m_hasNaN |= hasNaN;
    }
    // The last millisecond that maps to column x, found from the mapping's
    // inverse and checked against the mapping itself; t when the check fails
    // (the column then maps each later time anew).
    qint64 lastTimeInColumn(int x, qint64 tMs) const
    {
        const QRect &plot = m_scale.plot();
        const double columns = std::max(plot.width() - 1, 1);
        const double fraction = (x - plot.left() + 0.5) / columns;
        if (!(fraction < 1.0))
            return tMs >= m_scale.windowEndMs() ? tMs : m_scale.windowEndMs();
        qint64 next =
            m_scale.windowStartMs() + qint64(std::ceil(fraction * double(m_scale.windowMs())));
        for (int i = 0; i < 3 && next - 1 > tMs && m_scale.xOfTime(next - 1) > x; ++i)
            --next;
        for (int i = 0;
             i < 3 && next < std::numeric_limits<qint64>::max() && m_scale.xOfTime(next) <= x; ++i)
            ++next;
        const qint64 last = next - 1;
        return last > tMs && m_scale.xOfTime(last) == x ? last : tMs;
    }
    void close()
    {
        constexpr double bottom = -inf;
        const int firstY = m_scale.yOfValue(m_first);
        const int lastY = m_scale.yOfValue(m_last);
        int low = m_scale.yOfValue(m_lo <= m_hi ? m_hi : bottom);
        int high = m_scale.yOfValue(m_hasNaN || m_lo > m_hi ? bottom : m_lo);
        if (m_steps) {
            // The pen enters at the height it held, covers every height it
            // took here, and holds that height only on its way right: a move
            // left draws no hold.
            if (m_hasPrevious) {
                low = std::min(low, m_previousLastY);
                high = std::max(high, m_previousLastY);
                if (m_x > m_previousX)
                    m_lines.append(QLine(m_previousX, m_previousLastY, m_x, m_previousLastY));
            }
        } else if (m_hasPrevious) {
            const int shareLow = std::max(low, m_previousLow);
            const int shareHigh = std::min(high, m_previousHigh);
            const bool covered = std::abs(m_x - m_previousX) <= 1 && m_previousLastY > shareLow
                                 && m_previousLastY < shareHigh && firstY > shareLow
                                 && firstY < shareHigh;
            if (!covered)
                m_lines.append(QLine(m_previousX, m_previousLastY, m_x, firstY));
        }
        if (low < high)
            m_lines.append(QLine(m_x, low, m_x, high));
        m_hasPrevious = true;
        m_previousX = m_x;
        m_previousLastY = lastY;
        m_previousLow = low;
        m_previousHigh = high;
    }

    const TrendScale &m_scale;
    QList<QLine> &m_lines;
    const bool m_steps;
    bool m_open = false;
    int m_x = 0;
    qint64 m_firstMs = 1;
    qint64 m_lastMs = 0;
    double m_first = 0;
    double m_last = 0;
    double m_lo = 0;
    double m_hi = 0;
    bool m_hasNaN = false;
    bool m_hasPrevious = false;
    int m_previousX = 0;
    int m_previousLastY = 0;
    int m_previousLow = 0;
    int m_previousHigh = 0;
};
} // namespace

namespace {
// A walk for lines near some pixel columns starts this many columns before
// them and ends this many after: lines of a column depend on its
// neighbours, and the column the walk starts in lacks its earlier samples.
constexpr int walkMargin = 4;

// Where the walk for lines from column firstX on starts: the last sample a
// curve draws before the time of a column walkMargin to the left, when
// that lies inside the window; -1 when the walk starts at the window start.
qsizetype walkStart(const TrendHistory::Buffer &buffer, const TrendScale &scale, int firstX)
{
    if (!buffer.inOrder() || firstX <= scale.plot().left() + walkMargin)
        return -1;
    qsizetype p = TrendHistory::firstAtOrAfter(buffer, scale.timeAtX(firstX - walkMargin)) - 1;
    while (p >= 0 && !drawable(buffer[p]))
        --p;
    return p >= 0 && buffer[p].tMs >= scale.windowStartMs() ? p : -1;
}

// The last time the walk for lines up to column endX - 1 needs: that of the
// column walkMargin to the right, or the window end.
qint64 walkEnd(const TrendScale &scale, int endX)
{
    if (endX > scale.plot().right() - walkMargin)
        return scale.windowEndMs();
    return scale.timeAtX(endX + walkMargin);
}

// Hands columns the drawable samples from index from on, one by one or as
// whole runs, skipping those before notBefore, up to the window end; past
// the end of the columns asked for (stop), one more gives the last of them
// its join to the right. True when the walk ended there, false when the
// samples ran out first. lastValue is the value of the last sample walked.
bool feedColumns(const TrendHistory::Buffer &buffer, qsizetype from, qint64 notBefore, qint64 end,
                 qint64 stop, CurveColumns &columns, double &lastValue)
{
    bool stopped = false;
    buffer.walkFrom(
        from,
        [&](const TrendHistory::Sample &s) {
            if (!drawable(s))
                return true;
            if (s.tMs > end)
                return false;
            if (s.tMs >= notBefore)
                columns.addValue(s.tMs, s.value);
            lastValue = s.value;
            if (s.tMs > stop) {
                stopped = true;
                return false;
            }
            return true;
        },
        [&](const TrendHistory::Buffer::Run &run, qsizetype) {
            if (!run.drawable)
                return true;
            if (run.tMs > end)
                return false;
            if (run.tMs >= notBefore)
                columns.add(run.tMs, run.first, run.last, run.lo, run.hi, run.hasNaN);
            lastValue = run.last;
            if (run.tMs > stop) {
                stopped = true;
                return false;
            }
            return true;
        });
    return stopped;
}
} // namespace

void TrendCurve::columnLinearLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                   QList<QLine> &lines, int firstX, int endX)
{
    lines.clear();
    const qint64 start = scale.windowStartMs();
    const qint64 end = scale.windowEndMs();
    const qint64 stop = walkEnd(scale, endX);
    CurveColumns columns(scale, lines, CurveColumns::Style::Linear);
    qsizetype next = walkStart(buffer, scale, firstX);
    double lastValue = 0;
    if (next >= 0) {
        lastValue = buffer[next].value;
        columns.addValue(buffer[next].tMs, lastValue);
        ++next;
    } else {
        const auto entry = linearEntry(buffer, start);
        if (!entry)
            return;
        next = entry->next;
        lastValue = entry->edge;
        columns.addValue(start, lastValue);
    }
    const bool stopped = feedColumns(buffer, next, std::numeric_limits<qint64>::min(), end, stop,
                                     columns, lastValue);
    // Held to the right edge, or running on to a sample past it.
    if (!stopped)
        columns.addAt(scale.plot().right(), linearExit(buffer, end, lastValue));
    columns.finish();
}

void TrendCurve::columnStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                 QList<QLine> &lines, int firstX, int endX)
{
    lines.clear();
    const qint64 start = scale.windowStartMs();
    const qint64 end = scale.windowEndMs();
    const qint64 stop = walkEnd(scale, endX);
    qsizetype j = walkStart(buffer, scale, firstX);
    if (j < 0)
        j = stepStart(buffer, start);
    if (j == qsizetype(buffer.size()))
        return;
    CurveColumns columns(scale, lines, CurveColumns::Style::Step);
    columns.addValue(std::max(buffer[j].tMs, start), buffer[j].value);
    double lastValue = 0;
    const bool stopped = feedColumns(buffer, j + 1, start, end, stop, columns, lastValue);
    columns.finish();
    if (!stopped)
        columns.holdTo(scale.plot().right());
}

std::optional<std::pair<double, double>> TrendCurve::shownExtent(const TrendHistory &history,
                                                                 const QStringList &bases,
                                                                 const QSet<QString> &hidden,
                                                                 qint64 windowStartMs, bool step,
                                                                 qint64 windowEndMs)
{
    std::optional<std::pair<double, double>> extent =
        windowEndMs == std::numeric_limits<qint64>::max()
            ? history.visibleExtent(bases, hidden, windowStartMs)
            : history.extentBetween(bases, hidden, windowStartMs, windowEndMs);
    for (const QString &base : bases) {
        const TrendHistory::Buffer *buffer = history.buffer(base);
        if (!buffer || hidden.contains(base))
            continue;
        // A curve whose first sample in the window lies on its start shows
        // nothing older there.
        std::optional<double> edge;
        if (step) {
            const qsizetype j = stepStart(*buffer, windowStartMs);
            if (j < qsizetype(buffer->size()) && (*buffer)[j].tMs < windowStartMs)
                edge = (*buffer)[j].value;
        } else if (const auto entry = linearEntry(*buffer, windowStartMs)) {
            if (entry->next == qsizetype(buffer->size())
                || (*buffer)[entry->next].tMs > windowStartMs)
                edge = entry->edge;
        }
        if (!edge || !std::isfinite(*edge))
            continue;
        extent =
            extent ? std::make_pair(std::min(extent->first, *edge), std::max(extent->second, *edge))
                   : std::make_pair(*edge, *edge);
    }
    return extent;
}
