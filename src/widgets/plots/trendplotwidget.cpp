#include "trendplotwidget.h"

#include "plots/trendcurve.h"
#include "plots/trendscale.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/plots/trendaxislabels.h"
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendmarkers.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QPen plotPen(const QColor &color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Time arithmetic uses at least a one-millisecond window, so a layout file
// with a zero or negative window still draws and never divides by zero.
qint64 effectiveWindow(int timeWindowMs)
{
    return std::max(timeWindowMs, 1);
}
} // namespace

TrendPlotWidget::TrendPlotWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_font(font())
    , m_lastSampleMs(QDateTime::currentMSecsSinceEpoch())
{
    m_font.setPointSize(9);
    setMinimumSize(220, 140);
    setMouseTracking(true);
    setToolTip(u"Alt+Left in plot: add marker\nAlt+Shift+Left in plot: add labeled marker\n"
               u"Alt+Left on legend: hide/show channel"_s);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setTimerType(Qt::PreciseTimer);
    m_refreshTimer->setInterval(refreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &TrendPlotWidget::refresh);
    m_refreshTimer->start();
    // Every paint covers what it paints with the background first.
    enableOpaquePainting();
}

TrendPlotWidget::~TrendPlotWidget() = default;

void TrendPlotWidget::setValue(double) {}

QString TrendPlotWidget::typeName() const
{
    return u"TrendPlot"_s;
}

bool TrendPlotWidget::supportsMultipleSignals() const
{
    return true;
}

bool TrendPlotWidget::usesSignals() const
{
    return true;
}

qint64 TrendPlotWidget::nowMs() const
{
    return m_externalClock ? m_externalNowMs : QDateTime::currentMSecsSinceEpoch();
}

QRect TrendPlotWidget::plotRect() const
{
    return plotRectWithAxis(axisWidth());
}

QRect TrendPlotWidget::plotRectWithAxis(int leftAxis) const
{
    return TrendScale::plotRect(size(), leftAxis, m_config.margin, topPad, m_config.bottomPad);
}

int TrendPlotWidget::axisWidth() const
{
    return std::max(TrendScale::layoutPixels(m_config.leftAxis), m_labelAxisWidth);
}

void TrendPlotWidget::fitAxisTo(const QList<TrendAxisLabels::Label> &valueLabels,
                                const QFontMetrics &metrics)
{
    // Labels end 6 pixels left of the plot area and must not start left of
    // the widget, where a cut "-345.764" would read "45.764".
    const int needed = TrendAxisLabels::widest(valueLabels) + 6
                       - std::min(TrendScale::layoutPixels(m_config.margin), 0);
    // Narrowing waits until two digits are to spare, so that labels whose
    // length changes with every new value leave the plot area still.
    if (needed > m_labelAxisWidth
        || m_labelAxisWidth - needed >= 2 * metrics.horizontalAdvance(u'0'))
        m_labelAxisWidth = needed;
}

bool TrendPlotWidget::acceptsSignal(const QString &base) const
{
    // Entries are matched by base name (an entry equal to the name itself has
    // that base name too), so "speed : Vehicle speed" plots the values routing
    // delivers for speed, as the legend and hover expect.
    return signalBaseNames().contains(base);
}

void TrendPlotWidget::stored(qint64 stampMs)
{
    m_lastSampleMs = stampMs;
    // Trimmed in batches: a fast device stores thousands of samples a
    // second, and trimming after each would cost a pass over every buffer
    // per sample. Samples older than the window are never drawn nor counted
    // in the value range, so a few more of them kept for a while change
    // nothing that shows. On the wall clock the stamp is now.
    const qint64 now = m_externalClock ? m_externalNowMs : stampMs;
    if (now < m_prunedAtMs || TrendHistory::saturatingSub(now, m_prunedAtMs) >= pruneBatchMs)
        prune(now);
}

void TrendPlotWidget::prune()
{
    prune(nowMs());
}

void TrendPlotWidget::prune(qint64 now)
{
    m_history.prune(now, keptWindowMs());
    if (isHeld())
        m_history.limitTo(heldSamples);
    m_prunedAtMs = now;
}

qint64 TrendPlotWidget::keptWindowMs() const
{
    // Held, the view may reach back past the window: into what arrived
    // while frozen, or into the history a seek re-sent.
    const qint64 window = effectiveWindow(m_config.timeWindowMs);
    return isHeld() ? std::max(window, heldGatheringMs) : window;
}

void TrendPlotWidget::setValueForSignalAt(const QString &name, double value, double tSec)
{
    const QString base = baseName(name);
    if (!acceptsSignal(base))
        return;
    // Live values are stamped on arrival; only the playback clock uses tSec.
    const qint64 stamp = m_externalClock ? TrendHistory::truncToMs(tSec * 1000.0)
                                         : QDateTime::currentMSecsSinceEpoch();
    if (!m_history.store(base, stamp, value, m_config.sampleAndHold))
        return;
    stored(stamp);
    // A held view does not move: what arrives is kept for later.
    if (!m_repaintSuspended && !isHeld())
        requestRepaint();
}

void TrendPlotWidget::setValueForSignal(const QString &name, double value)
{
    const QString base = baseName(name);
    if (!acceptsSignal(base))
        return;
    const qint64 stamp = nowMs();
    if (!m_history.storeIfChanged(base, stamp, value))
        return;
    stored(stamp);
    update();
}

void TrendPlotWidget::refresh()
{
    if (m_externalClock || isHeld())
        return;
    if (TrendHistory::saturatingSub(QDateTime::currentMSecsSinceEpoch(), m_lastSampleMs)
        >= idleRefreshMs) {
        prune();
        update();
    }
}

void TrendPlotWidget::setExternalClock(bool on)
{
    m_externalClock = on;
    if (on)
        m_refreshTimer->stop();
    else
        m_refreshTimer->start();
    update();
}

void TrendPlotWidget::setExternalTimeMs(qint64 ms)
{
    m_externalNowMs = ms;
}

void TrendPlotWidget::rewindTo(qint64 ms)
{
    m_history.rewindTo(ms, keptWindowMs());
    update();
}

void TrendPlotWidget::suspendRepaint()
{
    m_repaintSuspended = true;
}

void TrendPlotWidget::resumeRepaint()
{
    m_repaintSuspended = false;
    update();
}

void TrendPlotWidget::clearData()
{
    m_history.clear();
    update();
}

void TrendPlotWidget::clearDataMarkers()
{
    m_config.markers.removeIf([](const Marker &marker) { return marker.kind == Marker::Data; });
    update();
}

void TrendPlotWidget::showEvent(QShowEvent *event)
{
    DashboardWidget::showEvent(event);
    if (m_refreshTimer && !m_externalClock && !m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void TrendPlotWidget::hideEvent(QHideEvent *event)
{
    m_refreshTimer->stop();
    DashboardWidget::hideEvent(event);
}

void TrendPlotWidget::loadConfig(const QJsonObject &config)
{
    m_config.load(config);
    m_markerEditing.number();
    update();
}

QJsonObject TrendPlotWidget::saveConfig() const
{
    return m_config.toJson();
}

void TrendPlotWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_form.build(form, parent, m_config);
}

void TrendPlotWidget::applyConfigForm()
{
    m_form.apply(m_config);
    update();
}

void TrendPlotWidget::mousePressEvent(QMouseEvent *event)
{
    // Markers and the legend toggle answer only with Alt held; every other
    // press goes on to the container, which moves the item in design mode.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const QPoint pos = event->position().toPoint();
    // The cursors of a held view take Ctrl+Left and presses on their lines.
    if (m_viewTools.press(pos, event->button(), modifiers, markerScale())) {
        update();
        event->accept();
        return;
    }
    if (!(modifiers & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    const QPoint globalPos = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        m_markerEditing.runMenu(pos, globalPos, markerScale());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The legend lies over the plot area and comes first, so a click on an
    // entry never adds a marker.
    for (const auto &[area, base] : std::as_const(m_legendHits)) {
        if (area.contains(pos)) {
            if (!m_hiddenChannels.remove(base))
                m_hiddenChannels.insert(base);
            update();
            event->accept();
            return;
        }
    }
    const QRect plot = plotRect();
    if (plot.isEmpty() || !plot.contains(pos)) {
        event->ignore();
        return;
    }
    m_markerEditing.add(pos, globalPos, modifiers & Qt::ShiftModifier, markerScale(),
                        m_externalClock);
    event->accept();
}

void TrendPlotWidget::openLabelEditor(int index, const QPoint &globalPos)
{
    m_markerEditing.openLabelEditor(index, globalPos);
}

TrendScale TrendPlotWidget::markerScale() const
{
    // The value range plays no part in where markers stand.
    return TrendScale::columnAligned(plotRect(), viewEndMs(),
                                     m_viewTools.viewSpanMs(m_config.timeWindowMs), 0.0, 1.0);
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_hoverPos = event->position().toPoint();
    m_viewTools.drag(m_hoverPos, markerScale());
    update();
}

void TrendPlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_viewTools.endDrag())
        event->ignore();
}

void TrendPlotWidget::wheelEvent(QWheelEvent *event)
{
    const QStringList &bases = signalBaseNames();
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const QString &base : bases) {
        if (const TrendHistory::Buffer *buffer = m_history.buffer(base); buffer && !buffer->empty())
            earliest = std::min(earliest, buffer->front().tMs);
    }
    const TrendScale scale = markerScale();
    if (!m_viewTools.wheel(*event, scale, earliest, configuredRange(scale),
                           m_config.timeWindowMs)) {
        event->ignore();
        return;
    }
    update();
}

void TrendPlotWidget::setHeld(bool on)
{
    if (on) {
        m_viewTools.hold(nowMs());
    } else if (isHeld()) {
        m_viewTools.release();
        prune();
    }
    update();
}

bool TrendPlotWidget::escapeView()
{
    if (!m_viewTools.escape())
        return false;
    update();
    return true;
}

std::pair<double, double> TrendPlotWidget::configuredRange(const TrendScale &view) const
{
    return TrendScale::valueRange(
        m_config.autoscale, m_config.yMin, m_config.yMax,
        TrendCurve::shownExtent(m_history, signalBaseNames(), m_hiddenChannels,
                                view.windowStartMs(), m_config.sampleAndHold,
                                isHeld() ? view.nowMs() : std::numeric_limits<qint64>::max()));
}

void TrendPlotWidget::enterEvent(QEnterEvent *)
{
    m_mouseInside = true;
    update();
}

void TrendPlotWidget::leaveEvent(QEvent *)
{
    m_mouseInside = false;
    update();
}

void TrendPlotWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(m_font);
    const QColor background = palette().color(QPalette::Window);

    const QStringList &bases = signalBaseNames();
    const QRect configured = plotRectWithAxis(TrendScale::layoutPixels(m_config.leftAxis));
    if (bases.isEmpty() || configured.width() == 0 || configured.height() == 0) {
        painter.fillRect(rect(), background);
        if (bases.isEmpty()) {
            painter.setPen(plotPen(Qt::gray));
            painter.drawText(rect(), Qt::AlignCenter, u"No signals"_s);
        }
        return;
    }

    const qint64 now = viewEndMs();
    const int window = m_viewTools.viewSpanMs(m_config.timeWindowMs);
    const auto [lo, hi] =
        m_viewTools.valueRange(configuredRange(TrendScale(configured, now, window, 0.0, 1.0)));
    // The value labels depend only on the plot area's rows, which the axis
    // band's width does not change; the band then widens to fit them.
    const QFontMetrics metrics(m_font);
    const QList<TrendAxisLabels::Label> &valueLabels = m_backdrop.valueLabels(
        configured, TrendScale(configured, now, window, lo, hi), m_config.gridLines, m_font);
    fitAxisTo(valueLabels, metrics);
    const QRect plot = plotRect();
    if (plot.width() == 0) {
        painter.fillRect(rect(), background);
        return;
    }
    // Times on a grid of columns (see columnAligned), so that the curves of
    // the last paint can be moved along instead of drawn anew.
    TrendScale scale = TrendScale::columnAligned(plot, now, window, lo, hi);
    if (isHeld())
        scale.setReferenceNowMs(m_viewTools.heldAtMs());

    // A layout may give the widget any size, and a view may show only part
    // of it: the images of a paint cover only the part being painted.
    const QRect visible = event->rect() & rect();
    m_backdrop.draw(
        painter, scale, background, visible,
        {rect(), m_font, m_config.showGrid, m_config.gridLines, m_config.margin, axisWidth()},
        valueLabels);
    drawCurves(painter, scale, bases, visible);
    if (m_mouseInside)
        TrendOverlay::drawHover(painter, scale, m_history, bases, m_hoverPos, m_font);
    TrendMarkers::draw(painter, m_config.markers, scale, TrendScale::layoutPixels(m_config.margin));
    m_viewTools.drawSpan(painter, scale, m_externalClock);
    if (m_viewTools.cursorA() || m_viewTools.cursorB())
        m_viewTools.draw(painter, scale, cursorCurves(bases),
                         m_config.sampleAndHold ? CursorStatistics::Style::Step
                                                : CursorStatistics::Style::Linear);
    m_legendHits.clear();
    m_overlay.drawLegend(painter, scale, m_history, bases, m_hiddenChannels, m_font, m_legendHits);
}

QList<TrendViewTools::Curve> TrendPlotWidget::cursorCurves(const QStringList &bases) const
{
    const SignalDefinitions *definitions = projectDefinitions();
    QList<TrendViewTools::Curve> curves;
    for (const QString &base : bases) {
        if (!m_hiddenChannels.contains(base))
            curves.append(
                {definitions ? definitions->signalLabel(base) : base, m_history.buffer(base)});
    }
    return curves;
}

void TrendPlotWidget::drawCurves(QPainter &painter, const TrendScale &scale,
                                 const QStringList &bases, const QRect &visible)
{
    const QRect area = scale.plot() & visible;
    if (area.isEmpty())
        return;
    m_curves.clear();
    for (qsizetype k = 0; k < bases.size(); ++k) {
        const QString &base = bases[k];
        const TrendHistory::Buffer *buffer = m_history.buffer(base);
        if (m_hiddenChannels.contains(base) || !buffer || buffer->empty())
            continue;
        m_curves.append({buffer, plotPen(seriesColor(k), 1.5)});
    }
    m_curvePainter.drawCurves(painter, area, scale, m_curves,
                              m_config.sampleAndHold ? TrendCurvePainter::Style::Step
                                                     : TrendCurvePainter::Style::Linear,
                              m_history.revision());
}
