#pragma once

#include "plots/trendhistory.h"
#include "widgets/plots/trendcurvelayer.h"

#include <QLine>
#include <QList>
#include <QPoint>

class QPainter;
class QPen;
class TrendScale;

// Strokes the trend curves of one paint into a layer laid over the plot at
// the end. Detailed drawing follows every sample as one path (or one stroke
// per step); it is kept as the reference the fast drawing is measured and
// compared against. Fast drawing uses the column form of TrendCurve, written
// into the layer's pixels with the coverage antialiasing gives them; only
// long slanted joins (sparse data) go through the painter.
class TrendCurvePainter
{
public:
    enum class Detail { Fast, EverySample };

    // Starts the curves of a paint over an area of the target: the plot area,
    // or the part of it being painted. Strokes outside it are not drawn.
    void begin(QPainter &target, const QRect &area);
    void drawLinear(const TrendHistory::Buffer &buffer, const TrendScale &scale, const QPen &pen,
                    Detail detail = Detail::Fast);
    void drawStep(const TrendHistory::Buffer &buffer, const TrendScale &scale, const QPen &pen,
                  Detail detail = Detail::Fast);
    // Lays the curves drawn since begin over the target.
    void end();

private:
    void strokeLongJoins(const QPen &pen);

    TrendCurveLayer m_layer;
    QPainter *m_target = nullptr;
    // Reused from paint to paint so that drawing allocates nothing once the
    // buffers have grown to the plot's size.
    QList<QPoint> m_points;
    QList<QLine> m_lines;
    QList<QLine> m_long;
    QList<QPoint> m_chain;
};
