#include "trendscale.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QRect TrendScale::plotRect(const QSize &widgetSize, int leftAxis, int margin, int topPad,
                           int bottomPad)
{
    const int width = widgetSize.width() - leftAxis - 2 * margin;
    const int height = widgetSize.height() - topPad - 2 * margin - bottomPad;
    return QRect(leftAxis + margin, margin + topPad, width < 1 ? 0 : width,
                 height < 1 ? 0 : height);
}

TrendScale::TrendScale(const QRect &plot, qint64 nowMs, int windowMs, double lo, double hi)
    : m_plot(plot)
    , m_now(nowMs)
    , m_window(std::max(windowMs, 1))
    , m_lo(lo)
    , m_hi(hi > lo ? hi : lo + 1.0)
    , m_xScale(std::max(plot.width() - 1, 1))
{}

qint64 TrendScale::timeAtX(int x) const
{
    const qint64 start = windowStartMs();
    qint64 s = m_now - start;
    if (s < 2)
        s = 1;
    const double f =
        std::clamp(double(x - m_plot.left()) / std::max(m_plot.width() - 1, 1), 0.0, 1.0);
    return start + qint64(std::round(double(s) * f));
}

std::pair<double, double>
TrendScale::valueRange(bool autoscale, double yMin, double yMax,
                       const std::optional<std::pair<double, double>> &extent)
{
    if (!autoscale)
        return {yMin, yMax};
    if (!extent)
        return {-1.0, 1.0};
    const auto [min, max] = *extent;
    if (max - min < 1e-12) {
        const double mid = (max + min) * 0.5;
        return {mid - 1.0, mid + 1.0};
    }
    const double pad = (max - min) * 0.1;
    return {min - pad, max + pad};
}

QString TrendScale::timeTickLabel(int windowMs, int i, int n)
{
    const double fraction = double(i) / double(n);
    const double ms = std::trunc(double(windowMs) * fraction) - double(windowMs);
    return QString::number(ms / 1000.0, 'f', 3) + u's';
}

QString TrendScale::valueText(double value)
{
    return QString::number(value, 'g', 6);
}

bool TrendScale::showsValueLabel(double value, double lo, double hi)
{
    return !qFuzzyCompare(value, lo) && !qFuzzyCompare(value, hi) && value != 0.0;
}
