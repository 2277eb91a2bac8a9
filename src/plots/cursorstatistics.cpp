/*
 * Reads a curve at two cursor times and sums up the stretch between them. valueAt() finds the
 * sample holding at a time and, for a linear curve, interpolates towards the next; of() calls it
 * for both cursors, then walks the samples between them in time order, gathering extremes and a
 * time-weighted area that gives the mean.
 */
#include "cursorstatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Index of the last sample stamped at or before tMs, -1 when there is none.
qsizetype lastAtOrBefore(const TrendHistory::Buffer &buffer, qint64 tMs)
{
    // tMs + 1 below would overflow here, and no stamp can be later, so the newest sample is the
    // answer.
    if (tMs == std::numeric_limits<qint64>::max())
        return qsizetype(buffer.size()) - 1;
    return TrendHistory::firstAtOrAfter(buffer, tMs + 1) - 1;
}
} // namespace

std::optional<double> CursorStatistics::valueAt(const TrendHistory::Buffer &buffer, qint64 tMs,
                                                Style style)
{
    const qsizetype p = lastAtOrBefore(buffer, tMs);
    if (p < 0)
        return std::nullopt;
    const TrendHistory::Sample &before = buffer[p];
    if (style == Style::Step || before.tMs == tMs || p + 1 >= qsizetype(buffer.size()))
        return before.value;
    const TrendHistory::Sample &after = buffer[p + 1];
    // The next sample is stamped after tMs, so the divisor is above zero. Samples 10 at 100 ms and
    // 20 at 200 ms give share 0.25 and value 12.5 at 125 ms.
    const double share =
        (double(tMs) - double(before.tMs)) / (double(after.tMs) - double(before.tMs));
    return before.value + share * (after.value - before.value);
}

std::optional<CursorStatistics> CursorStatistics::of(const TrendHistory::Buffer &buffer, qint64 aMs,
                                                     qint64 bMs, Style style)
{
    const std::optional<double> atA = valueAt(buffer, aMs, style);
    const std::optional<double> atB = valueAt(buffer, bMs, style);
    if (!atA || !atB || !std::isfinite(*atA) || !std::isfinite(*atB))
        return std::nullopt;
    const qint64 from = std::min(aMs, bMs);
    const qint64 to = std::max(aMs, bMs);

    CursorStatistics result;
    result.atA = *atA;
    result.atB = *atB;
    result.min = std::min(*atA, *atB);
    result.max = std::max(*atA, *atB);
    double area = 0.0;
    double covered = 0.0; // milliseconds with a finite value
    // The curve from one point to the next: the cursors' own values at the
    // ends and every sample strictly between them.
    qint64 lastT = from;
    double lastV = aMs <= bMs ? *atA : *atB;
    const auto piece = [&](qint64 t, double v) {
        const double dt = double(t) - double(lastT);
        const bool finiteHold = std::isfinite(lastV);
        // A step needs only its held value to be finite, a linear piece both ends; otherwise the
        // stretch adds neither area nor time.
        if (dt > 0 && finiteHold && (style == Style::Step || std::isfinite(v))) {
            // From 2 to 4 over 10 ms adds 20 as a step, 30 as a line.
            area += dt * (style == Style::Step ? lastV : (lastV + v) / 2);
            covered += dt;
        }
        if (std::isfinite(v)) {
            result.min = std::min(result.min, v);
            result.max = std::max(result.max, v);
        }
        lastT = t;
        lastV = v;
    };
    // Samples stamped exactly at either cursor are left out, as atA and atB already stand for
    // them.
    for (qsizetype i = lastAtOrBefore(buffer, from) + 1; i < qsizetype(buffer.size()); ++i) {
        const TrendHistory::Sample &sample = buffer[i];
        if (sample.tMs >= to)
            break;
        piece(sample.tMs, sample.value);
    }
    piece(to, aMs <= bMs ? *atB : *atA);
    // Nothing is covered when both cursors share one time, which would divide by zero.
    result.mean = covered > 0 ? area / covered : result.atA;
    return result;
}
