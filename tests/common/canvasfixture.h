#pragma once

// Real mouse, key and drop gestures on the items of a design canvas, and a
// canvas of its own shown in a view for tests of the canvas alone.

#include "canvas/canvaseditor.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "common/modaldriver.h"
#include "common/probewidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

class ViewGestures
{
public:
    explicit ViewGestures(QGraphicsView *view)
        : m_view(view)
    {}

    QPoint at(const DashboardItem *item, QPointF local) const
    {
        return m_view->mapFromScene(item->mapToScene(local));
    }

    void press(const DashboardItem *item, QPointF local)
    {
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, at(item, local));
    }
    void moveTo(QPoint viewPos) { QTest::mouseMove(m_view->viewport(), viewPos); }
    void release(QPoint viewPos)
    {
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, viewPos);
    }

    // Presses at local, drags by delta scene units in two steps and releases.
    void drag(const DashboardItem *item, QPointF local, QPointF delta)
    {
        const QPoint start = at(item, local);
        const QPoint end = at(item, local + delta);
        press(item, local);
        moveTo((start + end) / 2);
        moveTo(end);
        release(end);
    }

    void click(const DashboardItem *item, Qt::KeyboardModifiers modifiers = {},
               QPointF local = {100, 75})
    {
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, modifiers, at(item, local));
    }

    // A dialog shown before took the focus: the view has it back first.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        QTest::keyClick(m_view, key, modifiers);
    }

    // One turn of the mouse wheel over the item at local, by angle eighths
    // of a degree (120 a notch), through the view as the window system
    // delivers it.
    void wheel(const DashboardItem *item, QPointF local, int angle,
               Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint pos = at(item, local);
        QWheelEvent event(pos, m_view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, angle),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &event);
    }

    void contextMenu(const DashboardItem *item, QPointF local)
    {
        const QPoint pos = at(item, local);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos,
                                m_view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(m_view->viewport(), &event);
    }

    // Opens the item's context menu at local and picks the action named
    // text; returns the texts of the menu's entries, "-" for a separator.
    QList<QString> chooseFromMenu(const DashboardItem *item, const QString &text,
                                  QPointF local = {50, 50})
    {
        pickFromMenu(text);
        contextMenu(item, local);
        return m_menuTexts;
    }

    // The same as a right click gives it, on the platforms whose menus
    // open on the press: the press, the menu, then the release. Returns the
    // entries as shown, each with a tab and its key where it names one; an
    // empty text dismisses the menu. (Test mouse events go to the widget
    // directly, so the toolkit does not make the menu event itself.)
    QList<QString> rightClickMenu(const DashboardItem *item, const QString &text,
                                  QPointF local = {50, 50})
    {
        pickFromMenu(text, true);
        const QPoint pos = at(item, local);
        QTest::mousePress(m_view->viewport(), Qt::RightButton, {}, pos);
        contextMenu(item, local);
        QTest::mouseRelease(m_view->viewport(), Qt::RightButton, {}, pos);
        return m_menuTexts;
    }

private:
    // Arms the pick; m_menuTexts fills once the menu shows, which is before
    // the call that opens it returns.
    void pickFromMenu(const QString &text, bool withKeys = false)
    {
        m_menuTexts.clear();
        whenShown<QMenu>([this, text, withKeys](QMenu *menu) {
            const QList<QAction *> actions = menu->actions();
            QAction *picked = nullptr;
            for (QAction *action : actions) {
                QString shown = action->isSeparator() ? u"-"_s : action->text();
                if (withKeys && !action->shortcut().isEmpty())
                    shown += u'\t' + action->shortcut().toString(QKeySequence::NativeText);
                m_menuTexts.append(shown);
                if (!action->isSeparator() && action->text() == text)
                    picked = action;
            }
            if (picked && picked->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(picked).center());
            else
                menu->close();
        });
    }

public:
    // Drags the data over the view to scenePos and drops it there, as a drag
    // from the palette would; true when the view took the drop.
    bool drop(const QMimeData &data, QPointF scenePos)
    {
        const QPoint pos = m_view->mapFromScene(scenePos);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_view->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_view->viewport(), &move);
        // A drag drops only where the last move was accepted.
        if (!move.isAccepted() || move.dropAction() != Qt::CopyAction)
            return false;
        QDropEvent dropped(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_view->viewport(), &dropped);
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }
    bool dropType(const QString &type, QPointF scenePos)
    {
        QMimeData data;
        data.setData(QString::fromLatin1(CanvasEditor::widgetTypeMimeType), type.toUtf8());
        return drop(data, scenePos);
    }

private:
    QGraphicsView *m_view;
    QList<QString> m_menuTexts;
};

// A scene shown in a view at twice the scene's scale, so that mouse events
// on whole pixels reach half scene units.
struct Canvas : ViewGestures
{
    Canvas()
        : ViewGestures(&view)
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

    DesignScene scene;
    QGraphicsView view{&scene};
};
