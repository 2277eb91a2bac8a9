#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

// Maps between a trend plot's time window and value range and the pixels of
// its plot area, and formats the labels of its axes. Pure geometry, so the
// same numbers serve drawing, hover and mouse handling.
class TrendScale
{
public:
    // Layout integers (margins, axis widths) come from files unchecked. They
    // are bounded to a range far beyond any screen, so that the sums placing
    // the plot area and its labels stay far inside int.
    static constexpr int maxLayoutPixels = 1 << 26;
    static int layoutPixels(int value)
    {
        return std::clamp(value, -maxLayoutPixels, maxLayoutPixels);
    }

    // The plot area of a widget of the given size, from layout integers
    // bounded by layoutPixels (leftAxis by twice that above); a side that
    // would be smaller than one pixel is 0.
    static QRect plotRect(const QSize &widgetSize, int leftAxis, int margin, int topPad,
                          int bottomPad);

    // windowMs below 1 is treated as 1 ms; hi <= lo is widened to lo + 1 (or
    // to the next larger double where adding 1 changes nothing). Bounds
    // beyond the largest double are taken as the largest.
    TrendScale(const QRect &plot, qint64 nowMs, int windowMs, double lo, double hi);
    // The same window with times placed on a grid of pixel columns fixed in
    // time (column c holds the times nearest c x windowMs / (width - 1)),
    // the right edge on the first column at or after nowMs. A time then
    // keeps its column from one paint to the next while the window moves by
    // whole columns, so a curve drawn once only moves. Which times the
    // window holds is unchanged: nowMs - windowMs to nowMs. Times far beyond
    // what a double counts exactly in columns get the plain scale.
    static TrendScale columnAligned(const QRect &plot, qint64 nowMs, int windowMs, double lo,
                                    double hi);

    const QRect &plot() const { return m_plot; }
    qint64 nowMs() const { return m_now; }
    qint64 windowMs() const { return m_window; }
    // The moment the time labels, the hover read-out and the marker ages
    // count back from: now, unless a frozen or zoomed view ends before it.
    qint64 referenceNowMs() const { return m_reference; }
    void setReferenceNowMs(qint64 ms) { m_reference = ms; }
    // Now minus the window, or the earliest time a qint64 holds.
    qint64 windowStartMs() const { return m_start; }
    qint64 windowEndMs() const { return m_now; }
    double lo() const { return m_lo; }
    double hi() const { return m_hi; }
    // The value at a fraction of the range down from hi (0: hi, 1: lo); the
    // span itself may be more than a double holds.
    double valueAt(double fraction) const
    {
        return (m_hi * m_shrink - fraction * m_shrunkSpan) / m_shrink;
    }

    // Inline: curves map every visible sample through these.
    int xForFraction(double fraction) const
    {
        const double f = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
        // f >= 0, so adding one half and truncating rounds halves away from 0.
        return m_plot.left() + int(m_xScale * f + 0.5);
    }
    int xOfTime(qint64 tMs) const
    {
        // In doubles: times at the ends of qint64 must not overflow.
        if (!m_aligned)
            return xForFraction((double(tMs) - double(m_start)) / double(m_window));
        // Columns counted back from the right edge; both ends are whole
        // numbers, so a time lands on the same column in every window.
        const double back = m_endColumn - std::floor(double(tMs) / m_msPerColumn + 0.5);
        return m_plot.left() + int(m_xScale - std::clamp(back, 0.0, m_xScale));
    }
    // Whether the window ends on the column grid (columnAligned), and the
    // index of the grid column at its right edge.
    bool aligned() const { return m_aligned; }
    double endColumn() const { return m_endColumn; }
    // NaN maps to the bottom edge; values outside the range are clamped.
    int yOfValue(double value) const
    {
        const double f = (value * m_shrink - m_shrunkLo) / m_shrunkSpan;
        if (!(f > 0.0)) // also NaN
            return m_plot.bottom();
        return m_plot.bottom() - int(m_plot.height() * (f > 1.0 ? 1.0 : f));
    }
    qint64 timeAtX(int x) const;

    // The value range drawn: the manual bounds, or with autoscale the extent
    // of the visible data padded by a tenth (a constant widened to +-1
    // around it, no data at all -1 to 1). The padded range of finite values
    // stays finite.
    static std::pair<double, double>
    valueRange(bool autoscale, double yMin, double yMax,
               const std::optional<std::pair<double, double>> &extent);

    // gridLines below 1 draws a single division: the edges only.
    static int divisions(int gridLines) { return gridLines < 1 ? 1 : gridLines; }
    // The indices i of the divisions i / n (n = divisions(gridLines), 0 to n)
    // drawn along an extent of pixels: every stride-th from 0, and n itself,
    // with the least stride that keeps drawn divisions minDivisionPixels
    // apart. A layout file can ask for millions of divisions, which no plot
    // can show and drawing would take seconds of each paint; the dialog's 2
    // to 12 are all drawn on any plot of a usable size.
    static constexpr int minDivisionPixels = 3;
    static QList<int> drawnDivisions(int gridLines, int extentPixels);
    // Time tick label i of n over a window: seconds before now, "-10.000s";
    // a window ending endBackMs before the reference moment counts from it.
    static QString timeTickLabel(int windowMs, int i, int n, qint64 endBackMs = 0);
    static QString valueText(double value);
    // Whether the value label of division i is drawn: not at the two ends
    // (they carry the range labels) and not at exactly 0 (the zero line's).
    static bool showsValueLabel(double value, double lo, double hi);

private:
    QRect m_plot;
    qint64 m_now;
    qint64 m_reference;
    qint64 m_window;
    qint64 m_start;
    double m_lo;
    double m_hi;
    // Values are mapped as value x m_shrink: 1, or one half where hi - lo
    // is more than a double holds (values from -1e308 to 1e308).
    double m_shrink;
    double m_shrunkLo;
    double m_shrunkSpan;
    double m_xScale;
    bool m_aligned = false;
    double m_msPerColumn = 1.0;
    double m_endColumn = 0.0;
};
