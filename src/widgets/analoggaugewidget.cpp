#include "analoggaugewidget.h"

#include "dashboardwidgetfactory.h"
#include "layout/configvalues.h"
#include "signalcaption.h"

#include <QFontMetricsF>
#include <QFormLayout>
#include <QJsonObject>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
// The dial is drawn in a square of logical radius 100 around its centre.
constexpr double dialRadius = 100;
constexpr double startAngle = -135;
constexpr double sweepAngle = 270;
constexpr int tickCount = 11;
constexpr qreal tickLabelWidth = 30;

bool g_selfRegistered = false;

// Registers the gauge before main() runs; registerBuiltInTypes later
// replaces this entry with one that carries the palette icon.
const bool g_registrar = [] {
    DashboardWidgetFactory::instance().registerType(
        u"AnalogGauge"_s, [] { return new AnalogGaugeWidget(); }, QIcon());
    g_selfRegistered = true;
    return true;
}();

int labelDecimals(double range)
{
    if (range <= 2)
        return 2;
    if (range <= 20)
        return 1;
    return 0;
}
} // namespace

AnalogGaugeWidget::AnalogGaugeWidget(QWidget *parent)
    : DashboardWidget(parent)
{
    setMinimumSize(120, 120);
    enableOpaquePainting();
}

bool AnalogGaugeWidget::selfRegistered()
{
    return g_registrar && g_selfRegistered;
}

void AnalogGaugeWidget::setValue(double value)
{
    // A reversed scale (minimum above maximum) still limits to the span
    // between its two ends, so that its needle moves; NaN rests at the start.
    const double low = std::min(m_minimum, m_maximum);
    const double high = std::max(m_minimum, m_maximum);
    double limited = value > high ? high : value;
    if (!(limited > low))
        limited = low;
    if (std::isnan(value))
        limited = m_minimum;
    // The needle stays where it is: nothing to draw.
    if (limited == m_value)
        return;
    m_value = limited;
    requestRepaint();
}

QString AnalogGaugeWidget::typeName() const
{
    return u"AnalogGauge"_s;
}

QString AnalogGaugeWidget::signalName() const
{
    return m_signalName;
}

void AnalogGaugeWidget::setSignalName(const QString &name)
{
    m_signalName = name;
}

void AnalogGaugeWidget::setRange(double minimum, double maximum)
{
    // The value keeps its place until the next one arrives.
    m_minimum = minimum;
    m_maximum = maximum;
    m_dial = QPixmap();
    update();
}

void AnalogGaugeWidget::loadConfig(const QJsonObject &config)
{
    // The two ends only make sense together.
    double minimum = m_minimum;
    double maximum = m_maximum;
    const bool hasMinimum = readDouble(config, "min"_L1, minimum);
    if (readDouble(config, "max"_L1, maximum) && hasMinimum)
        setRange(minimum, maximum);
}

QJsonObject AnalogGaugeWidget::saveConfig() const
{
    return QJsonObject{{u"min"_s, m_minimum}, {u"max"_s, m_maximum}};
}

void AnalogGaugeWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_rangeEditors.build(form, parent, m_minimum, m_maximum);
}

void AnalogGaugeWidget::applyConfigForm()
{
    if (const auto range = m_rangeEditors.range())
        setRange(range->first, range->second);
}

QSize AnalogGaugeWidget::sizeHint() const
{
    return size();
}

double AnalogGaugeWidget::needleAngle() const
{
    const double range = m_maximum - m_minimum;
    if (range == 0)
        return startAngle;
    return (m_value - m_minimum) * sweepAngle / range + startAngle;
}

QStringList AnalogGaugeWidget::tickLabels(double minimum, double maximum)
{
    const double range = maximum - minimum;
    const int decimals = labelDecimals(range);
    const double scale = std::pow(10.0, decimals);
    QStringList labels;
    labels.reserve(tickCount);
    for (int i = 0; i < tickCount; ++i) {
        double v = i * range / 10 + minimum;
        if (std::abs(v) <= 1e-12)
            v = 0;
        if (decimals > 0)
            v = std::round(v * scale) / scale;
        labels.append(QString::number(v, 'f', decimals));
    }
    return labels;
}

void AnalogGaugeWidget::rebuildDial(int side)
{
    m_dial = QPixmap(side, side);
    m_dial.fill(Qt::transparent);
    QPainter painter(&m_dial);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2, side / 2);
    painter.scale(side / (2 * dialRadius), side / (2 * dialRadius));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(192, 192, 192));
    painter.drawEllipse(QPointF(0, 0), dialRadius, dialRadius);

    painter.setPen(Qt::black);
    const QStringList labels = tickLabels(m_minimum, m_maximum);
    QFont labelFont = painter.font();
    labelFont.setPointSize(12);
    // Labels of wide ranges ("-1000", "-10.0") would overrun their boxes and
    // their neighbours at 12 points; all of them shrink together instead.
    qreal widest = 0;
    const QFontMetricsF metrics(labelFont, &m_dial);
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    if (widest > tickLabelWidth)
        labelFont.setPointSizeF(labelFont.pointSizeF() * tickLabelWidth / widest);
    painter.setFont(labelFont);

    for (int i = 0; i < tickCount; ++i) {
        const double angle = i * sweepAngle / (tickCount - 1) + startAngle;
        painter.save();
        painter.rotate(angle);
        painter.drawLine(QPointF(0, -88), QPointF(0, -dialRadius));
        painter.restore();

        // Upright text centred on radius 70 in the tick's direction.
        const double r = qDegreesToRadians(angle - 90);
        const QRectF box(std::trunc(70 * std::cos(r)) - 15, std::trunc(70 * std::sin(r)) - 10,
                         tickLabelWidth, 20);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, labels.at(i));
    }
}

void AnalogGaugeWidget::paintEvent(QPaintEvent *)
{
    const int side = std::min(width(), height());
    if (side <= 0)
        return;
    if (m_dial.size() != QSize(side, side))
        rebuildDial(side);
    const QStringList entries = signalNames();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (paintsOpaque()) {
        // The caption lies below the dial and the needle within it, so
        // drawing the caption first changes no pixel.
        painter.drawImage(QPoint(0, 0), backdrop(painter.device()->devicePixelRatio(), entries));
        drawNeedle(painter, side);
        return;
    }
    drawDial(painter, side);
    drawNeedle(painter, side);
    if (!entries.isEmpty())
        drawCaption(painter, side, entries.first());
}

const QImage &AnalogGaugeWidget::backdrop(qreal ratio, const QStringList &entries)
{
    const QString entry = entries.isEmpty() ? QString() : entries.first();
    BackdropKey key{size(),
                    ratio,
                    palette().color(QPalette::Window).rgba(),
                    m_dial.cacheKey(),
                    entry,
                    font(),
                    layoutDirection()};
    return keptBackdrop(m_backdrop, std::move(key), ratio, [&](QPainter &painter) {
        const int side = std::min(width(), height());
        painter.setRenderHint(QPainter::Antialiasing);
        drawDial(painter, side);
        if (!entries.isEmpty())
            drawCaption(painter, side, entry);
    });
}

void AnalogGaugeWidget::drawDial(QPainter &painter, int side) const
{
    painter.drawPixmap((width() - side) / 2, (height() - side) / 2, m_dial);
}

void AnalogGaugeWidget::drawNeedle(QPainter &painter, int side) const
{
    painter.save();
    painter.translate(width() / 2, height() / 2);
    painter.scale(side / (2 * dialRadius), side / (2 * dialRadius));

    painter.save();
    painter.rotate(needleAngle());
    painter.setPen(QPen(QBrush(QColor(255, 0, 0)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, 0), QPointF(0, -70));
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(0, 0), 5, 5);
    painter.restore();
}

void AnalogGaugeWidget::drawCaption(QPainter &painter, int side, const QString &entry) const
{
    const SignalCaption caption = SignalCaption::fromEntry(entry);
    painter.save();
    painter.translate(width() / 2, height() / 2);
    painter.scale(side / (2 * dialRadius), side / (2 * dialRadius));
    QFont captionFont = painter.font();
    captionFont.setPointSize(10);
    painter.setFont(captionFont);
    painter.setPen(Qt::black);
    // The caption boxes are as wide as the widget in dial units, centred on
    // the dial; they lie below it and show only where the widget is taller
    // than wide.
    const int w = width();
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(QRectF(-(w / 2), 105, w, 20), Qt::AlignCenter,
                     metrics.elidedText(caption.label, Qt::ElideRight, w));
    painter.drawText(QRectF(-(w / 2), 115, w, 30), Qt::AlignCenter,
                     metrics.elidedText(caption.name, Qt::ElideRight, w));
    painter.restore();
}
