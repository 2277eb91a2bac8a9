#pragma once

#include "widgets/plots/trendhistory.h"

#include <QLine>
#include <QList>
#include <QPoint>

class TrendScale;

// The pixel geometry of one trend curve. The literal forms follow every
// stored sample; the reduced forms keep, per pixel column, only what can be
// seen at that column (first, last, lowest and highest point), which covers
// the same pixels with a small fraction of the vertices.
class TrendCurve
{
public:
    // Linear style: from the value at the left edge (interpolated at the
    // window start) through every visible sample, held to the right edge.
    // Fewer than two points draw nothing.
    static QList<QPoint> linearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale);
    // The same polyline as separate strokes: per pixel column one vertical
    // line over the lowest to the highest point in it, and one line joining
    // the last point of a column to the first of the next. A joining line
    // whose ends both lie strictly inside the vertical span of both columns is left
    // out: the two vertical strokes already cover it.
    static QList<QLine> reducedLinearLines(const QList<QPoint> &points);

    // Step style: horizontal holds and vertical jumps, one line per stroke.
    static QList<QLine> stepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale);
    // The same steps with all jumps inside one pixel column merged into one
    // vertical line spanning them.
    static QList<QLine> reducedStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale);
};
