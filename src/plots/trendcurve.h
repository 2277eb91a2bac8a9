#pragma once

#include "plots/trendhistory.h"

#include <QLine>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QStringList>

#include <climits>
#include <limits>
#include <optional>
#include <utility>

class TrendScale;

// The pixel geometry of one trend curve, in two forms per style. The
// literal form follows every stored sample and is the reference. The column
// form keeps, per pixel column, only what can be seen at that column (its
// first, last, lowest and highest point), which covers the same pixels with
// a small fraction of the vertices; it is gathered while the buffer's runs
// are walked, so it costs per millisecond of the window, not per sample.
// Each fills a list given by the caller (emptied first), so that its
// capacity is reused. Infinite values are passed over as if they had not
// been stored (TrendHistory::isDrawable).
class TrendCurve
{
public:
    // Linear style, literal: from the value at the left edge (interpolated at
    // the window start) through every visible sample, held to the right
    // edge. Fewer than two points draw nothing.
    static void linearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                             QList<QPoint> &points);
    // Linear style by columns: the polyline of linearPoints as separate
    // strokes, per pixel column one vertical line over the lowest to the
    // highest point in it, and one line joining the last point of a column to
    // the first of the next. A joining line whose ends both lie strictly
    // inside the vertical span of both columns is left out: the two vertical
    // strokes already cover it.
    // Given the logical pixel columns firstX .. endX - 1, only the lines
    // that can cover pixels there need to be right: the walk then starts and
    // stops a few columns around them, so its cost follows the columns
    // asked for (buffers out of order are walked from the window start).
    static void columnLinearLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                  QList<QLine> &lines, int firstX = INT_MIN, int endX = INT_MAX);

    // Step style, literal: horizontal holds and vertical jumps, one line per
    // stroke.
    static void stepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                          QList<QLine> &lines);
    // Step style by columns: the same steps with all jumps inside one pixel
    // column merged into one vertical line spanning them. A stamp stepping
    // back moves the pen left without a hold, as in the literal form.
    static void columnStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                QList<QLine> &lines, int firstX = INT_MIN, int endX = INT_MAX);

    // The value range the listed, not hidden curves show in the window from
    // windowStartMs on: the samples stored in it and, where a curve enters
    // the window from an older sample, the value it shows at the left edge
    // (held in the step style, interpolated in the linear one). A signal
    // that stays constant for longer than the window thus keeps its place
    // on the scale. Empty when no finite value shows. A window ending
    // before the newest samples (a frozen view) counts only those up to
    // windowEndMs.
    static std::optional<std::pair<double, double>>
    shownExtent(const TrendHistory &history, const QStringList &bases, const QSet<QString> &hidden,
                qint64 windowStartMs, bool step,
                qint64 windowEndMs = std::numeric_limits<qint64>::max());
};
