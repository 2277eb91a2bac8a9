#include "trendscale.h"

#include "plots/trendhistory.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

QRect TrendScale::plotRect(const QSize &widgetSize, int leftAxis, int margin, int topPad,
                           int bottomPad)
{
    // An axis band widened for its labels may exceed the bound by as much
    // as a negative margin asks for.
    leftAxis = std::clamp(leftAxis, -maxLayoutPixels, 2 * maxLayoutPixels);
    margin = layoutPixels(margin);
    topPad = layoutPixels(topPad);
    bottomPad = layoutPixels(bottomPad);
    const int width = widgetSize.width() - leftAxis - 2 * margin;
    const int height = widgetSize.height() - topPad - 2 * margin - bottomPad;
    return QRect(leftAxis + margin, margin + topPad, width < 1 ? 0 : width,
                 height < 1 ? 0 : height);
}

namespace {
constexpr double largest = std::numeric_limits<double>::max();

double finiteBound(double value, double ifNaN)
{
    return std::isnan(value) ? ifNaN : std::clamp(value, -largest, largest);
}

// hi when it lies above lo, else the least value above lo that a double
// holds, counting in whole units where they still change the value.
double above(double lo, double hi)
{
    if (hi > lo)
        return hi;
    if (lo + 1.0 > lo)
        return lo + 1.0;
    return std::nextafter(lo, largest);
}
} // namespace

TrendScale::TrendScale(const QRect &plot, qint64 nowMs, int windowMs, double lo, double hi)
    : m_plot(plot)
    , m_now(nowMs)
    , m_reference(nowMs)
    , m_window(std::max(windowMs, 1))
    , m_start(TrendHistory::saturatingSub(nowMs, m_window))
    , m_lo(finiteBound(lo, -1.0))
    , m_hi(above(m_lo, finiteBound(hi, 1.0)))
    , m_xScale(std::max(plot.width() - 1, 1))
{
    // Only the largest double has nothing above it: the range ends there.
    if (!(m_hi > m_lo))
        m_lo = std::nextafter(m_hi, -largest);
    m_shrink = std::isfinite(m_hi - m_lo) ? 1.0 : 0.5;
    m_shrunkLo = m_lo * m_shrink;
    m_shrunkSpan = m_hi * m_shrink - m_shrunkLo;
}

TrendScale TrendScale::columnAligned(const QRect &plot, qint64 nowMs, int windowMs, double lo,
                                     double hi)
{
    TrendScale scale(plot, nowMs, windowMs, lo, hi);
    const double msPerColumn = double(scale.m_window) / scale.m_xScale;
    const double endColumn = std::ceil(double(nowMs) / msPerColumn);
    // Column indices are whole numbers of a double well below 2^53, and the
    // times of columns must fit a qint64.
    constexpr double exactColumns = 4503599627370496.0; // 2^52
    if (!(std::abs(endColumn) < exactColumns) || !(std::abs(endColumn * msPerColumn) < 9.0e18))
        return scale;
    scale.m_aligned = true;
    scale.m_msPerColumn = msPerColumn;
    scale.m_endColumn = endColumn;
    return scale;
}

qint64 TrendScale::timeAtX(int x) const
{
    if (m_aligned) {
        const double column =
            m_endColumn - m_xScale + std::clamp(double(x) - double(m_plot.left()), 0.0, m_xScale);
        return std::clamp(qint64(std::llround(column * m_msPerColumn)), m_start, m_now);
    }
    qint64 s = m_now - m_start;
    if (s < 2)
        s = 1;
    const double f =
        std::clamp((double(x) - double(m_plot.left())) / std::max(m_plot.width() - 1, 1), 0.0, 1.0);
    return m_start + qint64(std::round(double(s) * f));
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
    // Halves first, so that values near the largest double do not overflow.
    if (max - min < 1e-12) {
        const double mid = max * 0.5 + min * 0.5;
        return {mid - 1.0, mid + 1.0};
    }
    double pad = (max - min) * 0.1;
    if (!std::isfinite(pad))
        pad = max * 0.1 - min * 0.1;
    return {std::max(min - pad, -largest), std::min(max + pad, largest)};
}

QList<int> TrendScale::drawnDivisions(int gridLines, int extentPixels)
{
    const qint64 n = divisions(gridLines);
    const qint64 extent = std::max(extentPixels, 1);
    const qint64 stride = std::max<qint64>(1, (n * minDivisionPixels + extent - 1) / extent);
    QList<int> drawn;
    drawn.reserve(n / stride + 2);
    for (qint64 i = 0; i < n; i += stride)
        drawn.append(int(i));
    drawn.append(int(n));
    return drawn;
}

QString TrendScale::timeTickLabel(int windowMs, int i, int n, qint64 endBackMs)
{
    const double fraction = double(i) / double(n);
    const double ms =
        std::trunc(double(windowMs) * fraction) - double(windowMs) - double(endBackMs);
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
