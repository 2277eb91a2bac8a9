#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUndoCommand>

class DashboardItem;
class DesignScene;

// The dashboard items of a scene, bottom of the stacking order first, each
// as its layout object under an identity of its own. The identity stays
// with an item that an undo deletes and a redo brings back, so a recorded
// change never points at an item that is gone.
struct CanvasState
{
    struct Item
    {
        quint64 id = 0;
        QJsonObject object; // the layout object without "z"
        qreal z = 0;
    };
    QList<Item> items;

    static CanvasState capture(const DesignScene *scene);
    // Given on first use, and kept by the item for good.
    static quint64 idOf(DashboardItem *item);
};

// One undoable step on the canvas: the items a change added, removed or
// altered, as they were before and after it, and the whole stacking order
// of both sides. Restoring all of the stacking, not just the items that
// moved in it, keeps the order exact also after a save renumbered the
// z-values and among items of equal z, which the scene stacks by when they
// were added.
class CanvasChange : public QUndoCommand
{
public:
    // nullptr when both states hold the same dashboard. The change has
    // already been made: the first redo does nothing.
    static CanvasChange *between(DesignScene *scene, const CanvasState &before,
                                 const CanvasState &after, const QString &text);

    void undo() override;
    void redo() override;

private:
    struct Side
    {
        QHash<quint64, QJsonObject> items;     // the changed ones; empty: not on the canvas
        QList<QPair<quint64, qreal>> stacking; // id and z, bottom first
    };

    CanvasChange(DesignScene *scene, Side before, Side after, const QString &text);
    void apply(const Side &side);

    DesignScene *m_scene;
    Side m_before;
    Side m_after;
    bool m_done = true; // made before it was recorded
};
