#include "trendcurvepainter.h"

#include "plots/trendcurve.h"
#include "plots/trendscale.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Joins spanning at most this many columns are drawn with the vertical spans.
constexpr int shortJoin = 2;

// The area of an axis-parallel stroke of the given width between two points
// on one vertical or horizontal, with square caps or flat ends.
QRectF strokeArea(const QLine &line, double width, bool squareCap)
{
    const double h = width / 2;
    const double cap = squareCap ? h : 0.0;
    if (line.x1() == line.x2()) {
        const int y1 = std::min(line.y1(), line.y2());
        const int y2 = std::max(line.y1(), line.y2());
        return QRectF(QPointF(line.x1() - h, y1 - cap), QPointF(line.x1() + h, y2 + cap));
    }
    const int x1 = std::min(line.x1(), line.x2());
    const int x2 = std::max(line.x1(), line.x2());
    return QRectF(QPointF(x1 - cap, line.y1() - h), QPointF(x2 + cap, line.y1() + h));
}
} // namespace

void TrendCurvePainter::begin(QPainter &target, const QRect &area)
{
    m_target = &target;
    m_layer.begin(area, target.device() ? target.device()->devicePixelRatio() : 1.0);
}

void TrendCurvePainter::end()
{
    if (!m_target)
        return;
    m_layer.end(*m_target);
    m_target = nullptr;
}

void TrendCurvePainter::drawLinear(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                   const QPen &pen, Detail detail)
{
    if (detail == Detail::EverySample) {
        TrendCurve::linearPoints(buffer, scale, m_points);
        if (m_points.size() < 2)
            return;
        QPainterPath path(m_points.first());
        for (qsizetype i = 1; i < m_points.size(); ++i)
            path.lineTo(m_points[i]);
        QPainter &painter = m_layer.painter();
        painter.setPen(pen);
        painter.drawPath(path);
        return;
    }
    // A single point gives no line and draws nothing.
    TrendCurve::columnLinearLines(buffer, scale, m_lines);
    rasterizeLinear(m_lines, pen);
}

void TrendCurvePainter::rasterizeLinear(const QList<QLine> &lines, const QPen &pen)
{
    // Vertical spans meet their neighbours edge to edge (flat ends, shared
    // pixels covered once); joins between neighbouring columns are short and
    // go with them. Longer joins (sparse data) are stroked by the painter.
    m_layer.beginCurve(pen.color());
    m_long.clear();
    const auto isSpanAt = [&](qsizetype i, int x) {
        return i >= 0 && i < lines.size() && lines[i].x1() == x && lines[i].x2() == x;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QLine &line = lines[i];
        if (line.x1() == line.x2())
            m_layer.addSpan(strokeArea(line, pen.widthF(), false));
        else if (std::abs(line.x2() - line.x1()) <= shortJoin) {
            const bool spanBefore = isSpanAt(i - 1, line.x1());
            const bool spanAfter = isSpanAt(i + 1, line.x2());
            double coveredFrom = 0;
            double coveredTo = 0;
            if (spanBefore && spanAfter && std::abs(line.x2() - line.x1()) == 1) {
                const QLine &before = lines[i - 1];
                const QLine &after = lines[i + 1];
                coveredFrom =
                    std::max(std::min(before.y1(), before.y2()), std::min(after.y1(), after.y2()));
                coveredTo =
                    std::min(std::max(before.y1(), before.y2()), std::max(after.y1(), after.y2()));
            }
            m_layer.addSegment(line.p1(), line.p2(), pen.widthF(), !spanBefore, !spanAfter,
                               coveredFrom, coveredTo);
        } else {
            m_long.append(line);
        }
    }
    m_layer.endCurve();
    strokeLongJoins(pen);
}

// Separate lines meet at their ends, not at joins; runs of joining lines
// that meet end to end (smooth, sparse stretches) are stroked as one
// polyline so their corners get real joins.
void TrendCurvePainter::strokeLongJoins(const QPen &pen)
{
    QPainter &painter = m_layer.painter();
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.setPen(flat);
    m_chain.clear();
    const auto flushChain = [&] {
        if (m_chain.size() > 1)
            painter.drawPolyline(m_chain.constData(), int(m_chain.size()));
        m_chain.clear();
    };
    for (const QLine &line : std::as_const(m_long)) {
        if (m_chain.isEmpty() || m_chain.last() != line.p1()) {
            flushChain();
            m_chain.append(line.p1());
        }
        m_chain.append(line.p2());
    }
    flushChain();
}

void TrendCurvePainter::drawStep(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                 const QPen &pen, Detail detail)
{
    if (detail == Detail::EverySample) {
        TrendCurve::stepLines(buffer, scale, m_lines);
        QPainter &painter = m_layer.painter();
        painter.setPen(pen);
        for (const QLine &line : std::as_const(m_lines))
            painter.drawLine(line);
        return;
    }
    TrendCurve::columnStepLines(buffer, scale, m_lines);
    rasterizeStep(m_lines, pen);
}

void TrendCurvePainter::rasterizeStep(const QList<QLine> &lines, const QPen &pen)
{
    // Every stroke is axis-parallel; each is blended on its own, as separate
    // strokes are.
    const bool squareCap = pen.capStyle() == Qt::SquareCap;
    const double width = pen.widthF();
    const QRgb colour = qPremultiply(pen.color().rgba());
    for (const QLine &line : lines)
        m_layer.fillCovered(strokeArea(line, width, squareCap), colour);
}

namespace {
// A changed sample changes the lines of its column's neighbours too (they
// join it), and a stroke covers pixels up to a width and a half past its
// line: the columns this far around a change may show it.
constexpr int strokeReach = 4;
constexpr qint64 noSample = std::numeric_limits<qint64>::min();

// The last sample a curve draws: at or before the window end. The buffer is
// in order.
qint64 lastDrawnMs(const TrendHistory::Buffer &buffer, qint64 endMs)
{
    qsizetype i = endMs == std::numeric_limits<qint64>::max()
                      ? qsizetype(buffer.size())
                      : TrendHistory::firstAtOrAfter(buffer, endMs + 1);
    while (--i >= 0) {
        if (TrendHistory::isDrawable(buffer[i].value))
            return buffer[i].tMs;
    }
    return noSample;
}

// The column of the first sample a curve draws inside the window, the left
// edge when there is none.
int firstDrawnX(const TrendHistory::Buffer &buffer, const TrendScale &scale)
{
    const qsizetype count = qsizetype(buffer.size());
    for (qsizetype i = TrendHistory::firstAtOrAfter(buffer, scale.windowStartMs()); i < count;
         ++i) {
        if (buffer[i].tMs > scale.windowEndMs())
            break;
        if (TrendHistory::isDrawable(buffer[i].value))
            return scale.xOfTime(buffer[i].tMs);
    }
    return scale.plot().left();
}
} // namespace

void TrendCurvePainter::drawCurves(QPainter &target, const QRect &area, const TrendScale &scale,
                                   const QList<Curve> &curves, Style style, quint64 revision,
                                   bool reuse)
{
    const qreal ratio = target.device() ? target.device()->devicePixelRatio() : 1.0;
    Kept now;
    now.valid = scale.aligned();
    now.area = area;
    now.ratio = ratio;
    now.plot = scale.plot();
    now.lo = scale.lo();
    now.hi = scale.hi();
    now.windowMs = scale.windowMs();
    now.endColumn = scale.endColumn();
    now.style = style;
    now.revision = revision;
    for (const Curve &curve : curves) {
        now.buffers.push_back(curve.buffer);
        now.pens.push_back(curve.pen);
        now.valid = now.valid && curve.buffer->inOrder();
        now.lastMs.push_back(now.valid ? lastDrawnMs(*curve.buffer, scale.windowEndMs())
                                       : noSample);
    }

    // The layer spans the area and the pen's reach around it.
    const int layerLeft = area.left() - strokeReach;
    const int layerEnd = area.right() + 1 + strokeReach;
    int leftEnd = layerLeft;
    int rightFirst = layerEnd;
    const double moved = now.endColumn - m_kept.endColumn;
    bool keep = reuse && now.valid && m_kept.valid && moved >= 0 && moved < area.width()
                && m_kept.area == area && m_kept.ratio == ratio && m_kept.plot == now.plot
                && m_kept.lo == now.lo && m_kept.hi == now.hi && m_kept.windowMs == now.windowMs
                && m_kept.style == style && m_kept.revision == revision
                && m_kept.buffers == now.buffers && m_kept.pens == now.pens;
    for (qsizetype k = 0; keep && k < curves.size(); ++k) {
        if (m_kept.lastMs[k] == noSample) {
            keep = false;
            break;
        }
        leftEnd = std::max(leftEnd, firstDrawnX(*curves[k].buffer, scale) + strokeReach + 1);
        rightFirst = std::min(rightFirst, scale.xOfTime(m_kept.lastMs[k]) - strokeReach);
    }
    keep = keep && leftEnd < rightFirst && m_layer.beginMoved(area, ratio, int(moved));
    if (!keep) {
        m_layer.begin(area, ratio);
        leftEnd = rightFirst = layerEnd;
    }
    m_target = &target;

    // Kept, each part is drawn from the lines near it only.
    const auto drawColumns = [&](int first, int end) {
        if (keep)
            m_layer.redrawColumns(first, end);
        const int from = keep ? first : INT_MIN;
        const int to = keep ? end : INT_MAX;
        for (const Curve &curve : curves) {
            if (style == Style::Step) {
                TrendCurve::columnStepLines(*curve.buffer, scale, m_lines, from, to);
                rasterizeStep(m_lines, curve.pen);
            } else {
                TrendCurve::columnLinearLines(*curve.buffer, scale, m_lines, from, to);
                rasterizeLinear(m_lines, curve.pen);
            }
        }
    };
    drawColumns(layerLeft, leftEnd);
    if (rightFirst < layerEnd)
        drawColumns(rightFirst, layerEnd);
    m_redrawnColumns =
        keep ? (leftEnd - layerLeft) + (layerEnd - rightFirst) : layerEnd - layerLeft;
    m_kept = std::move(now);
    end();
}
