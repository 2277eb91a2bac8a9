#pragma once

// The part of one plot axis a user zoomed or panned to: lo .. hi of a wider
// extent (the bounds) it never leaves. Zooming keeps the value under the
// pointer where it is on screen; panning keeps the width. Results always lie
// inside the bounds and are never narrower than the minimum span asked for
// (or the bounds, when those are narrower still). Plain values in and out,
// so the trend plot's time axis and value axis and both X/Y axes share it.
struct ViewRange
{
    double lo = 0.0;
    double hi = 1.0;

    double span() const { return hi - lo; }
    bool operator==(const ViewRange &other) const { return lo == other.lo && hi == other.hi; }
    bool operator!=(const ViewRange &other) const { return !(*this == other); }
    bool contains(const ViewRange &other) const { return lo <= other.lo && other.hi <= hi; }

    // factor < 1 zooms in, > 1 out; anchor is the value under the pointer
    // (clamped into the range). A factor that is not a positive number, or
    // bounds that are not finite, leave the range as it is.
    ViewRange zoomedAbout(double anchor, double factor, const ViewRange &bounds,
                          double minSpan) const;
    // Moves by delta, stopping at the bounds.
    ViewRange pannedBy(double delta, const ViewRange &bounds) const;
    // The same width inside the bounds (narrowed to them when wider).
    ViewRange clampedTo(const ViewRange &bounds) const;

    // The zoom factor of a wheel turn: angle is the wheel's delta in eighths
    // of a degree (120 a notch); turning away from the user zooms in.
    static double wheelZoomFactor(int angle);
    // The share of the span one wheel turn pans by, signed like the angle.
    static double wheelPanFraction(int angle);
};
