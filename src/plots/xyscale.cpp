#include "xyscale.h"

#include <cmath>
#include <limits>

namespace {
XYScale::Range widened(double lo, double hi)
{
    if (hi > lo)
        return {lo, hi};
    hi = lo + 1.0;
    // Beyond 2^53 adding 1 changes nothing: take the next double instead,
    // stepping lo down when lo is the largest one.
    if (!(hi > lo))
        hi = std::nextafter(lo, std::numeric_limits<double>::infinity());
    if (!std::isfinite(hi)) {
        hi = lo;
        lo = std::nextafter(hi, -std::numeric_limits<double>::infinity());
    }
    return {lo, hi};
}
} // namespace

XYScale::Range XYScale::axisRange(bool autoscale, double min, double max,
                                  const std::optional<std::pair<double, double>> &extent)
{
    if (autoscale && extent)
        return widened(extent->first, extent->second);
    return widened(min, max);
}

XYScale::XYScale(const QRect &plot, const Range &x, const Range &y)
    : m_plot(plot)
    , m_x(widened(x.lo, x.hi))
    , m_y(widened(y.lo, y.hi))
    , m_xPixels(std::max(plot.width() - 1, 0))
    , m_yPixels(std::max(plot.height() - 1, 0))
{}

double XYScale::along(double from, double to, double t)
{
    const double span = to - from;
    // A span wider than the largest double overflows; the weighted sum
    // does not.
    return std::isfinite(span) ? from + span * t : from * (1.0 - t) + to * t;
}

double XYScale::fraction(double value, const Range &range)
{
    const double span = range.hi - range.lo;
    const double f = std::isfinite(span)
                         ? (value - range.lo) / span
                         : (value / 2 - range.lo / 2) / (range.hi / 2 - range.lo / 2);
    if (!(f > 0.0)) // also NaN
        return 0.0;
    return f < 1.0 ? f : 1.0;
}
