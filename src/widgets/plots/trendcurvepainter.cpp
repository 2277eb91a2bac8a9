#include "trendcurvepainter.h"

#include "widgets/plots/trendcurve.h"
#include "widgets/plots/trendscale.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// Separate lines meet at their ends, not at joins: flat ends come close to a
// joined path where a vertical span covers the corner, and runs of joining
// lines with nothing between them (smooth stretches) are stroked as one
// polyline so their corners get real joins.
void strokeLinear(QPainter &painter, const QList<QLine> &lines)
{
    const QPen pen = painter.pen();
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.setPen(flat);
    QList<QLine> single;
    QList<QPoint> chain;
    const auto flushChain = [&] {
        if (chain.size() > 2)
            painter.drawPolyline(chain.constData(), int(chain.size()));
        else if (chain.size() == 2)
            single.append(QLine(chain[0], chain[1]));
        chain.clear();
    };
    for (const QLine &line : lines) {
        const bool joining = line.x1() != line.x2();
        if (joining && !chain.isEmpty() && chain.last() == line.p1()) {
            chain.append(line.p2());
            continue;
        }
        flushChain();
        if (joining)
            chain = {line.p1(), line.p2()};
        else
            single.append(line);
    }
    flushChain();
    painter.drawLines(single.constData(), int(single.size()));
    painter.setPen(pen);
}
} // namespace

void TrendCurvePainter::drawLinear(QPainter &painter, const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                   Detail detail)
{
    const QList<QPoint> points = TrendCurve::linearPoints(buffer, scale);
    if (points.size() < 2)
        return;
    if (detail == Detail::EverySample) {
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        painter.drawPath(path);
        return;
    }
    strokeLinear(painter, TrendCurve::reducedLinearLines(points));
}

void TrendCurvePainter::drawStep(QPainter &painter, const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                 Detail detail)
{
    if (detail == Detail::EverySample) {
        const QList<QLine> lines = TrendCurve::stepLines(buffer, scale);
        for (const QLine &line : lines)
            painter.drawLine(line);
        return;
    }
    const QList<QLine> lines = TrendCurve::reducedStepLines(buffer, scale);
    painter.drawLines(lines.constData(), int(lines.size()));
}
