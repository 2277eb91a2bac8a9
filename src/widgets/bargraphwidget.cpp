/*
 * Draws a bar chart of the latest value per signal. setValueForSignal() stores values by base name
 * and asks for a repaint; paintEvent() then derives one Geometry from size, margin and scale, and
 * the drawing steps take their positions from it, so that grid, bars and zero line agree. When
 * painting opaque, drawScale() and the captions go into a kept image and drawBars() adds bars and
 * numbers on top; otherwise everything is drawn directly. Layout values are stored as read and
 * limited where they are used.
 */
#include "bargraphwidget.h"

#include "layout/configvalues.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// The 34 pixel label box of drawScale() plus a gap of 6 before the plot.
constexpr int axisWidth = 40;
constexpr int captionSpace = 22;
constexpr int gridIntervals = 5;
constexpr int minimumBarWidth = 4;
const QColor barColour(40, 140, 160);
const QColor hintColour(160, 160, 164);
// Margins and spacings from a layout file are drawn within this bound, so
// that the geometry cannot overflow; nothing that large fits on a screen.
constexpr int largestGap = 1 << 20;

} // namespace

int BarGraphWidget::Scale::y(double v) const
{
    double f = (v - lo) / range;
    // Negated so that NaN also lands here: converting NaN to int below would be undefined.
    if (!(f > 0))
        f = 0;
    if (f > 1)
        f = 1;
    // Rows count downwards, hence 1 - f. On a scale of 0 to 100 with top 8 and height 112, the
    // value 25 gives 8 + trunc(0.75 * 112) = 92.
    return top + int(std::trunc((1 - f) * plotHeight));
}

BarGraphWidget::Scale BarGraphWidget::Geometry::scale() const
{
    return Scale{lo, hi, hi - lo, plot.top(), plot.height()};
}

bool BarGraphWidget::Geometry::zeroVisible() const
{
    // Zero at either end of the scale counts as visible too.
    return (lo < 0 && 0 < hi) || lo == 0 || hi == 0;
}

BarGraphWidget::BarGraphWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_font(font())
{
    // The text memos and the backdrop key leave the font out, so m_font must not change after
    // construction.
    m_font.setPointSize(9);
    setMinimumSize(120, 80);
    enableOpaquePainting();
}

// A value without a signal name cannot be assigned to a bar, so it is ignored.
void BarGraphWidget::setValue(double) {}

void BarGraphWidget::setValueForSignal(const QString &name, double value)
{
    // Values are keyed by base name, the same key drawBars() looks up, so entries that share a
    // base name share one value.
    const QString base = baseName(name);
    if (!signalBaseNames().contains(base))
        return;
    const auto known = m_values.constFind(base);
    // Same value, same bar (NaN compares unequal and is drawn again).
    if (known != m_values.constEnd() && *known == value)
        return;
    m_values.insert(base, value);
    requestRepaint();
}

QString BarGraphWidget::typeName() const
{
    return u"BarGraph"_s;
}

bool BarGraphWidget::supportsMultipleSignals() const
{
    return true;
}

void BarGraphWidget::loadConfig(const QJsonObject &config)
{
    // Neither the gaps nor the order of the scale ends is checked here; geometry() and drawBars()
    // limit them for drawing, and saveConfig() writes back what was read.
    readInt(config, "margin"_L1, m_margin);
    readInt(config, "barSpacing"_L1, m_barSpacing);
    readDouble(config, "minHeight"_L1, m_minHeight);
    readDouble(config, "maxHeight"_L1, m_maxHeight);
    // The exception: a scale end that is present but not a number reads as
    // 0 instead of keeping the current end.
    if (config.contains("min"_L1)) {
        m_scaleMinimum = 0;
        readDouble(config, "min"_L1, m_scaleMinimum);
    }
    if (config.contains("max"_L1)) {
        m_scaleMaximum = 0;
        readDouble(config, "max"_L1, m_scaleMaximum);
    }
}

QJsonObject BarGraphWidget::saveConfig() const
{
    return QJsonObject{
        {u"margin"_s, m_margin},       {u"barSpacing"_s, m_barSpacing},
        {u"minHeight"_s, m_minHeight}, {u"maxHeight"_s, m_maxHeight},
        {u"min"_s, m_scaleMinimum},    {u"max"_s, m_scaleMaximum},
    };
}

void BarGraphWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_rangeEditors.build(form, parent, m_scaleMinimum, m_scaleMaximum);
}

void BarGraphWidget::applyConfigForm()
{
    const auto range = m_rangeEditors.range();
    if (!range)
        return;
    m_scaleMinimum = range->first;
    m_scaleMaximum = range->second;
    update();
}

QRect BarGraphWidget::plotArea(const QSize &size, int margin)
{
    margin = std::clamp(margin, -largestGap, largestGap);
    const int left = margin + axisWidth;
    const int top = margin;
    // A 200 by 150 widget with margin 8 gets a plot 144 wide and 112 high at (48, 8). A widget too
    // small for its margins gets 0, never a negative size.
    const int availWidth = std::max(0, size.width() - (2 * margin + axisWidth));
    const int plotHeight = std::max(0, size.height() - margin - captionSpace - top);
    return QRect(left, top, availWidth, plotHeight);
}

int BarGraphWidget::barWidth(int availWidth, int count, int spacing)
{
    if (count <= 0)
        return minimumBarWidth;
    // In 64 bits, because a long list times the largest gap exceeds an int.
    const qint64 gaps = qint64(std::max(0, count - 1)) * std::clamp(spacing, 0, largestGap);
    // For 3 bars in 144 pixels with spacing 8 this is (144 - 16) / 3 = 42. Where the minimum wins,
    // the bars together may run past the plot's right edge.
    return int(std::max<qint64>((availWidth - gaps) / count, minimumBarWidth));
}

QString BarGraphWidget::captionFor(const QString &entry)
{
    const SignalDefinitions *definitions = projectDefinitions();
    return definitions ? definitions->signalLabel(baseName(entry), entry) : entry;
}

BarGraphWidget::Geometry BarGraphWidget::geometry() const
{
    Geometry g;
    g.margin = std::clamp(m_margin, -largestGap, largestGap);
    g.plot = plotArea(size(), g.margin);
    g.right = width() - g.margin;
    g.bottom = height() - g.margin - captionSpace;
    g.lo = m_scaleMinimum;
    g.hi = m_scaleMaximum;
    // Keeps Scale::range from being zero or negative, as y() divides by it. A scale of 100 to 20
    // is drawn as 100 to 101, while the stored ends stay as they were set.
    if (!(g.lo < g.hi))
        g.hi = g.lo + 1;
    return g;
}

void BarGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QStringList entries = signalNames();
    const Geometry g = geometry();
    // The bottom is tested rather than the plot height because it is not clamped: in a very low
    // widget it lies above the plot's top.
    const bool drawable = !entries.isEmpty() && g.plot.width() != 0 && g.bottom - g.plot.top() > 0;
    if (paintsOpaque() && drawable) {
        painter.drawImage(QPoint(0, 0), backdrop(painter.device()->devicePixelRatio(), g, entries));
        painter.setFont(m_font);
        drawBars(painter, g, entries, BarsAndValues);
        return;
    }

    // Filled before the early returns below, so that a widget without entries or room for a plot
    // still gets its background.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(m_font);
    if (entries.isEmpty()) {
        painter.setPen(hintColour);
        painter.drawText(rect(), Qt::AlignCenter, u"No signals"_s);
        return;
    }
    if (!drawable)
        return;
    drawScale(painter, g);
    drawBars(painter, g, entries);
}

const QImage &BarGraphWidget::backdrop(qreal ratio, const Geometry &g, const QStringList &entries)
{
    // Captions are looked up for each paint and compared as texts, so a changed signal label leads
    // to a new backdrop.
    QStringList captions;
    captions.reserve(entries.size());
    for (const QString &entry : entries)
        captions.append(captionFor(entry));
    BackdropKey key{size(),
                    ratio,
                    palette().color(QPalette::Window).rgba(),
                    g.margin,
                    g.lo,
                    g.hi,
                    layoutDirection(),
                    m_barSpacing,
                    std::move(captions)};
    // Whatever is drawn in here must depend on nothing outside the key, or the kept image would go
    // stale. That is why the bars and their numbers stay out.
    return keptBackdrop(m_backdrop, std::move(key), ratio, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(m_font);
        drawScale(painter, g);
        drawBars(painter, g, entries, Captions);
    });
}

void BarGraphWidget::drawScale(QPainter &painter, const Geometry &g) const
{
    const Scale scale = g.scale();
    const int plotLeft = g.plot.left();
    const int top = g.plot.top();

    painter.save();
    for (int i = 0; i <= gridIntervals; ++i) {
        // Truncated the same way as in Scale::y(), so that a grid line at zero falls on the row of
        // the zero line and can be recognised below.
        const int gy = top + int(std::trunc((1 - double(i) / gridIntervals) * g.plot.height()));
        // The zero line drawn after the loop brings its own line and label for this row. On a
        // scale of -100 to 100 no grid line is at zero, and it comes in between -20 and 20.
        if (g.zeroVisible() && gy == scale.y(0))
            continue;
        painter.setPen(QPen(QColor(210, 210, 210), 1));
        painter.drawLine(plotLeft, gy, g.right, gy);
        painter.setPen(Qt::black);
        // The band left of the axis, widget edge included, takes the label.
        const QString label = QString::number(scale.lo + scale.range * i / gridIntervals, 'g', 6);
        // With margin 8 a label may be 42 pixels wide. It is aligned to the right of a 34 pixel
        // box and not clipped, so the excess extends left into the margin.
        const int labelRight = g.margin + 34;
        painter.setFont(fittedFont(m_font, label, std::max(labelRight, 34)));
        painter.drawText(QRect(g.margin, gy - 8, 34, 16),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label);
    }
    // Brings back the font from before the loop, since the last label may have shrunk it.
    painter.restore();

    if (g.zeroVisible()) {
        const int zeroY = scale.y(0);
        QPen dashed(QColor(60, 60, 60), 2);
        // Dash lengths are in units of the pen width: 8 pixels on, 8 off.
        dashed.setDashPattern({4, 4});
        painter.setPen(dashed);
        painter.drawLine(plotLeft, zeroY, g.right, zeroY);
        painter.setPen(Qt::black);
        painter.drawText(QRect(g.margin, zeroY - 8, 34, 16), Qt::AlignRight | Qt::AlignVCenter,
                         u"0"_s);
    }
}

QFont BarGraphWidget::fittedFont(const QFont &font, const QString &text, int width)
{
    constexpr qreal smallestPointSize = 6;
    QFont fitted = font;
    // Steps down by half a point, from 9 to 8.5 and so on, and stops at the first size that fits
    // or at the smallest.
    for (qreal size = font.pointSizeF();
         size > smallestPointSize && QFontMetrics(fitted).horizontalAdvance(text) > width;) {
        size = std::max(smallestPointSize, size - 0.5);
        fitted.setPointSizeF(size);
    }
    return fitted;
}

const QFont &BarGraphWidget::fitted(FittedNumber &memo, const QString &text, int width) const
{
    // A new memo has width -1, which no bar has, so its first use computes the font.
    if (memo.width != width || memo.text != text || memo.font.pointSizeF() <= 0) {
        memo.text = text;
        memo.width = width;
        memo.font = fittedFont(m_font, text, width);
    }
    return memo.font;
}

const QString &BarGraphWidget::elided(ElidedText &memo, const QFontMetrics &metrics,
                                      const QString &text, int width)
{
    if (memo.width != width || memo.text != text) {
        memo.text = text;
        memo.width = width;
        memo.shown = metrics.elidedText(text, Qt::ElideRight, width);
    }
    return memo.shown;
}

void BarGraphWidget::drawBars(QPainter &painter, const Geometry &g, const QStringList &entries,
                              int parts)
{
    const Scale scale = g.scale();
    const int plotLeft = g.plot.left();
    // Bars grow from the zero line, so negative values hang below it; without a zero on the scale
    // they stand on the bottom of the plot.
    const int base = g.zeroVisible() ? scale.y(0) : g.bottom;

    // Bars never overlap: a negative spacing from a layout file is drawn as
    // none, which also keeps every bar to its own place in the list.
    const int spacing = std::clamp(m_barSpacing, 0, largestGap);
    const int barW = barWidth(g.plot.width(), int(entries.size()), spacing);
    const QFontMetrics metrics(m_font);
    const int fontHeight = metrics.height();
    // The memos go by position in the list. Each also compares its text, so a reordered list costs
    // a new layout but shows no wrong text.
    if (m_texts.size() != entries.size())
        m_texts.resize(entries.size());
    painter.setPen(Qt::black);
    // Bars are not clipped to the plot, but whatever lies outside the widget
    // is not drawn at all: with margins and spacings from a layout file a
    // long list could otherwise cost thousands of invisible bars per paint.
    const qint64 advance = qint64(barW) + spacing;
    const QRect visible = rect().adjusted(-4, -4, 4, 4);
    // The first bar that may reach into the widget. With plotLeft -110, bars 20 wide and spacing
    // 8, this is 90 / 28 + 1 = 4: bar 3 ends at -6 and bar 4 starts at 2.
    const qint64 first = plotLeft + barW < 0 ? -(qint64(plotLeft) + barW) / advance + 1 : 0;
    for (qint64 i = first; i < entries.size(); ++i) {
        const qint64 x = plotLeft + i * advance;
        if (x >= width())
            break;
        const QString &entry = entries.at(i);
        const auto found = m_values.constFind(baseName(entry));
        // An entry that has received no value yet is shown at the scale minimum.
        const double v = found != m_values.constEnd() ? *found : scale.lo;
        const int ty = scale.y(v);
        // A value that is not a number has no height to show: its bar is
        // left out and its text says so.
        if (parts & BarsAndValues && !std::isnan(v)) {
            // On a scale of -50 to 50 with top 8 and height 112, zero is at row 64 and -25 at row
            // 92, so the bar starts at 64 and is 28 high. A value on the base line still shows one
            // pixel.
            const QRect bar(int(x), std::min(ty, base), barW, std::max(1, std::abs(base - ty)));
            painter.setBrush(barColour);
            // Cut 4 pixels outside the widget, so that the rounded corners and outline of a cut
            // edge stay out of sight.
            painter.drawRoundedRect(bar.intersected(visible), 3, 3);
        }
        // Texts wider than the bar are elided rather than cut at both ends.
        BarTexts &texts = m_texts[i];
        const QRect captionBox(int(x), g.bottom + 2, barW, fontHeight);
        if (parts & Captions)
            painter.drawText(captionBox, Qt::AlignCenter,
                             elided(texts.caption, metrics, captionFor(entry), barW));
        const QRect valueBox(int(x), captionBox.bottom() + 1, barW, fontHeight);
        if (parts & BarsAndValues) {
            const QString number = QString::number(v, 'g', 5);
            painter.setFont(fitted(texts.value, number, barW));
            painter.drawText(valueBox, Qt::AlignCenter | Qt::TextDontClip, number);
            // The next caption is elided with the metrics of m_font and must be drawn in it, not
            // in a shrunken number font.
            painter.setFont(m_font);
        }
    }

    if (!(parts & BarsAndValues))
        return;
    // Drawn after the loop because the first bar starts on this column and would cover the axis.
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawLine(plotLeft, g.plot.top(), plotLeft, g.bottom);
}
