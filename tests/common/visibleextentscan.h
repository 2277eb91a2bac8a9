#pragma once

// The plain way to TrendHistory::visibleExtent, which keeps the extremes of
// its buffers as samples come and go: walk what is stored from the window
// start on, whole runs at a time (a run's extent is that of its samples).

#include "plots/trendhistory.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

inline std::optional<std::pair<double, double>> visibleExtentByScan(const TrendHistory &history,
                                                                    const QStringList &bases,
                                                                    const QSet<QString> &hidden,
                                                                    qint64 windowStartMs)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (const QString &base : bases) {
        const TrendHistory::Buffer *samples =
            hidden.contains(base) ? nullptr : history.buffer(base);
        if (!samples)
            continue;
        samples->walkFrom(
            TrendHistory::firstAtOrAfter(*samples, windowStartMs),
            [&](const TrendHistory::Sample &s) {
                if (std::isfinite(s.value)) {
                    lo = std::min(lo, s.value);
                    hi = std::max(hi, s.value);
                    any = true;
                }
                return true;
            },
            [&](const TrendHistory::Buffer::Run &run, qsizetype) {
                if (run.lo <= run.hi) {
                    lo = std::min(lo, run.lo);
                    hi = std::max(hi, run.hi);
                    any = true;
                }
                return true;
            });
    }
    if (!any)
        return std::nullopt;
    return std::make_pair(lo, hi);
}
