#pragma once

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
    // The plot area of a widget of the given size; a side that would be
    // smaller than one pixel is 0.
    static QRect plotRect(const QSize &widgetSize, int leftAxis, int margin, int topPad,
                          int bottomPad);

    // windowMs below 1 is treated as 1 ms; hi <= lo is widened to lo + 1.
    TrendScale(const QRect &plot, qint64 nowMs, int windowMs, double lo, double hi);

    const QRect &plot() const { return m_plot; }
    qint64 nowMs() const { return m_now; }
    qint64 windowMs() const { return m_window; }
    qint64 windowStartMs() const { return m_now - m_window; }
    qint64 windowEndMs() const { return m_now; }
    double lo() const { return m_lo; }
    double hi() const { return m_hi; }
    double span() const { return m_hi - m_lo; }

    // Inline: curves map every visible sample through these.
    int xForFraction(double fraction) const
    {
        const double f = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
        // f >= 0, so adding one half and truncating rounds halves away from 0.
        return m_plot.left() + int(m_xScale * f + 0.5);
    }
    int xOfTime(qint64 tMs) const
    {
        return xForFraction(double(tMs - windowStartMs()) / double(m_window));
    }
    // NaN maps to the bottom edge; values outside the range are clamped.
    int yOfValue(double value) const
    {
        const double f = (value - m_lo) / (m_hi - m_lo);
        if (!(f > 0.0)) // also NaN
            return m_plot.bottom();
        return m_plot.bottom() - int(m_plot.height() * (f > 1.0 ? 1.0 : f));
    }
    qint64 timeAtX(int x) const;

    // The value range drawn: the manual bounds, or with autoscale the extent
    // of the visible data padded by a tenth (a constant widened to +-1
    // around it, no data at all -1 to 1).
    static std::pair<double, double>
    valueRange(bool autoscale, double yMin, double yMax,
               const std::optional<std::pair<double, double>> &extent);

    // gridLines below 1 draws a single division: the edges only.
    static int divisions(int gridLines) { return gridLines < 1 ? 1 : gridLines; }
    // Time tick label i of n over a window: seconds before now, "-10.000s".
    static QString timeTickLabel(int windowMs, int i, int n);
    static QString valueText(double value);
    // Whether the value label of division i is drawn: not at the two ends
    // (they carry the range labels) and not at exactly 0 (the zero line's).
    static bool showsValueLabel(double value, double lo, double hi);

private:
    QRect m_plot;
    qint64 m_now;
    qint64 m_window;
    double m_lo;
    double m_hi;
    double m_xScale;
};
