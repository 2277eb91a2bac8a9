#include "trendcurvepainter.h"

#include "widgets/plots/trendcurve.h"
#include "widgets/plots/trendscale.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    const QList<QLine> lines = TrendCurve::reducedLinearLines(points);
    painter.drawLines(lines.constData(), int(lines.size()));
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
