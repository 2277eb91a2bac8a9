#include "xyplotwidget.h"

#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QString valueText(double value)
{
    return QString::number(value, 'g', 6);
}

QString labelOf(const QString &base)
{
    const SignalDefinitions *definitions = projectDefinitions();
    return definitions ? definitions->signalLabel(base) : base;
}

// A label wider than its box runs on into the margin rather than losing its
// leading digits.
constexpr auto rightAligned = Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip;
} // namespace

XYPlotWidget::XYPlotWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_font(font())
{
    m_font.setPointSize(9);
    setMinimumSize(140, 120);
    enableOpaquePainting();
}

XYPlotWidget::~XYPlotWidget() = default;

void XYPlotWidget::setValue(double) {}

QString XYPlotWidget::typeName() const
{
    return u"XYPlot"_s;
}

bool XYPlotWidget::supportsMultipleSignals() const
{
    return false;
}

bool XYPlotWidget::usesSignals() const
{
    return false;
}

QStringList XYPlotWidget::signalNames() const
{
    QStringList names;
    if (!m_config.xSignal.isEmpty())
        names.append(m_config.xSignal);
    if (!m_config.ySignal.isEmpty() && m_config.ySignal != m_config.xSignal)
        names.append(m_config.ySignal);
    return names;
}

void XYPlotWidget::setValueForSignal(const QString &name, double value)
{
    setValueForSignalAt(name, value, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void XYPlotWidget::setValueForSignalAt(const QString &name, double value, double tSec)
{
    // Routing delivers bare names; an entry that carries its label matches by
    // its base name. X is tested first, so one signal on both axes only ever
    // moves X.
    const QString base = baseName(name);
    if (!m_xBase.isEmpty() && base == m_xBase)
        m_points.setX(value, tSec);
    else if (!m_yBase.isEmpty() && base == m_yBase)
        m_points.setY(value, tSec);
    else
        return;
    // A frozen plot keeps gathering but shows what it held.
    if (!isFrozen())
        requestRepaint();
}

void XYPlotWidget::clearPoints()
{
    m_points.clear();
    if (m_frozenPoints)
        m_frozenPoints->clear();
    update();
}

void XYPlotWidget::resetPoints()
{
    m_points.reset();
    update();
}

void XYPlotWidget::settingsChanged()
{
    m_xBase = baseName(m_config.xSignal);
    m_yBase = baseName(m_config.ySignal);
    m_points.setCapacity(m_config.maxPoints);
    updateBaseNames();
    clearPoints();
}

void XYPlotWidget::loadConfig(const QJsonObject &config)
{
    m_config.load(config);
    settingsChanged();
}

QJsonObject XYPlotWidget::saveConfig() const
{
    return m_config.toJson();
}

void XYPlotWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    // Sorted by name, shown as "name : label" like the other choosers; the
    // bare name is what the plot keeps.
    QList<SignalInfo> declared;
    if (const SignalDefinitions *definitions = projectDefinitions())
        declared = definitions->signalList();
    std::stable_sort(declared.begin(), declared.end(),
                     [](const SignalInfo &a, const SignalInfo &b) { return a.name < b.name; });

    const auto signalEdit = [&](const QString &current) {
        auto *edit = new QComboBox(parent);
        for (const SignalInfo &info : std::as_const(declared))
            edit->addItem(signalEntry(info.name, info.label), info.name);
        const int index =
            current.isEmpty()
                ? -1
                : edit->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        edit->setCurrentIndex(std::max(index, 0));
        return edit;
    };
    const auto checkBox = [&](const QString &text, bool checked) {
        auto *edit = new QCheckBox(text, parent);
        edit->setChecked(checked);
        return edit;
    };
    // A range box counts only while its axis is not autoscaled.
    const auto boundEdit = [&](double value, QCheckBox *autoScale) {
        auto *edit = new QDoubleSpinBox(parent);
        edit->setRange(-1e9, 1e9);
        edit->setDecimals(3);
        edit->setValue(value);
        edit->setDisabled(autoScale->isChecked());
        connect(autoScale, &QCheckBox::toggled, edit, &QWidget::setDisabled);
        return edit;
    };

    m_xSignalEdit = signalEdit(m_config.xSignal);
    m_ySignalEdit = signalEdit(m_config.ySignal);
    m_autoScaleXEdit = checkBox(u"Auto-scale X"_s, m_config.autoScaleX);
    m_xMinEdit = boundEdit(m_config.xMin, m_autoScaleXEdit);
    m_xMaxEdit = boundEdit(m_config.xMax, m_autoScaleXEdit);
    m_autoScaleYEdit = checkBox(u"Auto-scale Y"_s, m_config.autoScaleY);
    m_yMinEdit = boundEdit(m_config.yMin, m_autoScaleYEdit);
    m_yMaxEdit = boundEdit(m_config.yMax, m_autoScaleYEdit);
    m_maxPointsEdit = new QSpinBox(parent);
    m_maxPointsEdit->setRange(1, XYPoints::maxCapacity);
    m_maxPointsEdit->setValue(m_config.maxPoints);
    m_drawLinesEdit = checkBox(u"Connect points"_s, m_config.drawLines);
    m_showGridEdit = checkBox(u"Show grid"_s, m_config.showGrid);

    form->addRow(u"X Signal:"_s, m_xSignalEdit);
    form->addRow(u"Y Signal:"_s, m_ySignalEdit);
    form->addRow(m_autoScaleXEdit);
    form->addRow(u"X Min:"_s, m_xMinEdit);
    form->addRow(u"X Max:"_s, m_xMaxEdit);
    form->addRow(m_autoScaleYEdit);
    form->addRow(u"Y Min:"_s, m_yMinEdit);
    form->addRow(u"Y Max:"_s, m_yMaxEdit);
    form->addRow(u"Max points:"_s, m_maxPointsEdit);
    form->addRow(m_drawLinesEdit);
    form->addRow(m_showGridEdit);
}

void XYPlotWidget::applyConfigForm()
{
    if (m_xSignalEdit)
        m_config.xSignal = m_xSignalEdit->currentData().toString();
    if (m_ySignalEdit)
        m_config.ySignal = m_ySignalEdit->currentData().toString();
    if (m_autoScaleXEdit)
        m_config.autoScaleX = m_autoScaleXEdit->isChecked();
    if (m_xMinEdit)
        m_config.xMin = m_xMinEdit->value();
    if (m_xMaxEdit)
        m_config.xMax = m_xMaxEdit->value();
    if (m_autoScaleYEdit)
        m_config.autoScaleY = m_autoScaleYEdit->isChecked();
    if (m_yMinEdit)
        m_config.yMin = m_yMinEdit->value();
    if (m_yMaxEdit)
        m_config.yMax = m_yMaxEdit->value();
    if (m_maxPointsEdit)
        m_config.maxPoints = m_maxPointsEdit->value();
    if (m_drawLinesEdit)
        m_config.drawLines = m_drawLinesEdit->isChecked();
    if (m_showGridEdit)
        m_config.showGrid = m_showGridEdit->isChecked();
    settingsChanged();
}

QString XYPlotWidget::title() const
{
    const QString x = m_xBase.isEmpty() ? QString() : labelOf(m_xBase);
    const QString y = m_yBase.isEmpty() ? QString() : labelOf(m_yBase);
    if (x.isEmpty() && y.isEmpty())
        return QString();
    return x + u" vs "_s + y;
}

std::pair<XYScale::Range, XYScale::Range> XYPlotWidget::unzoomedRanges() const
{
    const XYPoints &points = shownPoints();
    const bool any = !points.isEmpty();
    const bool scaleX = m_config.autoScaleX && any;
    const bool scaleY = m_config.autoScaleY && any;
    return {XYScale::axisRange(scaleX, m_config.xMin, m_config.xMax,
                               scaleX ? points.xExtent() : std::nullopt),
            XYScale::axisRange(scaleY, m_config.yMin, m_config.yMax,
                               scaleY ? points.yExtent() : std::nullopt)};
}

std::pair<XYScale::Range, XYScale::Range> XYPlotWidget::ranges() const
{
    auto [x, y] = unzoomedRanges();
    if (m_xView)
        x = {m_xView->lo, m_xView->hi};
    if (m_yView)
        y = {m_yView->lo, m_yView->hi};
    return {x, y};
}

void XYPlotWidget::setFrozen(bool on)
{
    if (on) {
        m_frozenPoints = m_points;
    } else {
        m_frozenPoints.reset();
        m_xView.reset();
        m_yView.reset();
    }
    update();
}

bool XYPlotWidget::resetView()
{
    if (!isZoomed())
        return false;
    m_xView.reset();
    m_yView.reset();
    update();
    return true;
}

void XYPlotWidget::wheelEvent(QWheelEvent *event)
{
    const QRect plot = plotRect();
    const int angle =
        event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (!isFrozen() || plot.isEmpty() || angle == 0) {
        event->ignore();
        return;
    }
    const auto [baseX, baseY] = unzoomedRanges();
    const auto [x, y] = ranges();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool onY = modifiers & Qt::ControlModifier;
    const ViewRange bounds = onY ? ViewRange{baseY.lo, baseY.hi} : ViewRange{baseX.lo, baseX.hi};
    const ViewRange shown = onY ? ViewRange{y.lo, y.hi} : ViewRange{x.lo, x.hi};
    const QPointF at = event->position();
    // The share of the axis under the pointer, from its low end.
    const double share = onY ? (plot.bottom() - at.y()) / std::max(plot.height() - 1, 1)
                             : (at.x() - plot.left()) / std::max(plot.width() - 1, 1);
    ViewRange next;
    if (modifiers & Qt::ShiftModifier)
        next = shown.pannedBy(-ViewRange::wheelPanFraction(angle) * shown.span(), bounds);
    else
        next = shown.zoomedAbout(shown.lo + std::clamp(share, 0.0, 1.0) * shown.span(),
                                 ViewRange::wheelZoomFactor(angle), bounds, bounds.span() * 1e-6);
    (onY ? m_yView : m_xView) = next;
    event->accept();
    update();
}

QStringList XYPlotWidget::yLabels(const XYScale::Range &y) const
{
    if (!m_config.showGrid)
        return {valueText(y.hi), valueText(y.lo)};
    QStringList labels;
    for (int i = 0; i <= gridDivisions; ++i)
        labels.append(valueText(XYScale::along(y.hi, y.lo, double(i) / gridDivisions)));
    return labels;
}

QRect XYPlotWidget::plotRectFor(const XYScale::Range &x, const XYScale::Range &y) const
{
    if (width() < 40 || height() < 40)
        return QRect();
    // Measuring the labels lays out each of them; from paint to paint the
    // ranges, and so the labels, mostly stay the same.
    const bool titled = !title().isEmpty();
    PlotRectKey key{size(), x.hi, y.lo, y.hi, m_config.showGrid, titled};
    if (m_plotRectValid && key == m_plotRectKey)
        return m_plotRect;
    m_plotRect = plotRectMeasured(x, y, titled);
    m_plotRectKey = std::move(key);
    m_plotRectValid = true;
    return m_plotRect;
}

QRect XYPlotWidget::plotRectMeasured(const XYScale::Range &x, const XYScale::Range &y,
                                     bool titled) const
{
    const QFontMetrics metrics(m_font);
    const int titleHeight = titled ? metrics.height() + 4 : 0;
    // The Y labels get the room they need beyond the usual 40 pixels: a label
    // cut at the widget's edge would read as another number.
    int labelColumn = axisLabelWidth;
    const QStringList labels = yLabels(y);
    for (const QString &label : labels)
        labelColumn = std::max(labelColumn, metrics.horizontalAdvance(label) + 6);
    // Room on the right for half of the widest X label, centred on the edge.
    const int advance = metrics.horizontalAdvance(valueText(x.hi));
    const int left = margin + labelColumn;
    const int top = titleHeight + margin;
    const int w = width() - advance / 2 - 2 * margin - labelColumn - 6;
    const int h = height() - titleHeight - 2 * margin - metrics.height() - 6;
    if (w <= 0 || h <= 0)
        return QRect();
    return QRect(left, top, w, h);
}

QRect XYPlotWidget::plotRect() const
{
    const auto [x, y] = ranges();
    return plotRectFor(x, y);
}

XYScale XYPlotWidget::scale() const
{
    const auto [x, y] = ranges();
    return XYScale(plotRectFor(x, y), x, y);
}

void XYPlotWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    const XYScale scale = this->scale();
    const QRect &plot = scale.plot();
    if (plot.isEmpty()) {
        painter.fillRect(rect(), background);
        return;
    }
    drawBackdrop(painter, scale, background);
    m_pointPainter.draw(painter, scale, shownPoints(), m_config.drawLines);
}

void XYPlotWidget::drawBackdrop(QPainter &painter, const XYScale &scale, const QColor &background)
{
    // A translucent background lets what lies below show through, and a
    // widget that a layout file made huge would need a huge image: both are
    // drawn each time instead, as everything is when not kept.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const double pixels = width() * ratio * height() * ratio;
    if (!keepsDrawing() || background.alpha() != 255 || pixels > largestBackdrop) {
        drawStaticParts(painter, scale, background);
        return;
    }
    // Text is the dearest part of a paint and rarely changes: a full ring of
    // points usually keeps the autoscaled ranges from paint to paint.
    BackdropKey key{size(),
                    ratio,
                    background.rgba(),
                    scale.plot(),
                    {scale.xRange().lo, scale.xRange().hi, scale.yRange().lo, scale.yRange().hi},
                    m_config.showGrid,
                    title(),
                    m_font,
                    layoutDirection()};
    const QImage &backdrop = keptBackdrop(m_backdrop, std::move(key), ratio, [&](QPainter &on) {
        drawStaticParts(on, scale, background);
    });
    painter.drawImage(QPoint(0, 0), backdrop);
}

bool XYPlotWidget::BackdropKey::operator==(const BackdropKey &other) const
{
    return size == other.size && ratio == other.ratio && background == other.background
           && plot == other.plot && ranges == other.ranges && showGrid == other.showGrid
           && title == other.title && font == other.font && direction == other.direction;
}

// Everything but the points: background, grid, frame, labels and title.
void XYPlotWidget::drawStaticParts(QPainter &painter, const XYScale &scale,
                                   const QColor &background) const
{
    const QRect &plot = scale.plot();
    painter.fillRect(rect(), background);
    painter.setFont(m_font);

    // Grid and frame lie on whole pixels: drawn without antialiasing they
    // stay one pixel wide instead of blurring over two.
    if (m_config.showGrid)
        drawGrid(painter, scale);
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    if (!m_config.showGrid)
        drawEndLabels(painter, scale);

    const QString title = this->title();
    if (!title.isEmpty()) {
        const int titleHeight = plot.top() - margin;
        QRect band(plot.left(), plot.top() - titleHeight, plot.width(), titleHeight);
        // Signal labels are long: a title wider than the plot area is
        // centred on the whole widget, and shortened with an ellipsis only
        // when even that is too narrow.
        const QFontMetrics metrics(m_font);
        if (metrics.horizontalAdvance(title) > band.width())
            band = QRect(0, band.top(), width(), titleHeight);
        painter.drawText(band, Qt::AlignCenter,
                         metrics.elidedText(title, Qt::ElideRight, band.width()));
    }
}

void XYPlotWidget::drawGrid(QPainter &painter, const XYScale &scale) const
{
    const QRect &plot = scale.plot();
    const XYScale::Range &x = scale.xRange();
    const QFontMetrics metrics(m_font);
    const QPen linePen(QColor(210, 210, 210), 1);
    painter.save();
    painter.setPen(linePen);
    for (int d = 0; d <= gridDivisions; ++d) {
        const int column = scale.gridX(d, gridDivisions);
        painter.drawLine(column, plot.top(), column, plot.bottom());
    }
    for (int i = 0; i <= gridDivisions; ++i) {
        const int row = scale.gridY(i, gridDivisions);
        painter.drawLine(plot.left(), row, plot.right(), row);
    }

    // The X labels are placed in turn, the two ends first, and one that
    // would overlap a label already placed is left out: long numbers on a
    // narrow plot would otherwise print over each other. The Y labels are
    // at least a font height apart on a plot of the smallest size.
    painter.setPen(Qt::black);
    QList<QRect> placed;
    QList<int> order{0, gridDivisions};
    for (int d = 1; d < gridDivisions; ++d)
        order.append(d);
    for (const int d : std::as_const(order)) {
        const int column = scale.gridX(d, gridDivisions);
        const QString label = valueText(XYScale::along(x.lo, x.hi, double(d) / gridDivisions));
        const int advance = metrics.horizontalAdvance(label);
        const QRect box(column - advance / 2, plot.bottom() + 2, advance + 2, metrics.height());
        const QRect clear = box.adjusted(-3, 0, 3, 0);
        if (std::any_of(placed.cbegin(), placed.cend(),
                        [&](const QRect &other) { return other.intersects(clear); }))
            continue;
        placed.append(box);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, label);
    }
    const QStringList labels = yLabels(scale.yRange());
    const int labelWidth = plot.left() - margin - 6;
    for (int i = 0; i <= gridDivisions; ++i) {
        const int row = scale.gridY(i, gridDivisions);
        painter.drawText(QRect(margin, row - 8, labelWidth, 16), rightAligned, labels[i]);
    }
    painter.restore();
}

void XYPlotWidget::drawEndLabels(QPainter &painter, const XYScale &scale) const
{
    const QRect &plot = scale.plot();
    const QFontMetrics metrics(m_font);
    const QString xHi = valueText(scale.xRange().hi);
    const int baseline = plot.bottom() + metrics.ascent() + 2;
    const QStringList labels = yLabels(scale.yRange());
    const int labelWidth = plot.left() - margin - 6;
    painter.drawText(QRect(margin, plot.top() - 2, labelWidth, 16), rightAligned, labels[0]);
    painter.drawText(QRect(margin, plot.bottom() - 12, labelWidth, 16), rightAligned, labels[1]);
    painter.drawText(QPoint(plot.left(), baseline), valueText(scale.xRange().lo));
    painter.drawText(QPoint(plot.right() - metrics.horizontalAdvance(xHi), baseline), xHi);
}
