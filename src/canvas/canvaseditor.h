#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

#include "canvas/canvaschange.h"

class DashboardItem;
class DesignScene;
class QAction;
class QGraphicsSceneDragDropEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsView;
class QKeyEvent;
class QUndoStack;

// Editing the dashboard in design mode, the way desktop drawing tools do:
// widgets dropped from the palette, a click or rubber-band selection (Ctrl
// extends) that the mouse and the arrow keys move together, Ctrl+A, Delete,
// copy, paste and duplicate (also from a widget's context menu, which a
// right press selects it for), and undo and redo of every change, the
// mouse's moves, resizes and context-menu work included.
//
// The editor watches the scene's events rather than the items: whatever a
// press and its release, a context menu or a key change on the canvas is
// recorded as one step by comparing the dashboard before and after
// (CanvasChange). Outside design mode it does nothing.
class CanvasEditor : public QObject
{
    Q_OBJECT

public:
    // What the palette's drags carry: a widget type name in UTF-8.
    static constexpr char widgetTypeMimeType[] = "application/x-polaxis-widget-type";
    // What copied items carry: a JSON array of layout item objects.
    static constexpr char itemsMimeType[] = "application/x-polaxis-dashboard-items";

    CanvasEditor(DesignScene *scene, QGraphicsView *view, QObject *parent = nullptr);

    QUndoStack *undoStack() const { return m_stack; }
    // Undo, Redo, Copy, Paste, Duplicate and Delete, with their shortcuts,
    // for the window to place.
    QList<QAction *> actions() const;
    // Select All (Ctrl+A), for the window to add; not a toolbar button.
    QAction *selectAllAction() const { return m_selectAll; }

    // A new widget in the first free grid spot near the top left of the
    // view. Where the view has none, the widgets so added cascade from that
    // corner, each a grid step down and right of the one before and never
    // exactly over another, so that each one is seen to arrive.
    DashboardItem *addWidget(const QString &typeName);
    // A new widget whose corner is at the grid point nearest to scenePos.
    DashboardItem *addWidgetAt(const QString &typeName, const QPointF &scenePos);
    // Where an item of that size overlaps none: grid points scanned row by
    // row from one grid step inside the visible area's top left. Nothing
    // when the view has no such spot.
    std::optional<QPointF> freeSpot(const QSizeF &size,
                                    const DashboardItem *ignored = nullptr) const;

    QList<DashboardItem *> selectedItems() const;
    void moveSelected(const QPointF &delta);
    // At once: Ctrl+Z brings the widgets back. (The context menu's Delete
    // asks first.)
    void deleteSelected();
    void selectAll();
    void copySelected();
    // Puts the copied items one grid step down and right of where they were
    // copied, a step further for every paste of the same copy.
    void paste();
    void duplicateSelected();

    // Switches the scene in or out of design mode, as the window's modes do;
    // the actions are enabled only in design mode.
    void applyDesignMode(bool on);

    // A layout loaded anew starts without history.
    void clearHistory();

    // Whatever changes between the two calls becomes one step of the
    // history; nothing when nothing changed.
    void beginChange();
    void endChange(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;
    // A new widget, its corner where corner says, selected alone; one step
    // of the history.
    DashboardItem *addSelected(const QString &typeName,
                               const std::function<QPointF(const DashboardItem *)> &corner);
    bool dragEvent(QGraphicsSceneDragDropEvent *event);
    void selectOnPress(const QGraphicsSceneMouseEvent *event);
    bool dragSelection(QGraphicsSceneMouseEvent *event);
    bool keyPress(const QKeyEvent *event);
    QJsonArray selectionAsJson() const;
    void place(const QJsonArray &objects, int steps, const QString &text);
    void updateActions();
    bool clipboardHoldsItems() const;
    // The next spot of the cascade addWidget() uses on a full view.
    QPointF crowdedSpot(const DashboardItem *ignored);

    DesignScene *m_scene;
    QGraphicsView *m_view;
    QUndoStack *m_stack;
    QAction *m_undo;
    QAction *m_redo;
    QAction *m_copy;
    QAction *m_paste;
    QAction *m_duplicate;
    QAction *m_delete;
    QAction *m_selectAll;
    std::optional<CanvasState> m_before; // while a change is being made
    quint64 m_pressed = 0; // the item a left press went to, 0 when none
    QByteArray m_lastPasted;             // the clipboard's items when last pasted
    int m_pasteSteps = 0;                // grid steps of the last paste of those
    std::optional<QPointF> m_lastCrowded; // corner of the last widget added to a full view
};
