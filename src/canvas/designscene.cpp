#include "designscene.h"

#include "dashboarditem.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QGraphicsView>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace {
// More grid lines than the widest screens have pixels.
constexpr qreal maxGridLines = 1 << 16;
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
    const QTransform &toDevice = painter->transform();
    const QRectF onDevice = toDevice.mapRect(rect);
    painter->save();
    if (toDevice.type() <= QTransform::TxTranslate && onDevice == QRectF(onDevice.toAlignedRect()))
        painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, backgroundColor());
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
