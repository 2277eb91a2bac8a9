#pragma once

#include "plots/trendhistory.h"
#include "widgets/plots/trendcurvelayer.h"

#include <QLine>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <limits>
#include <vector>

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
    enum class Style { Linear, Step };

    struct Curve
    {
        const TrendHistory::Buffer *buffer = nullptr;
        QPen pen;
    };

    // Draws the curves of a paint, later ones over earlier ones, in the fast
    // form over an area of the target (as begin, the curves' draw calls and
    // end would). A live plot moves by a column or two between paints while
    // its curves stay the same: when the scale is aligned to columns and only
    // its window moved since the last call (same area, range and curves, the
    // history's revision unchanged, the window not moved back), the layer of
    // that call is moved along with it and only the columns whose strokes
    // changed are drawn again: where the curves enter the window at the left
    // and from each curve's last sample of that call on. Otherwise, or
    // without reuse (the plain path that the kept one is checked against),
    // everything is drawn.
    void drawCurves(QPainter &target, const QRect &area, const TrendScale &scale,
                    const QList<Curve> &curves, Style style, quint64 revision, bool reuse = true);
    // Columns the last drawCurves drew again (all of them when nothing was
    // kept), for inspection.
    int redrawnColumns() const { return m_redrawnColumns; }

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
    void rasterizeLinear(const QList<QLine> &lines, const QPen &pen);
    void rasterizeStep(const QList<QLine> &lines, const QPen &pen);
    void strokeLongJoins(const QPen &pen);
    // What the layer kept from the last drawCurves was drawn for.
    struct Kept
    {
        bool valid = false;
        QRect area;
        qreal ratio = 0;
        QRect plot;
        double lo = 0;
        double hi = 0;
        qint64 windowMs = 0;
        double endColumn = 0;
        Style style = Style::Linear;
        quint64 revision = 0;
        std::vector<const TrendHistory::Buffer *> buffers;
        std::vector<QPen> pens;
        // Per curve the stamp of its last sample drawn, the least qint64 when
        // none was.
        std::vector<qint64> lastMs;
    };

    TrendCurveLayer m_layer;
    QPainter *m_target = nullptr;
    // Reused from paint to paint so that drawing allocates nothing once the
    // buffers have grown to the plot's size.
    QList<QPoint> m_points;
    QList<QLine> m_lines;
    QList<QLine> m_long;
    QList<QPoint> m_chain;
    Kept m_kept;
    int m_redrawnColumns = 0;
};
