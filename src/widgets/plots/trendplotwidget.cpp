#include "trendplotwidget.h"

#include "plots/trendcurve.h"
#include "plots/trendscale.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/plots/trendaxislabels.h"
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendmarkers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStaticText>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QPen plotPen(const QColor &color, qreal width = 1.0, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style, Qt::SquareCap, Qt::BevelJoin);
    return pen;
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
    m_history.prune(now, effectiveWindow(m_config.timeWindowMs));
    m_prunedAtMs = now;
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
    if (!m_repaintSuspended)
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
    if (m_externalClock)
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
    m_history.rewindTo(ms, effectiveWindow(m_config.timeWindowMs));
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
    numberMarkers();
    update();
}

void TrendPlotWidget::numberMarkers()
{
    for (Marker &marker : m_config.markers)
        if (marker.id == 0)
            marker.id = ++m_lastMarkerId;
}

QJsonObject TrendPlotWidget::saveConfig() const
{
    return m_config.toJson();
}

void TrendPlotWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    m_windowEdit = new QSpinBox(parent);
    m_windowEdit->setRange(200, 600000);
    m_windowEdit->setSingleStep(100);
    m_windowEdit->setValue(m_config.timeWindowMs);

    m_autoscaleEdit = new QCheckBox(parent);
    m_autoscaleEdit->setChecked(m_config.autoscale);

    const auto boundEdit = [&](double value) {
        auto *edit = new QDoubleSpinBox(parent);
        edit->setDecimals(4);
        edit->setRange(-1e12, 1e12);
        edit->setValue(value);
        edit->setEnabled(!m_config.autoscale);
        connect(m_autoscaleEdit, &QCheckBox::toggled, edit, &QWidget::setDisabled);
        return edit;
    };
    m_yMinEdit = boundEdit(m_config.yMin);
    m_yMaxEdit = boundEdit(m_config.yMax);

    m_showGridEdit = new QCheckBox(parent);
    m_showGridEdit->setChecked(m_config.showGrid);

    m_gridLinesEdit = new QSpinBox(parent);
    m_gridLinesEdit->setRange(2, 12);
    m_gridLinesEdit->setValue(m_config.gridLines);

    m_stepStyleEdit = new QCheckBox(parent);
    m_stepStyleEdit->setChecked(m_config.sampleAndHold);

    form->addRow(u"Time window (ms):"_s, m_windowEdit);
    form->addRow(u"Autoscale Y:"_s, m_autoscaleEdit);
    form->addRow(u"Y min:"_s, m_yMinEdit);
    form->addRow(u"Y max:"_s, m_yMaxEdit);
    form->addRow(u"Show grid:"_s, m_showGridEdit);
    form->addRow(u"Grid lines:"_s, m_gridLinesEdit);
    form->addRow(u"Step plot style:"_s, m_stepStyleEdit);
}

void TrendPlotWidget::applyConfigForm()
{
    if (m_windowEdit)
        m_config.timeWindowMs = m_windowEdit->value();
    if (m_autoscaleEdit)
        m_config.autoscale = m_autoscaleEdit->isChecked();
    if (m_yMinEdit)
        m_config.yMin = m_yMinEdit->value();
    if (m_yMaxEdit)
        m_config.yMax = m_yMaxEdit->value();
    if (m_showGridEdit)
        m_config.showGrid = m_showGridEdit->isChecked();
    if (m_gridLinesEdit)
        m_config.gridLines = m_gridLinesEdit->value();
    if (m_stepStyleEdit)
        m_config.sampleAndHold = m_stepStyleEdit->isChecked();
    update();
}

void TrendPlotWidget::mousePressEvent(QMouseEvent *event)
{
    // Markers and the legend toggle answer only with Alt held; every other
    // press goes on to the container, which moves the item in design mode.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (!(modifiers & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QPoint globalPos = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        runMarkerMenu(pos, globalPos);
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
    addMarker(pos, globalPos, modifiers & Qt::ShiftModifier);
    event->accept();
}

void TrendPlotWidget::addMarker(const QPoint &pos, const QPoint &globalPos, bool labelled)
{
    const QRect plot = plotRect();
    const TrendScale scale = markerScale();
    Marker marker;
    marker.kind = m_externalClock ? Marker::Data : Marker::Screen;
    marker.tMs = scale.timeAtX(pos.x());
    marker.xFrac = double(pos.x() - plot.left()) / std::max(plot.width(), 1);
    marker.id = ++m_lastMarkerId;
    m_config.markers.append(marker);
    update();
    if (!labelled)
        return;
    // Opened once this press is over, so that the pop-up is not closed by
    // the release of the button that made it.
    QTimer::singleShot(0, this, [this, id = marker.id, globalPos] {
        openLabelEditor(int(markerIndex(id)), globalPos);
    });
}

qsizetype TrendPlotWidget::markerIndex(quint64 id) const
{
    const auto found = std::find_if(m_config.markers.cbegin(), m_config.markers.cend(),
                                    [id](const Marker &marker) { return marker.id == id; });
    return found == m_config.markers.cend() ? -1 : found - m_config.markers.cbegin();
}

void TrendPlotWidget::openLabelEditor(int index, const QPoint &globalPos)
{
    if (index < 0 || index >= m_config.markers.size())
        return;
    const quint64 id = m_config.markers[index].id;
    auto *editor = new MarkerLabelEditor(this, m_config.markers[index].label,
                                         [this, id](const QString &label) {
                                             const qsizetype at = markerIndex(id);
                                             if (at < 0)
                                                 return;
                                             m_config.markers[at].label = label;
                                             update();
                                         });
    editor->popUpAt(globalPos);
}

TrendScale TrendPlotWidget::markerScale() const
{
    // The value range plays no part in where markers stand.
    return TrendScale::columnAligned(plotRect(), nowMs(), m_config.timeWindowMs, 0.0, 1.0);
}

void TrendPlotWidget::runMarkerMenu(const QPoint &pos, const QPoint &globalPos)
{
    // A child of the plot, but a real pop-up at the pointer rather than one
    // drawn into the canvas the plot sits on.
    QMenu menu;
    menu.setParent(this, menu.windowFlags() | Qt::BypassGraphicsProxyWidget);
    QAction *all = menu.addAction(u"Delete all markers"_s);
    QAction *screen = menu.addAction(u"Delete screen markers"_s);
    QAction *data = menu.addAction(u"Delete data markers"_s);
    // Offered only on a marker line: a few pixels either side, since a
    // dashed one-pixel line is hard to hit exactly.
    constexpr int tolerance = 4;
    const std::optional<qsizetype> under =
        plotRect().contains(pos)
            ? TrendMarkers::markerAt(m_config.markers, markerScale(), pos.x(), tolerance)
            : std::nullopt;
    QAction *single = nullptr;
    quint64 underId = 0;
    if (under) {
        menu.addSeparator();
        single = menu.addAction(u"Delete this marker"_s);
        underId = m_config.markers[*under].id;
    }
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == single) {
        // By identity: the list may have changed while the menu was open.
        const qsizetype at = markerIndex(underId);
        if (at >= 0)
            m_config.markers.removeAt(at);
    } else if (chosen == all)
        m_config.markers.clear();
    else if (chosen == screen || chosen == data) {
        const int kind = chosen == screen ? Marker::Screen : Marker::Data;
        m_config.markers.removeIf([kind](const Marker &marker) { return marker.kind == kind; });
    }
    update();
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_hoverPos = event->position().toPoint();
    update();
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

QColor TrendPlotWidget::seriesColor(qsizetype index)
{
    static const QColor palette[6] = {
        QColor(0, 0, 0),   QColor(200, 0, 0),  QColor(0, 120, 0),
        QColor(0, 0, 180), QColor(150, 75, 0), QColor(128, 0, 128),
    };
    return palette[index % 6];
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

    const qint64 now = nowMs();
    const qint64 windowStart =
        TrendHistory::saturatingSub(now, effectiveWindow(m_config.timeWindowMs));
    const auto [lo, hi] =
        TrendScale::valueRange(m_config.autoscale, m_config.yMin, m_config.yMax,
                               TrendCurve::shownExtent(m_history, bases, m_hiddenChannels,
                                                       windowStart, m_config.sampleAndHold));
    // The value labels depend only on the plot area's rows, which the axis
    // band's width does not change; the band then widens to fit them.
    const QFontMetrics metrics(m_font);
    const ValueLabelsKey labelsKey{configured, lo, hi, m_config.gridLines, m_font};
    if (!(labelsKey == m_valueLabelsKey)) {
        m_valueLabels =
            TrendAxisLabels::valueLabels(TrendScale(configured, now, m_config.timeWindowMs, lo, hi),
                                         m_config.gridLines, metrics);
        m_valueLabelsKey = labelsKey;
    }
    const QList<TrendAxisLabels::Label> &valueLabels = m_valueLabels;
    fitAxisTo(valueLabels, metrics);
    const QRect plot = plotRect();
    if (plot.width() == 0) {
        painter.fillRect(rect(), background);
        return;
    }
    // Times on a grid of columns (see columnAligned), so that the curves of
    // the last paint can be moved along instead of drawn anew.
    const TrendScale scale = TrendScale::columnAligned(plot, now, m_config.timeWindowMs, lo, hi);

    // A layout may give the widget any size, and a view may show only part
    // of it: the images of a paint cover only the part being painted.
    const QRect visible = event->rect() & rect();
    drawBackdrop(painter, scale, background, visible, valueLabels);
    drawCurves(painter, scale, bases, visible);
    drawHover(painter, scale, bases);
    TrendMarkers::draw(painter, m_config.markers, scale, TrendScale::layoutPixels(m_config.margin));
    m_legendHits.clear();
    drawLegend(painter, scale, bases);
}

bool TrendPlotWidget::BackdropKey::operator==(const BackdropKey &other) const
{
    return size == other.size && visible == other.visible && ratio == other.ratio
           && background == other.background && plot == other.plot && showGrid == other.showGrid
           && gridLines == other.gridLines && windowMs == other.windowMs && font == other.font;
}

bool TrendPlotWidget::ValueLabelsKey::operator==(const ValueLabelsKey &other) const
{
    return plot == other.plot && lo == other.lo && hi == other.hi && gridLines == other.gridLines
           && font == other.font;
}

void TrendPlotWidget::drawBackdrop(QPainter &painter, const TrendScale &scale,
                                   const QColor &background, const QRect &visible,
                                   const QList<TrendAxisLabels::Label> &valueLabels)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // A translucent background lets what lies below show through: drawn
    // each time, over it.
    if (background.alpha() != 255) {
        drawStaticParts(painter, scale, background);
        drawAxes(painter, scale, valueLabels);
        return;
    }
    const BackdropKey key{size(),
                          visible,
                          ratio,
                          background.rgba(),
                          scale.plot(),
                          m_config.showGrid,
                          m_config.gridLines,
                          m_config.timeWindowMs,
                          m_font};
    const QSize pixels(int(std::ceil(visible.width() * ratio)),
                       int(std::ceil(visible.height() * ratio)));
    // Painters on the kept images draw as the widget's own painter does.
    const auto begin = [&](QPainter &on, QImage &image) {
        on.begin(&image);
        on.setRenderHint(QPainter::Antialiasing, true);
        on.setFont(m_font);
        on.translate(-visible.topLeft());
    };
    if (m_backdrop.isNull() || !(key == m_backdropKey)) {
        // Opaque and of the target's pixel format, so laying it down is a copy.
        m_backdrop = QImage(pixels, QImage::Format_RGB32);
        m_backdrop.setDevicePixelRatio(ratio);
        QPainter backdrop;
        begin(backdrop, m_backdrop);
        drawStaticParts(backdrop, scale, background);
        m_backdropKey = key;
        m_axesKey = {};
    }
    // The axes (value labels, zero line, ticks) change with the value range
    // only, which stays put over most paints: drawn over a copy of the
    // backdrop that is kept until the range or the axis band changes, so
    // the text is not laid out and drawn on every paint.
    const AxesKey axesKey{scale.lo(), scale.hi(), axisWidth(), true};
    if (!(axesKey == m_axesKey)) {
        if (m_axes.size() != m_backdrop.size())
            m_axes = QImage(pixels, QImage::Format_RGB32);
        m_axes.setDevicePixelRatio(ratio);
        std::copy_n(m_backdrop.constBits(), m_backdrop.sizeInBytes(), m_axes.bits());
        QPainter axes;
        begin(axes, m_axes);
        drawAxes(axes, scale, valueLabels);
        m_axesKey = axesKey;
    }
    painter.drawImage(visible.topLeft(), m_axes);
}

// Everything drawn before the curves that does not depend on the value range:
// the background, the top border, the grid, the axis lines and the time labels.
void TrendPlotWidget::drawStaticParts(QPainter &painter, const TrendScale &scale,
                                      const QColor &background) const
{
    const QRect &plot = scale.plot();
    painter.fillRect(rect(), background);
    painter.setPen(plotPen(QColor(200, 200, 200)));
    painter.drawLine(plot.left(), plot.top(), plot.right(), plot.top());
    if (m_config.showGrid)
        drawGrid(painter, scale);
    painter.setPen(plotPen(QColor(160, 160, 160)));
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    painter.setPen(plotPen(QColor(200, 200, 200)));
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());

    // The labels sit below the tick marks and the zero line, so drawing them
    // before those changes no pixel.
    painter.setPen(plotPen(Qt::black));
    const auto labels =
        TrendAxisLabels::timeLabels(scale, m_config.gridLines, QFontMetrics(m_font));
    for (const TrendAxisLabels::Label &label : labels)
        painter.drawText(label.box, Qt::AlignCenter, label.text);
}

void TrendPlotWidget::drawGrid(QPainter &painter, const TrendScale &scale) const
{
    const QRect &plot = scale.plot();
    const int n = TrendScale::divisions(m_config.gridLines);
    painter.setPen(plotPen(QColor(210, 210, 210)));
    for (const int i : TrendScale::drawnDivisions(n, plot.width())) {
        const int x = scale.xForFraction(double(i) / n);
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    for (const int i : TrendScale::drawnDivisions(n, plot.height())) {
        const double y = plot.top() + double(plot.height()) / n * i;
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
    }
}

void TrendPlotWidget::drawAxes(QPainter &painter, const TrendScale &scale,
                               const QList<TrendAxisLabels::Label> &valueLabels) const
{
    const QRect &plot = scale.plot();
    const int n = TrendScale::divisions(m_config.gridLines);
    // The axis lines are part of the backdrop.
    painter.save();
    if (scale.lo() < 0 && scale.hi() > 0) {
        const int y0 = scale.yOfValue(0.0);
        QPen zeroPen = plotPen(QColor(60, 60, 60), 2);
        zeroPen.setDashPattern({4, 4});
        painter.setPen(zeroPen);
        painter.drawLine(plot.left(), y0, plot.right(), y0);
    }

    // The time labels are part of the backdrop.
    painter.setPen(plotPen(QColor(150, 150, 150)));
    for (const int i : TrendScale::drawnDivisions(n, plot.width())) {
        const int x = scale.xForFraction(double(i) / n);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    }

    // The band is as wide as the widest label (fitAxisTo); a taller font
    // than the boxes still shows whole.
    const int margin = TrendScale::layoutPixels(m_config.margin);
    const int labelWidth = axisWidth() - 6;
    painter.setPen(plotPen(Qt::black));
    for (const TrendAxisLabels::Label &label : valueLabels)
        painter.drawText(QRect(margin, label.box.top(), labelWidth, label.box.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label.text);
    painter.restore();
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

void TrendPlotWidget::drawHover(QPainter &painter, const TrendScale &scale,
                                const QStringList &bases) const
{
    const QRect &plot = scale.plot();
    if (!m_mouseInside || !plot.contains(m_hoverPos))
        return;
    const int x = m_hoverPos.x();
    const qint64 tc = scale.timeAtX(x);

    painter.save();
    painter.setPen(plotPen(QColor(80, 80, 80), 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.restore();

    QStringList lines{u"t = %1 s"_s.arg(double(scale.nowMs() - tc) / 1000.0, 0, 'f', 3)};
    for (const QString &base : bases) {
        const TrendHistory::Buffer *buffer = m_history.buffer(base);
        const TrendHistory::Sample *sample = buffer ? TrendHistory::nearest(*buffer, tc) : nullptr;
        if (!sample || std::isnan(sample->value))
            continue;
        lines.append(u"%1: %2"_s.arg(base, TrendScale::valueText(sample->value)));
    }

    const QFontMetrics metrics(m_font);
    int w = 0;
    for (const QString &line : lines)
        w = std::max(w, metrics.horizontalAdvance(line));
    const int lh = metrics.height();
    QRect box(x + 8, plot.top() + 8, w + 12, int(lines.size()) * lh + 6);
    if (box.right() > plot.right())
        box.moveLeft(x - w - 20);

    painter.save();
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.setPen(plotPen(QColor(120, 120, 120)));
    painter.drawRoundedRect(box, 6, 6, Qt::AbsoluteSize);
    painter.setPen(plotPen(Qt::black));
    int baseline = box.top() + metrics.ascent() + 4;
    for (const QString &line : lines) {
        painter.drawText(QPoint(box.left() + 6, baseline), line);
        baseline += lh;
    }
    painter.restore();
}

const QStaticText &TrendPlotWidget::legendText(const QString &text)
{
    // The legend's texts stay the same over paints: laid out once, drawn
    // from the glyphs kept with them.
    if (m_legendFont != m_font || m_legendTexts.size() > 64) {
        m_legendTexts.clear();
        m_legendFont = m_font;
    }
    auto it = m_legendTexts.find(text);
    if (it == m_legendTexts.end()) {
        it = m_legendTexts.insert(text, QStaticText(text));
        it->setTextFormat(Qt::PlainText);
        it->prepare(QTransform(), m_font);
    }
    return *it;
}

void TrendPlotWidget::drawLegend(QPainter &painter, const TrendScale &scale,
                                 const QStringList &bases)
{
    const QFontMetrics metrics(m_font);
    const SignalDefinitions *definitions = projectDefinitions();
    const int x0 = scale.plot().left() + 6;
    int y = scale.plot().top() + 6;
    for (qsizetype k = 0; k < bases.size(); ++k) {
        const QString &base = bases[k];
        const TrendHistory::Buffer *buffer = m_history.buffer(base);
        if (!buffer || buffer->empty())
            continue;
        const QRect swatch(x0, y + 3, 10, 10);
        const QRect textRect(x0 + 14, y + 13 - metrics.ascent(), 200, metrics.height());
        const bool hidden = m_hiddenChannels.contains(base);
        painter.fillRect(swatch, hidden ? QColor(200, 200, 200) : seriesColor(k));

        const QString text = definitions ? definitions->signalLabel(base) : base;
        painter.setPen(plotPen(hidden ? QColor(150, 150, 150) : QColor(Qt::black)));
        painter.drawStaticText(QPoint(textRect.left(), textRect.bottom() - metrics.ascent()),
                               legendText(text));
        m_legendHits.append({swatch.united(textRect.adjusted(-2, 0, 120, 0)), base});
        y += 16;
    }
}
