#pragma once

#include <QRect>

#include <optional>
#include <utility>

// Maps the value ranges of an X/Y plot onto the pixels of its plot area and
// gives the values of its axis labels. Any finite range from a layout file is
// safe here: spans that overflow a double, ranges too narrow for lo + 1 to
// differ from lo, and values outside or infinite all land on the plot area.
class XYScale
{
public:
    struct Range
    {
        double lo = -1.0;
        double hi = 1.0;
        bool operator==(const Range &other) const { return lo == other.lo && hi == other.hi; }
    };

    // The range an axis is drawn with: the extent of the points when
    // autoscaled and there is one, otherwise the configured bounds; either
    // way hi is raised above lo (to lo + 1 where that differs from lo).
    static Range axisRange(bool autoscale, double min, double max,
                           const std::optional<std::pair<double, double>> &extent);

    // plot is the area inside the frame: x runs from its left to its right
    // column, y from its bottom row up to its top row.
    XYScale(const QRect &plot, const Range &x, const Range &y);

    const QRect &plot() const { return m_plot; }
    const Range &xRange() const { return m_x; }
    const Range &yRange() const { return m_y; }

    // Values outside the range are pinned to the edge; NaN lies on the left
    // or bottom edge.
    int xOf(double value) const { return m_plot.left() + int(m_xPixels * fraction(value, m_x)); }
    int yOf(double value) const { return m_plot.bottom() - int(m_yPixels * fraction(value, m_y)); }
    // Column of grid line d of divisions (0 is the left edge), row of grid
    // line i (0 is the top edge).
    int gridX(int d, int divisions) const { return m_plot.left() + int(m_xPixels * d / divisions); }
    int gridY(int i, int divisions) const { return m_plot.top() + int(m_yPixels * i / divisions); }

    // The value a fraction t of the way from one end to the other.
    static double along(double from, double to, double t);
    // Position of value in the range as a fraction clamped to 0 .. 1.
    static double fraction(double value, const Range &range);

private:
    QRect m_plot;
    Range m_x;
    Range m_y;
    double m_xPixels;
    double m_yPixels;
};
