#pragma once

#include "plots/trendhistory.h"

#include <QLine>
#include <QList>
#include <QPoint>

class TrendScale;

// The pixel geometry of one trend curve. The literal forms follow every
// stored sample; the reduced forms keep, per pixel column, only what can be
// seen at that column (first, last, lowest and highest point), which covers
// the same pixels with a small fraction of the vertices. Each fills a list
// given by the caller (emptied first), so that its capacity is reused.
class TrendCurve
{
public:
    // Linear style: from the value at the left edge (interpolated at the
    // window start) through every visible sample, held to the right edge.
    // Fewer than two points draw nothing.
    static void linearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                             QList<QPoint> &points);
    // The same polyline as separate strokes: per pixel column one vertical
    // line over the lowest to the highest point in it, and one line joining
    // the last point of a column to the first of the next. A joining line
    // whose ends both lie strictly inside the vertical span of both columns is left
    // out: the two vertical strokes already cover it.
    static void reducedLinearLines(const QList<QPoint> &points, QList<QLine> &lines);
    // The points of linearPoints with each run of samples on one time stamp
    // cut to its first, highest, lowest and last point: the same columns,
    // spans and joins for reducedLinearLines, in a number of points bounded
    // by the window's milliseconds instead of its samples.
    static void runLinearPoints(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                QList<QPoint> &points);
    // The lines of reducedLinearLines over runLinearPoints, gathered column by
    // column while the runs are walked: a column keeps only the first, last,
    // lowest and highest value that falls on it and maps those four to
    // pixels, so a sample costs a few comparisons and no list entry. points
    // is scratch space for buffers and scales that need the general path.
    static void columnLinearLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                  QList<QLine> &lines, QList<QPoint> &points);

    // Step style: horizontal holds and vertical jumps, one line per stroke.
    static void stepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                          QList<QLine> &lines);
    // The same steps with all jumps inside one pixel column merged into one
    // vertical line spanning them.
    static void reducedStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                 QList<QLine> &lines);
    // The lines of reducedStepLines gathered column by column while the runs
    // are walked, mapping each column's extent and last value to pixels once.
    static void columnStepLines(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                QList<QLine> &lines);
};
