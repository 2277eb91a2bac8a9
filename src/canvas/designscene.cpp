#include "designscene.h"

#include "dashboarditem.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace {
// More grid lines than the widest screens have pixels.
constexpr qreal maxGridLines = 1 << 16;

// The pixels of area, on a painter without a transform of its own, that the
// paint at hand draws. A view asks for the bounding rectangle of what it
// repaints, which on a live frame spans most of the canvas, and its painter
// clips to the parts actually repainted.
QRegion exposedPixels(const QPainter &painter, const QRect &area)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    const QTransform toDevice = painter.deviceTransform();
    if (clip.isEmpty() || toDevice.type() > QTransform::TxScale)
        return area;
    const QTransform fromDevice = toDevice.inverted();
    QRegion exposed;
    for (const QRect &part : clip)
        exposed += fromDevice.mapRect(QRectF(part)).toAlignedRect();
    return exposed & area;
}
} // namespace

DesignScene::DesignScene(QObject *parent)
    : QGraphicsScene(parent)
{}

DesignScene::~DesignScene()
{
    // The items go while the scene is still whole: removing a selected one
    // announces selectionChanged, and a receiver may ask the scene about
    // itself.
    clear();
}

void DesignScene::setDesignMode(bool on)
{
    m_designMode = on;
    const QList<QGraphicsView *> all = views();
    for (QGraphicsView *view : all)
        prepareView(view);
    update();
}

void DesignScene::prepareView(QGraphicsView *view) const
{
    // The background covers every pixel the view repaints: while its colour
    // is opaque the viewport's own fill underneath would only be painted
    // over on every frame, so the viewport leaves it out.
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, backgroundColor().alpha() == 255);
}

bool DesignScene::event(QEvent *event)
{
    const bool handled = QGraphicsScene::event(event);
    if (event->type() == QEvent::ApplicationPaletteChange) {
        const QList<QGraphicsView *> all = views();
        for (QGraphicsView *view : all)
            prepareView(view);
    }
    return handled;
}

QRegion DesignScene::coveredPixels(const QRectF &rect, const QRectF &onDevice,
                                   const QTransform &toDevice, const QPaintDevice *device) const
{
    QRegion covered;
    // At a fractional pixel ratio a widget's edges fall inside device pixels.
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    if (ratio != std::floor(ratio))
        return covered;
    // Hidden items are not among those found.
    const QList<QGraphicsItem *> found = items(rect, Qt::IntersectsItemBoundingRect);
    for (const QGraphicsItem *item : found) {
        if (item->type() != QGraphicsProxyWidget::Type)
            continue;
        const auto *proxy = static_cast<const QGraphicsProxyWidget *>(item);
        // A widget that paints opaque promises to paint every one of its
        // pixels. Whatever shows it other than as it paints itself, or only
        // part of it, leaves the background below in view.
        const QWidget *widget = proxy->widget();
        if (!widget || !widget->testAttribute(Qt::WA_OpaquePaintEvent)
            || proxy->effectiveOpacity() < 1.0 || proxy->graphicsEffect() || proxy->isClipped())
            continue;
        const QTransform itemToDevice = proxy->sceneTransform() * toDevice;
        if (itemToDevice.type() > QTransform::TxTranslate)
            continue;
        // Bounded by the area asked for, so that an item placed far off
        // converts to whole pixels without overflow.
        const QRectF area = itemToDevice.mapRect(proxy->rect()).intersected(onDevice);
        const QRect inside(
            QPoint(int(std::ceil(area.left())), int(std::ceil(area.top()))),
            QPoint(int(std::floor(area.right())) - 1, int(std::floor(area.bottom())) - 1));
        if (inside.isValid())
            covered += inside;
    }
    return covered;
}

QColor DesignScene::backgroundColor() const
{
    return m_designMode ? QColor(Qt::white) : QApplication::palette().color(QPalette::Window);
}

void DesignScene::applyDesignMode(bool on)
{
    clearSelection();
    setDesignMode(on);
    // Every dashboard item, also one inside another, as forEachWidget() finds
    // them: an item left out would stay movable, or inert, in the wrong mode.
    const QList<QGraphicsItem *> all = items();
    const qreal top = DashboardItem::topZValue(this);
    for (QGraphicsItem *item : all) {
        if (item->type() != DashboardItem::Type)
            continue;
        auto *dashboardItem = static_cast<DashboardItem *>(item);
        dashboardItem->setDesignMode(on);
        dashboardItem->restackHandle(top);
    }
}

QList<DashboardItem *> DesignScene::dashboardItems(Qt::SortOrder order) const
{
    QList<DashboardItem *> result;
    const QList<QGraphicsItem *> all = items(order);
    for (QGraphicsItem *item : all) {
        if (item->parentItem())
            continue;
        if (auto *dashboardItem = qgraphicsitem_cast<DashboardItem *>(item))
            result.append(dashboardItem);
    }
    return result;
}

DashboardItem *DesignScene::addWidgetFromPalette(const QString &typeName)
{
    DashboardWidget *widget = DashboardWidgetFactory::instance().create(typeName);
    if (!widget)
        return nullptr;
    auto *item = new DashboardItem(widget);
    addItem(item);
    item->setSize(QSizeF(250, 250));
    item->setPos(100, 100);
    item->setDesignMode(m_designMode);

    qreal top = item->zValue();
    const QList<DashboardItem *> all = dashboardItems();
    for (const DashboardItem *other : all)
        top = qMax(top, other->zValue());
    item->setZValue(top + 1);
    item->restackHandle();
    return item;
}

void DesignScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // A view repaints areas of whole pixels, which a fill covers alike with
    // or without antialiasing; without, it is a plain copy of the colour
    // instead of a path through the rasterizer.
    const QTransform toDevice = painter->transform();
    const QRectF onDevice = toDevice.mapRect(rect);
    const bool wholePixels =
        toDevice.type() <= QTransform::TxTranslate && onDevice == QRectF(onDevice.toAlignedRect());
    painter->save();
    if (wholePixels)
        painter->setRenderHint(QPainter::Antialiasing, false);
    if (wholePixels && m_leavesOutCovered && !m_designMode) {
        // Most of what a live frame repaints is widgets, each over a fill
        // of the background that it then paints over entirely.
        const QRegion covered = coveredPixels(rect, onDevice, toDevice, painter->device());
        painter->resetTransform();
        const QRegion open = exposedPixels(*painter, onDevice.toAlignedRect()) - covered;
        for (const QRect &part : open)
            painter->fillRect(part, backgroundColor());
    } else {
        painter->fillRect(rect, backgroundColor());
    }
    painter->restore();
    if (!m_designMode)
        return;

    painter->save();
    painter->setPen(
        QPen(QColor(220, 220, 220, 255), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    // In doubles: the area painted may lie far beyond int (an item moved
    // there by a layout file). Lines less than a device pixel apart are
    // left out, as are more of them than any screen has pixels: the grid
    // would only be a grey fill, and their number would have no bound.
    const qreal step = m_gridSize;
    const qreal scale = qMin(std::hypot(toDevice.m11(), toDevice.m12()),
                             std::hypot(toDevice.m21(), toDevice.m22()));
    const auto drawLines = [&](qreal from, qreal to, const auto &line) {
        // From the multiple of the grid at or before `from`, counted rather
        // than added up: a step too small to move a huge coordinate must
        // not keep the loop going.
        const qreal first = std::floor(from / step) * step;
        const qreal count = std::ceil((to - first) / step);
        if (!(step * scale >= 1.0) || !(count <= maxGridLines))
            return;
        for (qreal i = 0; i < count; ++i)
            painter->drawLine(line(first + i * step));
    };
    drawLines(rect.left(), rect.right(),
              [&](qreal x) { return QLineF(x, rect.top(), x, rect.bottom()); });
    drawLines(rect.top(), rect.bottom(),
              [&](qreal y) { return QLineF(rect.left(), y, rect.right(), y); });
    painter->restore();
}

void DesignScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    if (!m_designMode)
        return;
    const QList<QGraphicsItem *> selected = selectedItems();
    painter->save();
    // Inside the item's bounds, which are repainted whenever it moves or
    // changes size, so the frame leaves no trace behind.
    painter->setPen(
        QPen(selectionColor, selectionWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = selectionWidth / 2;
    for (const QGraphicsItem *item : selected) {
        if (item->type() != DashboardItem::Type)
            continue;
        const QRectF bounds = item->sceneBoundingRect();
        if (bounds.intersects(rect))
            painter->drawRect(bounds.adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
}
