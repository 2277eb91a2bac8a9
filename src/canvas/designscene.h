#pragma once

#include <QColor>
#include <QGraphicsScene>
#include <QList>
#include <QRegion>

#include "canvas/dashboarditem.h"

class QAction;
class QGraphicsView;

// The dashboard canvas. In design mode it paints a grid on the 10-unit step
// that items snap to.
//
// What sits on it: the palette and the layout loader add only parentless
// DashboardItems, each with its proxy and grip as children. Walks still
// check each item rather than trust that: stacking, layouts and value routing
// take the top-level DashboardItems (dashboardItems()), while design mode
// (applyDesignMode()) and the walks that reach every console or plot by type
// (forEachWidget()) also find a DashboardItem placed inside another.
class DesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit DesignScene(QObject *parent = nullptr);
    ~DesignScene() override;

    bool designMode() const { return m_designMode; }
    // Only the scene's own flag and background; see applyDesignMode().
    void setDesignMode(bool on);
    // Switches the scene and every dashboard item on it, as the window does
    // when it enters or leaves design mode. The selection, which only design
    // mode shows and acts on, starts empty.
    void applyDesignMode(bool on);

    // Sets a view of the canvas up for the way the canvas paints in its
    // current mode. The scene does so for its views whenever the mode or the
    // application's palette changes; a new view is set up by its creator.
    void prepareView(QGraphicsView *view) const;

    // Outside design mode the background is left out where an opaque
    // dashboard widget lies over it on whole pixels: the widget paints every
    // one of them right after. Off, the background is filled everywhere, the
    // plain way the other is checked against.
    void setLeavesOutCoveredBackground(bool on) { m_leavesOutCovered = on; }

    // Entries a widget's context menu offers beside its own (the editor's
    // clipboard actions); none unless set. Not owned.
    void setItemMenuActions(const QList<QAction *> &actions) { m_itemMenuActions = actions; }
    const QList<QAction *> &itemMenuActions() const { return m_itemMenuActions; }

    int gridSize() const { return m_gridSize; }
    static constexpr QColor selectionColor{255, 140, 0};
    static constexpr qreal selectionWidth = 4;

    // The top-level dashboard items in stacking order.
    QList<DashboardItem *> dashboardItems(Qt::SortOrder order = Qt::DescendingOrder) const;

    // Adds a widget of the palette's type at (100, 100), 250 x 250, above
    // every other item, in the scene's current mode. nullptr (and nothing
    // added) when the type is unknown.
    DashboardItem *addWidgetFromPalette(const QString &typeName);

    // Calls f with the widget of every dashboard item whose widget is a W,
    // items inside other items included, topmost first.
    template<typename W, typename F>
    void forEachWidget(F &&f) const
    {
        const QList<QGraphicsItem *> all = items(Qt::DescendingOrder);
        for (QGraphicsItem *item : all) {
            if (item->type() != DashboardItem::Type)
                continue;
            if (auto *widget =
                    qobject_cast<W *>(static_cast<DashboardItem *>(item)->dashboardWidget()))
                f(widget);
        }
    }

signals:
    // A dashboard item joined or left the canvas, was restacked or moved
    // into or out of another item: what the top-level items are, or their
    // order, may have changed.
    void dashboardChanged();

protected:
    bool event(QEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    // In design mode, a frame inside each selected item, over its widget.
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // What drawBackground() fills the canvas with.
    QColor backgroundColor() const;
    // The whole device pixels within onDevice, rect mapped by toDevice, that
    // opaque dashboard widgets paint over.
    QRegion coveredPixels(const QRectF &rect, const QRectF &onDevice, const QTransform &toDevice,
                          const QPaintDevice *device) const;

    bool m_designMode = false;
    bool m_leavesOutCovered = true;
    QList<QAction *> m_itemMenuActions;
    const int m_gridSize = 10;
};
