#pragma once

#include <QGraphicsItem>
#include <QPointF>
#include <QSizeF>

class DashboardWidget;
class QGraphicsProxyWidget;
class QGraphicsRectItem;

// Hosts one dashboard widget on the canvas. In design mode the user moves it
// on the 10-unit grid, resizes it from the grip in its bottom-right corner
// and configures, restacks or deletes it from its context menu; outside
// design mode it is an inert frame and the widget just displays data.
//
// The item owns its widget. Sizes are whole multiples of 10 and never below
// minimumSize(). A size no screen can show (a layout may ask for 16 million
// pixels) is kept as the item's size, so that it goes back into the layout
// file as it came, while the item takes no more of the canvas, and its
// widget no more memory, than shownSizeLimit().
class DashboardItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    explicit DashboardItem(DashboardWidget *widget, QGraphicsItem *parent = nullptr);
    ~DashboardItem() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    DashboardWidget *dashboardWidget() const { return widget; }
    // The size as set, which the layout file stores.
    QSizeF itemSize() const { return size; }
    // What the item takes on the canvas: itemSize() within shownSizeLimit().
    QSizeF shownSize() const { return shown; }
    // Raised to minimumSize(), then rounded up to multiples of 10.
    void setSize(const QSizeF &requested);
    // The largest size an item is shown at: the whole desktop of every
    // screen, and at least 3840 x 2160 so that a layout shows alike on a
    // smaller one.
    static QSizeF shownSizeLimit();
    QSizeF minimumSize() const;
    // Keeps the grip above every item of the scene, whatever this item's z.
    // This looks through the whole scene; walks over many items find the top
    // once and pass it on, so that they stay linear.
    void restackHandle();
    // top: the highest z-value among the scene's top-level items, at least 0.
    void restackHandle(qreal top);
    static qreal topZValue(const QGraphicsScene *scene);

    bool isDesignMode() const { return designMode; }
    // Shows or hides the grip; its stacking is left to restackHandle().
    void setDesignMode(bool on);

    // Takes the item off the canvas after the user confirmed the deletion;
    // the item and its widget are destroyed on the next turn of the event
    // loop, since the caller is still inside the item's own handler.
    void removeFromCanvas();
    // Asks the user before widgets are deleted ("Delete Widget"); No is the
    // default. True when the answer was Yes.
    static bool confirmDeletion();

    // The grip square in item coordinates, edges included.
    bool isOnGrip(const QPointF &pos) const;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    enum class Restack { ToFront, ToBack, Forward, Backward };

    QPointF localPos(const QPointF &scenePos) const;
    void endDrag();
    void restack(Restack move);

    QGraphicsProxyWidget *proxy = nullptr; // null once removed from the canvas
    QGraphicsRectItem *resizeHandle = nullptr;
    bool designMode = false;
    bool moving = false;
    bool resizing = false;
    QPointF pressPos; // item coordinates where the current drag started
    QSizeF size;
    QSizeF shown; // size within shownSizeLimit()
    DashboardWidget *widget = nullptr;
};
