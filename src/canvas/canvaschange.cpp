/*
 * Records canvas edits as differences between two snapshots and replays either side of them. Items
 * are matched by the number idOf stores on them, not by pointer, so a step still finds its item
 * after it was deleted and rebuilt.
 */
#include "canvaschange.h"

#include "dashboarditem.h"
#include "designscene.h"
#include "scenelayout.h"

using namespace Qt::StringLiterals;

namespace {
// Where an item keeps its identity (QGraphicsItem::data).
constexpr int idKey = 0x1d;
// Raised before use, so the first identity is 1 and 0 is never given out; the editor relies on
// that to mean "no item".
quint64 lastId = 0;
} // namespace

quint64 CanvasState::idOf(DashboardItem *item)
{
    const QVariant stored = item->data(idKey);
    if (stored.isValid())
        return stored.toULongLong();
    item->setData(idKey, ++lastId);
    return lastId;
}

CanvasState CanvasState::capture(const DesignScene *scene)
{
    CanvasState state;
    const QList<DashboardItem *> items = scene->dashboardItems(Qt::AscendingOrder);
    for (DashboardItem *item : items) {
        QJsonObject object = SceneLayout::itemToJson(item);
        // The z-value is kept apart so that a mere restacking does not make the item's object
        // count as altered.
        object.remove(u"z"_s);
        state.items.append({idOf(item), object, item->zValue()});
    }
    return state;
}

// Example: before holds items 1 and 2, after holds 2 and 3, and 2 is unaltered. Item 3 gets an
// empty object in was, item 1 gets one in is, and item 2 appears only in the two stacking lists.
CanvasChange *CanvasChange::between(DesignScene *scene, const CanvasState &before,
                                    const CanvasState &after, const QString &text)
{
    Side was;
    Side is;
    QHash<quint64, QJsonObject> old;
    for (const CanvasState::Item &item : before.items) {
        old.insert(item.id, item.object);
        was.stacking.append({item.id, item.z});
    }
    for (const CanvasState::Item &item : after.items) {
        is.stacking.append({item.id, item.z});
        // Taking the entry out leaves in old just the items that are gone afterwards; an id not
        // found yields an empty object, which marks a new item.
        const QJsonObject previous = old.take(item.id);
        if (previous != item.object) {
            was.items.insert(item.id, previous);
            is.items.insert(item.id, item.object);
        }
    }
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        was.items.insert(it.key(), it.value());
        is.items.insert(it.key(), QJsonObject());
    }
    if (was.items.isEmpty() && was.stacking == is.stacking)
        return nullptr;
    return new CanvasChange(scene, std::move(was), std::move(is), text);
}

CanvasChange::CanvasChange(DesignScene *scene, Side before, Side after, const QString &text)
    : m_scene(scene)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
    setText(text);
}

void CanvasChange::undo()
{
    apply(m_before);
}

void CanvasChange::redo()
{
    // QUndoStack::push calls redo at once, while the scene already shows the result. Later calls
    // apply m_after.
    if (m_done) {
        m_done = false;
        return;
    }
    apply(m_after);
}

void CanvasChange::apply(const Side &side)
{
    QHash<quint64, DashboardItem *> byId;
    const QList<DashboardItem *> present = m_scene->dashboardItems();
    for (DashboardItem *item : present)
        byId.insert(CanvasState::idOf(item), item);

    for (auto it = side.items.cbegin(); it != side.items.cend(); ++it) {
        DashboardItem *item = byId.value(it.key());
        if (it.value().isEmpty()) {
            if (item) {
                // Dropped from the map first, so the loops below never touch an item that has left
                // the canvas.
                byId.remove(it.key());
                item->removeFromCanvas();
            }
        } else if (item) {
            SceneLayout::updateItem(item, it.value());
        } else if ((item = SceneLayout::itemFromJson(it.value()))) {
            // The rebuilt item takes its old identity back before anything calls idOf on it;
            // otherwise other steps on the stack would no longer find it.
            item->setData(idKey, it.key());
            m_scene->addItem(item);
            item->setDesignMode(m_scene->designMode());
            byId.insert(it.key(), item);
        }
    }

    // Top down, each item goes just below the one above it: among equal
    // z-values the scene stacks by that order.
    DashboardItem *above = nullptr;
    for (auto it = side.stacking.crbegin(); it != side.stacking.crend(); ++it) {
        DashboardItem *item = byId.value(it->first);
        if (!item)
            continue;
        item->setZValue(it->second);
        if (above)
            item->stackBefore(above);
        above = item;
    }
    // Read only after all z-values are restored, because the top depends on them.
    const qreal top = DashboardItem::topZValue(m_scene);
    for (DashboardItem *item : std::as_const(byId))
        item->restackHandle(top);
}
