#include "trendcurvepainter.h"

#include "plots/trendcurve.h"
#include "plots/trendscale.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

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
    // Vertical spans meet their neighbours edge to edge (flat ends, shared
    // pixels covered once); joins between neighbouring columns are short and
    // go with them. Longer joins (sparse data) are stroked by the painter.
    m_layer.beginCurve(pen.color());
    m_long.clear();
    const auto isSpanAt = [&](qsizetype i, int x) {
        return i >= 0 && i < m_lines.size() && m_lines[i].x1() == x && m_lines[i].x2() == x;
    };
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QLine &line = m_lines[i];
        if (line.x1() == line.x2())
            m_layer.addSpan(strokeArea(line, pen.widthF(), false));
        else if (std::abs(line.x2() - line.x1()) <= shortJoin) {
            const bool spanBefore = isSpanAt(i - 1, line.x1());
            const bool spanAfter = isSpanAt(i + 1, line.x2());
            double coveredFrom = 0;
            double coveredTo = 0;
            if (spanBefore && spanAfter && std::abs(line.x2() - line.x1()) == 1) {
                const QLine &before = m_lines[i - 1];
                const QLine &after = m_lines[i + 1];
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
    // Every stroke is axis-parallel; each is blended on its own, as separate
    // strokes are.
    TrendCurve::columnStepLines(buffer, scale, m_lines);
    const bool squareCap = pen.capStyle() == Qt::SquareCap;
    const double width = pen.widthF();
    const QRgb colour = qPremultiply(pen.color().rgba());
    for (const QLine &line : std::as_const(m_lines))
        m_layer.fillCovered(strokeArea(line, width, squareCap), colour);
}
