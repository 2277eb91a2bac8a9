#include "dashboarditem.h"

#include "canvas/designscene.h"

#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetconfigdialog.h"

#include <QApplication>
#include <QBrush>
#include <QCursor>
#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qreal gripSize = 12;
constexpr int gridStep = 10;

// No widget can be larger than QWIDGETSIZE_MAX; keep item sizes on the grid
// and within int, whatever a layout file asks for.
constexpr int largestSize = QWIDGETSIZE_MAX - QWIDGETSIZE_MAX % gridStep;

// Rounds up to a whole number and then to the next multiple of the grid.
qreal snapUp(qreal value)
{
    if (!(value < largestSize))
        return largestSize;
    int whole = int(std::ceil(value));
    if (whole % gridStep != 0)
        whole += gridStep - whole % gridStep;
    return whole;
}

// Nearest grid line, halves away from zero.
qreal snapNearest(qreal value)
{
    return std::round(value / gridStep) * gridStep;
}
} // namespace

QPointF DashboardItem::localPos(const QPointF &scenePos) const
{
    // Items are parentless and untransformed. The event's own item position
    // comes from a scene transform that is refreshed only when the scene
    // repaints, so it lags behind a move made by the previous mouse event.
    return scenePos - pos();
}

DashboardItem::DashboardItem(DashboardWidget *widget, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , widget(widget)
{
    setFlags(ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
    setAcceptDrops(false);
    setFiltersChildEvents(true);

    proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(widget);
    proxy->setPos(0, 0);

    resizeHandle = new QGraphicsRectItem(this);
    resizeHandle->setBrush(QBrush(QColor(128, 128, 128)));
    // A cosmetic pen of width 0 draws one pixel at any zoom and, unlike a
    // pen of width 1, does not widen the grip's hit shape beyond the square
    // that presses test: where the resize cursor shows, a press resizes.
    resizeHandle->setPen(QPen(Qt::black, 0));
    resizeHandle->setCursor(Qt::SizeFDiagCursor);
    resizeHandle->setZValue(1);
    resizeHandle->setAcceptedMouseButtons(Qt::LeftButton);
    resizeHandle->setAcceptHoverEvents(true);
    resizeHandle->setFlag(ItemIsSelectable, false);
    resizeHandle->setFlag(ItemIsMovable, false);
    resizeHandle->setFlag(ItemIgnoresParentOpacity, true);

    setSize(widget->size());
    setAcceptDrops(true);
}

DashboardItem::~DashboardItem()
{
    // While embedded the proxy, a child item, destroys the widget with it.
    if (!proxy)
        delete widget;
}

QRectF DashboardItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), shown);
}

void DashboardItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!designMode)
        return;
    painter->setPen(QPen(QBrush(QColor(0, 0, 255)), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(boundingRect());
}

QSizeF DashboardItem::minimumSize() const
{
    QSize minimum(80, 60);
    if (QWidget *hosted = proxy ? proxy->widget() : nullptr) {
        if (auto *dashboardWidget = qobject_cast<DashboardWidget *>(hosted))
            minimum = dashboardWidget->minimumItemSize();
        else
            minimum = hosted->minimumSizeHint().expandedTo(QSize(80, 60));
    }
    return QSizeF(minimum.expandedTo(QSize(20, 20)));
}

void DashboardItem::setSize(const QSizeF &requested)
{
    const QSizeF minimum = minimumSize();
    const QSizeF wanted(qMax(minimum.width(), requested.width()),
                        qMax(minimum.height(), requested.height()));
    prepareGeometryChange();
    size = QSizeF(snapUp(wanted.width()), snapUp(wanted.height()));
    const QSizeF limit = shownSizeLimit();
    shown = QSizeF(std::min(size.width(), snapUp(limit.width())),
                   std::min(size.height(), snapUp(limit.height())));

    if (proxy)
        proxy->setGeometry(QRectF(QPointF(0, 0), shown));
    widget->resize(shown.toSize());
    // The item's minimum replaces whatever minimum the widget gave itself.
    widget->setMinimumSize(minimum.toSize());
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->update();

    resizeHandle->setRect(shown.width() - gripSize, shown.height() - gripSize, gripSize, gripSize);
    restackHandle();
    update();
}

QSizeF DashboardItem::shownSizeLimit()
{
    QSize limit(3840, 2160);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        limit = limit.expandedTo(screen->virtualSize());
    return QSizeF(limit);
}

qreal DashboardItem::topZValue(const QGraphicsScene *scene)
{
    qreal top = 0;
    const QList<QGraphicsItem *> all = scene->items();
    for (const QGraphicsItem *item : all) {
        if (!item->parentItem())
            top = qMax(top, item->zValue());
    }
    return top;
}

void DashboardItem::restackHandle()
{
    if (const QGraphicsScene *canvas = scene())
        restackHandle(topZValue(canvas));
}

void DashboardItem::restackHandle(qreal top)
{
    // An item inside another may stand higher among its siblings than the
    // top-level items do; its grip still goes above its widget.
    if (scene())
        resizeHandle->setZValue(qMax(top, zValue()) - zValue() + 1);
}

void DashboardItem::setDesignMode(bool on)
{
    designMode = on;
    setFlag(ItemIsMovable, on);
    setAcceptHoverEvents(on);
    if (!on) {
        endDrag();
        // Hover events stop now, so the hover cursor would linger.
        unsetCursor();
    }
    resizeHandle->setVisible(on);
    // The proxy shows the cursor of the child widget under the mouse (a
    // console's text view has its own); in design mode, where a press
    // anywhere moves the item, it shows the open hand over every child.
    if (on) {
        widget->setCursor(Qt::OpenHandCursor);
        if (proxy)
            proxy->setCursor(Qt::OpenHandCursor);
    } else {
        widget->unsetCursor();
        if (proxy)
            proxy->unsetCursor();
    }
    update();
}

bool DashboardItem::isOnGrip(const QPointF &pos) const
{
    return pos.x() >= shown.width() - gripSize && pos.x() <= shown.width()
           && pos.y() >= shown.height() - gripSize && pos.y() <= shown.height();
}

void DashboardItem::endDrag()
{
    // Only a drag set an override cursor; restoring without one would pop a
    // cursor somebody else set.
    if (moving || resizing)
        QApplication::restoreOverrideCursor();
    moving = false;
    resizing = false;
}

void DashboardItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (designMode)
        setCursor(isOnGrip(localPos(event->scenePos())) ? Qt::SizeFDiagCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
    QGraphicsItem::hoverMoveEvent(event);
}

void DashboardItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!designMode || event->button() != Qt::LeftButton) {
        QGraphicsItem::mousePressEvent(event);
        return;
    }
    endDrag();
    const QPointF p = localPos(event->scenePos());
    if (isOnGrip(p)) {
        resizing = true;
        QApplication::setOverrideCursor(Qt::SizeFDiagCursor);
    } else {
        moving = true;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    }
    pressPos = p;
    event->accept();
}

void DashboardItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (designMode && resizing) {
        const QSizeF minimum = minimumSize();
        const QPointF p = localPos(event->scenePos());
        setSize(
            QSizeF(snapUp(qMax(p.x(), minimum.width())), snapUp(qMax(p.y(), minimum.height()))));
        event->accept();
    } else if (designMode && moving) {
        const QPointF p = localPos(event->scenePos());
        setPos(snapNearest(p.x() - pressPos.x() + x()), snapNearest(p.y() - pressPos.y() + y()));
        event->accept();
    } else {
        QGraphicsItem::mouseMoveEvent(event);
    }
}

void DashboardItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!designMode) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    endDrag();
    event->accept();
}

bool DashboardItem::sceneEventFilter(QGraphicsItem *watched, QEvent *event)
{
    if (!designMode)
        return QGraphicsItem::sceneEventFilter(watched, event);
    // The proxy covers the whole item and swallows context-menu events
    // unless it holds the keyboard focus, and a child widget that takes mouse
    // presses (a console's text view) would keep every drag to itself. In
    // design mode the item takes both from its children before they get
    // there. The child that received the press stays the mouse grabber, so
    // the drag's moves and release come through here as well. The embedded
    // widgets see no hover either: the cursor stays the item's.
    switch (event->type()) {
    case QEvent::GraphicsSceneContextMenu: {
        auto *menuEvent = static_cast<QGraphicsSceneContextMenuEvent *>(event);
        menuEvent->setPos(localPos(menuEvent->scenePos()));
        contextMenuEvent(menuEvent);
        return true;
    }
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick: {
        // Other buttons do nothing here, but must not reach the widget
        // either: a trend plot would open its marker menu under the item's.
        auto *mouseEvent = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (mouseEvent->button() == Qt::LeftButton)
            mousePressEvent(mouseEvent);
        return true;
    }
    case QEvent::GraphicsSceneMouseMove:
        if (!moving && !resizing)
            break;
        mouseMoveEvent(static_cast<QGraphicsSceneMouseEvent *>(event));
        return true;
    case QEvent::GraphicsSceneMouseRelease:
        if (!moving && !resizing)
            break;
        mouseReleaseEvent(static_cast<QGraphicsSceneMouseEvent *>(event));
        return true;
    case QEvent::GraphicsSceneHoverEnter:
    case QEvent::GraphicsSceneHoverMove:
        // Hovering the proxy would hand it the child's cursor again.
        if (watched == proxy)
            return true;
        break;
    default:
        break;
    }
    return QGraphicsItem::sceneEventFilter(watched, event);
}

void DashboardItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (!designMode) {
        QGraphicsItem::contextMenuEvent(event);
        return;
    }
    if (!qobject_cast<DashboardWidget *>(proxy ? proxy->widget() : nullptr))
        return;

    QMenu menu;
    QAction *configure = menu.addAction(u"Configure Widget..."_s);
    QAction *toFront = menu.addAction(u"Bring to Front"_s);
    QAction *toBack = menu.addAction(u"Send to Back"_s);
    QAction *forward = menu.addAction(u"Bring Forward"_s);
    QAction *backward = menu.addAction(u"Send Backward"_s);
    if (auto *canvas = qobject_cast<DesignScene *>(scene());
        canvas && !canvas->itemMenuActions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(canvas->itemMenuActions());
    }
    menu.addSeparator();
    QAction *remove = menu.addAction(u"Delete"_s);
    // Named by the key that deletes without asking, as the entry does after
    // asking: both take the whole selection the widget belongs to.
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutVisibleInContextMenu(true);

    QAction *chosen = menu.exec(event->screenPos());
    event->accept();
    if (!chosen)
        return;
    if (chosen == configure) {
        DashboardWidgetConfigDialog dialog(widget);
        dialog.exec();
    } else if (chosen == remove) {
        QGraphicsScene *canvas = scene();
        if (!canvas || !confirmDeletion())
            return;
        QList<DashboardItem *> doomed{this};
        if (isSelected()) {
            doomed.clear();
            const QList<QGraphicsItem *> selected = canvas->selectedItems();
            for (QGraphicsItem *item : selected) {
                if (auto *dashboardItem = qgraphicsitem_cast<DashboardItem *>(item))
                    doomed.append(dashboardItem);
            }
        }
        for (DashboardItem *item : std::as_const(doomed))
            item->removeFromCanvas();
    } else if (chosen == toFront) {
        restack(Restack::ToFront);
    } else if (chosen == toBack) {
        restack(Restack::ToBack);
    } else if (chosen == forward) {
        restack(Restack::Forward);
    } else if (chosen == backward) {
        restack(Restack::Backward);
    }
}

bool DashboardItem::confirmDeletion()
{
    // No is the default: Return pressed without reading keeps the widget.
    const auto answer = QMessageBox::question(QApplication::activeWindow(), u"Delete Widget"_s,
                                              u"Are you sure you want to delete this widget?"_s,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void DashboardItem::restack(Restack move)
{
    QGraphicsScene *canvas = scene();
    if (!canvas)
        return;
    QList<qreal> levels;
    const QList<QGraphicsItem *> all = canvas->items();
    for (const QGraphicsItem *item : all) {
        if (!item->parentItem() && qgraphicsitem_cast<const DashboardItem *>(item))
            levels.append(item->zValue());
    }
    if (levels.isEmpty())
        return;
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    const qsizetype n = levels.size();
    const qsizetype i = levels.indexOf(zValue());

    qreal z = zValue();
    switch (move) {
    case Restack::ToFront:
        z = levels.last() + 1;
        break;
    case Restack::ToBack:
        z = levels.first() - 1;
        break;
    case Restack::Forward:
        if (i < 0 || i >= n - 1)
            return;
        z = levels.at(i + 1) + 0.5;
        break;
    case Restack::Backward:
        if (i < 1)
            return;
        z = levels.at(i - 1) - 0.5;
        break;
    }
    setZValue(z);
    restackHandle();
    update();
}

QVariant DashboardItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Told before the item leaves a canvas and after it joins one, so both
    // canvases hear of it.
    if (change == ItemSceneChange || change == ItemSceneHasChanged || change == ItemZValueHasChanged
        || change == ItemParentHasChanged) {
        if (auto *canvas = qobject_cast<DesignScene *>(scene()))
            emit canvas->dashboardChanged();
    }
    return QGraphicsItem::itemChange(change, value);
}

void DashboardItem::removeFromCanvas()
{
    if (!proxy)
        return;
    const QList<QDialog *> dialogs = widget->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs)
        dialog->close();
    widget->setAcceptDrops(false);
    widget->clearFocus();

    if (QGraphicsScene *canvas = scene())
        canvas->removeItem(proxy);
    // Hidden first: a detached widget would otherwise become a visible
    // top-level window until it is destroyed.
    widget->hide();
    proxy->setWidget(nullptr);
    delete proxy;
    proxy = nullptr;

    if (QGraphicsScene *canvas = scene())
        canvas->removeItem(this);
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { delete this; });
}
