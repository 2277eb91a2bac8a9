#include "viewrange.h"

#include <algorithm>
#include <cmath>

namespace {
// One notch zooms by this much; pans by a tenth of the span.
constexpr double notchZoom = 0.8;
constexpr double notchPan = 0.1;
constexpr double notch = 120.0;

bool usable(const ViewRange &range)
{
    return std::isfinite(range.lo) && std::isfinite(range.hi) && range.hi >= range.lo;
}
} // namespace

ViewRange ViewRange::clampedTo(const ViewRange &bounds) const
{
    if (!usable(bounds) || !usable(*this))
        return *this;
    const double width = std::min(span(), bounds.span());
    double from = std::clamp(lo, bounds.lo, bounds.hi - width);
    return {from, from + width};
}

ViewRange ViewRange::zoomedAbout(double anchor, double factor, const ViewRange &bounds,
                                 double minSpan) const
{
    if (!(factor > 0.0) || !std::isfinite(factor) || !usable(bounds) || !usable(*this))
        return *this;
    const double width =
        std::min(std::max(span() * factor, std::min(minSpan, bounds.span())), bounds.span());
    anchor = std::isnan(anchor) ? (lo + hi) / 2 : std::clamp(anchor, lo, hi);
    // The anchor keeps its share of the range: what lay at 30 % of the
    // width lies there after the zoom.
    const double share = span() > 0 ? (anchor - lo) / span() : 0.5;
    const double from = anchor - share * width;
    return ViewRange{from, from + width}.clampedTo(bounds);
}

ViewRange ViewRange::pannedBy(double delta, const ViewRange &bounds) const
{
    if (!std::isfinite(delta))
        return *this;
    return ViewRange{lo + delta, hi + delta}.clampedTo(bounds);
}

double ViewRange::wheelZoomFactor(int angle)
{
    return std::pow(notchZoom, angle / notch);
}

double ViewRange::wheelPanFraction(int angle)
{
    return notchPan * angle / notch;
}
