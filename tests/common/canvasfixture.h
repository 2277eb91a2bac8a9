#pragma once

// A design canvas shown in a view, with helpers that press, drag and open
// context menus on its items through real mouse events.

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "common/modaldriver.h"
#include "common/probewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

// A scene shown in a view at twice the scene's scale, so that mouse events
// on whole pixels reach half scene units.
struct Canvas
{
    Canvas()
    {
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.scale(2, 2);
        view.resize(1400, 1200);
        scene.setSceneRect(0, 0, 690, 590);
        view.show();
    }

    DashboardItem *add(ProbeWidget::Kind kind = ProbeWidget::Single, QPointF pos = {100, 100},
                       QSizeF size = {250, 250})
    {
        return add(new ProbeWidget(kind), pos, size);
    }
    DashboardItem *add(DashboardWidget *widget, QPointF pos, QSizeF size)
    {
        auto *item = new DashboardItem(widget);
        scene.addItem(item);
        item->setSize(size);
        item->setPos(pos);
        item->setDesignMode(scene.designMode());
        return item;
    }

    QPoint at(const DashboardItem *item, QPointF local) const
    {
        return view.mapFromScene(item->mapToScene(local));
    }

    void press(const DashboardItem *item, QPointF local)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(item, local));
    }
    void moveTo(QPoint viewPos) { QTest::mouseMove(view.viewport(), viewPos); }
    void release(QPoint viewPos)
    {
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, viewPos);
    }

    // Presses at local, drags by delta scene units in two steps and releases.
    void drag(DashboardItem *item, QPointF local, QPointF delta)
    {
        const QPoint start = at(item, local);
        const QPoint end = start + (delta * 2).toPoint();
        press(item, local);
        moveTo((start + end) / 2);
        moveTo(end);
        release(end);
    }

    void contextMenu(const DashboardItem *item, QPointF local)
    {
        const QPoint pos = at(item, local);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Opens the item's context menu at local and picks the action named
    // text; returns the texts of the menu's entries, "-" for a separator.
    QList<QString> chooseFromMenu(const DashboardItem *item, const QString &text,
                                  QPointF local = {50, 50})
    {
        QList<QString> texts;
        whenShown<QMenu>([&](QMenu *menu) {
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                texts.append(action->isSeparator() ? u"-"_s : action->text());
                if (action->text() == text)
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
            }
        });
        contextMenu(item, local);
        return texts;
    }

    DesignScene scene;
    QGraphicsView view{&scene};
};

