#pragma once

#include "plots/trendhistory.h"

#include <optional>

// What the two cursors of a trend plot read off one curve: its value at A
// and at B, and the lowest, highest and mean value of the curve between
// them. Values are read the way the curve is drawn: a step curve holds each
// sample until the next one (so its mean weighs each value by how long it
// was held), a linear curve runs straight from sample to sample (its mean is
// the area under those lines over the time between the cursors). Values
// that are not finite are left out, as if that stretch had no data.
struct CursorStatistics
{
    double atA = 0.0;
    double atB = 0.0;
    double min = 0.0;
    double max = 0.0;
    double mean = 0.0;
    double difference() const { return atB - atA; }

    enum class Style { Linear, Step };

    // Empty when the curve has no finite value anywhere between the cursors,
    // or at either cursor (before the first sample a curve has no value).
    // The cursors may be given in either order; atA is the value at aMs.
    static std::optional<CursorStatistics> of(const TrendHistory::Buffer &buffer, qint64 aMs,
                                              qint64 bMs, Style style);
    // The curve's value at a time, as drawn; empty before the first sample,
    // and after the last one a linear curve holds it as a step curve does.
    static std::optional<double> valueAt(const TrendHistory::Buffer &buffer, qint64 tMs,
                                         Style style);
};
