/*
 * Edits the dashboard in design mode: items are added, selected, moved, deleted, copied and
 * pasted, with each change kept as one undo step. Mouse, key and drop input arrives through an
 * event filter on the scene, which sees it first and either handles it or lets it pass. Changes
 * are recorded by comparison: beginChange captures the canvas, endChange captures it again and
 * pushes the difference, so code between the two need not report what it alters. The pair does not
 * nest, because beginChange first closes a change that is still open.
 */
#include "canvaseditor.h"

#include "dashboarditem.h"
#include "designscene.h"
#include "scenelayout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Far more than anyone takes back, and little memory: a step keeps only
// the items it changed.
constexpr int undoLimit = 200;

// With a grid of 20, 29 becomes 20 and 31 becomes 40. The grid must not be zero.
qreal snapNearest(qreal value, int grid)
{
    return std::round(value / grid) * grid;
}

// With a grid of 20, 41 becomes 60, while 40 is already on the grid and stays.
qreal snapUp(qreal value, int grid)
{
    return std::ceil(value / grid) * grid;
}

QAction *newAction(const QString &text, const QList<QKeySequence> &keys, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setShortcuts(keys);
    return action;
}
} // namespace

CanvasEditor::CanvasEditor(DesignScene *scene, QGraphicsView *view, QObject *parent)
    : QObject(parent)
    , m_scene(scene)
    , m_view(view)
    , m_stack(new QUndoStack(this))
{
    // QUndoStack takes a limit only while it is empty, so this comes before any push.
    m_stack->setUndoLimit(undoLimit);
    m_undo = newAction(u"Undo"_s, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, this);
    m_redo = newAction(
        u"Redo"_s,
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, this);
    m_copy = newAction(u"Copy"_s, {QKeySequence(Qt::CTRL | Qt::Key_C)}, this);
    m_paste = newAction(u"Paste"_s, {QKeySequence(Qt::CTRL | Qt::Key_V)}, this);
    m_duplicate = newAction(u"Duplicate"_s, {QKeySequence(Qt::CTRL | Qt::Key_D)}, this);
    m_delete = newAction(u"Delete"_s, {QKeySequence(Qt::Key_Delete)}, this);
    m_selectAll = newAction(u"Select All"_s, {QKeySequence(Qt::CTRL | Qt::Key_A)}, this);
    // Shown beside the entries of a widget's context menu too.
    for (QAction *action : {m_copy, m_paste, m_duplicate})
        action->setShortcutVisibleInContextMenu(true);
    // The context menus get the same QAction objects, so updateActions sets their enabled state
    // too.
    m_scene->setItemMenuActions({m_copy, m_paste, m_duplicate});

    connect(m_undo, &QAction::triggered, this, [this] {
        if (!editing())
            return;
        // A change still open, such as a drag in progress, becomes a step of its own first. The
        // undo then takes back that step, and its own effect on the canvas is not captured as an
        // edit.
        endChange(u"Edit"_s);
        m_stack->undo();
    });
    connect(m_redo, &QAction::triggered, this, [this] {
        if (!editing())
            return;
        endChange(u"Edit"_s);
        m_stack->redo();
    });
    connect(m_copy, &QAction::triggered, this, &CanvasEditor::copySelected);
    connect(m_paste, &QAction::triggered, this, &CanvasEditor::paste);
    connect(m_duplicate, &QAction::triggered, this, &CanvasEditor::duplicateSelected);
    connect(m_delete, &QAction::triggered, this, &CanvasEditor::deleteSelected);
    connect(m_selectAll, &QAction::triggered, this, &CanvasEditor::selectAll);
    // Another program can replace the clipboard at any time, and Paste has to follow.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &CanvasEditor::updateActions);
    connect(m_stack, &QUndoStack::canUndoChanged, this, &CanvasEditor::updateActions);
    connect(m_stack, &QUndoStack::canRedoChanged, this, &CanvasEditor::updateActions);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &CanvasEditor::updateActions);
    updateActions();

    // From here on the scene's events pass through eventFilter before the scene handles them.
    m_scene->installEventFilter(this);
}

QList<QAction *> CanvasEditor::actions() const
{
    return {m_undo, m_redo, m_copy, m_paste, m_duplicate, m_delete};
}

bool CanvasEditor::editing() const
{
    return m_scene->designMode();
}

void CanvasEditor::applyDesignMode(bool on)
{
    // Closes an open change while the canvas is still in the old mode.
    endChange(u"Edit"_s);
    m_scene->applyDesignMode(on);
    // A drag that starts beside every widget selects those it touches.
    m_view->setDragMode(on ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
    updateActions();
}

void CanvasEditor::updateActions()
{
    const bool on = editing();
    const bool selected = on && !m_scene->selectedItems().isEmpty();
    m_undo->setEnabled(on && m_stack->canUndo());
    m_redo->setEnabled(on && m_stack->canRedo());
    m_copy->setEnabled(selected);
    m_paste->setEnabled(on && clipboardHoldsItems());
    m_duplicate->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_selectAll->setEnabled(on);
}

bool CanvasEditor::clipboardHoldsItems() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Only the format is checked, not the content, so paste has to cope with data that does not
    // parse.
    return data && data->hasFormat(QString::fromLatin1(itemsMimeType));
}

void CanvasEditor::beginChange()
{
    // Covers a change whose end never came, for instance a press without its release: it is
    // recorded separately instead of merging into the new one.
    endChange(u"Edit"_s);
    m_before = CanvasState::capture(m_scene);
}

void CanvasEditor::endChange(const QString &text)
{
    if (!m_before)
        return;
    // m_before is emptied before the push, which runs redo and emits signals, so nothing called
    // from there finds the change still open.
    const CanvasState before = *std::exchange(m_before, std::nullopt);
    // Equal states give nullptr, so a plain click leaves no step. The stack takes ownership of a
    // pushed change.
    if (CanvasChange *change =
            CanvasChange::between(m_scene, before, CanvasState::capture(m_scene), text))
        m_stack->push(change);
}

void CanvasEditor::clearHistory()
{
    // The open capture is dropped, not recorded, because it describes the dashboard that is being
    // replaced.
    m_before.reset();
    m_stack->clear();
    // A new dashboard's cascade starts at the corner again.
    m_lastCrowded.reset();
}

// ---- adding ---------------------------------------------------------------------

DashboardItem *CanvasEditor::addWidget(const QString &typeName)
{
    // The place is worked out by a callback, as the item's size is known only once it exists.
    return addSelected(typeName, [this](const DashboardItem *item) {
        if (const std::optional<QPointF> spot = freeSpot(item->itemSize(), item))
            return *spot;
        return crowdedSpot(item);
    });
}

// Places an item when no gap is large enough: each call goes one grid step down and right from the
// last spot, past corners already in use. With a grid of 20 and a last spot of (40, 40), the next
// is (60, 60). Overlap is accepted; only an identical corner is avoided.
QPointF CanvasEditor::crowdedSpot(const DashboardItem *ignored)
{
    const int grid = m_scene->gridSize();
    const QRectF visible = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    // Leaves a margin of at least one grid step: with a grid of 20, a visible left edge at 5 gives
    // 20 + 20 = 40.
    const QPointF corner(snapUp(visible.left(), grid) + grid, snapUp(visible.top(), grid) + grid);
    QList<QPointF> corners;
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    for (const DashboardItem *item : items) {
        if (item != ignored)
            corners.append(item->pos());
    }
    QPointF spot = m_lastCrowded ? *m_lastCrowded + QPointF(grid, grid) : corner;
    // A view's diagonal holds only so many grid steps; past it the cascade
    // starts again at the corner. Bounded, in case every step is taken.
    for (qsizetype tries = 0; tries <= corners.size() + 1; ++tries) {
        // Tests the point one grid step inside the item, so that at least this much of it can be
        // seen.
        if (!visible.contains(spot + QPointF(grid, grid)))
            spot = corner;
        if (!corners.contains(spot))
            break;
        spot += QPointF(grid, grid);
    }
    m_lastCrowded = spot;
    return spot;
}

DashboardItem *CanvasEditor::addWidgetAt(const QString &typeName, const QPointF &scenePos)
{
    const int grid = m_scene->gridSize();
    // A drop goes where the user put it, to the nearest grid point, even on top of another item.
    const QPointF corner(snapNearest(scenePos.x(), grid), snapNearest(scenePos.y(), grid));
    return addSelected(typeName, [corner](const DashboardItem *) { return corner; });
}

// The item is already on the scene when the corner callback runs, so a callback that looks for
// room has to ignore it. For a type that yields no item the result is nullptr, and as nothing
// changed, no undo step is made.
DashboardItem *CanvasEditor::addSelected(
    const QString &typeName, const std::function<QPointF(const DashboardItem *)> &corner)
{
    beginChange();
    DashboardItem *item = m_scene->addWidgetFromPalette(typeName);
    if (item) {
        item->setPos(corner(item));
        m_scene->clearSelection();
        // Outside design mode the item is added but not selected.
        item->setSelected(m_scene->designMode());
    }
    endChange(u"Add Widget"_s);
    return item;
}

// Tries grid positions row by row from the top left of the visible area and returns the first
// where the whole item fits without overlap. The result is empty if there is none, also when the
// item is larger than the view.
std::optional<QPointF> CanvasEditor::freeSpot(const QSizeF &size,
                                              const DashboardItem *ignored) const
{
    const int grid = m_scene->gridSize();
    const QRectF visible = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    const qreal left = snapUp(visible.left(), grid) + grid;
    const qreal top = snapUp(visible.top(), grid) + grid;
    QList<QRectF> taken;
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    for (const DashboardItem *item : items) {
        if (item != ignored)
            taken.append(item->sceneBoundingRect());
    }
    // With a grid of 20, a view from 0 to 200 and an item 100 wide, x runs from 20 to 100, where
    // the right edge just meets the view's.
    for (qreal y = top; y + size.height() <= visible.bottom(); y += grid) {
        for (qreal x = left; x + size.width() <= visible.right(); x += grid) {
            // Edges that touch do not overlap.
            const QRectF spot(QPointF(x, y), size);
            if (std::none_of(taken.cbegin(), taken.cend(),
                             [&spot](const QRectF &other) { return other.intersects(spot); }))
                return spot.topLeft();
        }
    }
    return std::nullopt;
}

bool CanvasEditor::dragEvent(QGraphicsSceneDragDropEvent *event)
{
    // Drags of any other kind are left to the scene.
    if (!editing() || !event->mimeData()->hasFormat(QString::fromLatin1(widgetTypeMimeType)))
        return false;
    // Set on every event of the drag, so that the source never sees a move, which would remove its
    // entry.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::GraphicsSceneDrop) {
        const QString type =
            QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(widgetTypeMimeType)));
        addWidgetAt(type, event->scenePos());
    }
    return true;
}

// ---- selection and keys ---------------------------------------------------------

QList<DashboardItem *> CanvasEditor::selectedItems() const
{
    QList<DashboardItem *> result;
    // Bottom first, so that copies are written in stacking order.
    const QList<DashboardItem *> items = m_scene->dashboardItems(Qt::AscendingOrder);
    for (DashboardItem *item : items) {
        if (item->isSelected())
            result.append(item);
    }
    return result;
}

void CanvasEditor::selectOnPress(const QGraphicsSceneMouseEvent *event)
{
    // The hit may be a child inside a dashboard item, so its top-level item is what counts. A
    // top-level item of another kind is treated like empty canvas.
    QGraphicsItem *hit = m_scene->itemAt(event->scenePos(), QTransform());
    auto *item = hit ? qgraphicsitem_cast<DashboardItem *>(hit->topLevelItem()) : nullptr;
    // A left press beside every item reaches the scene, which clears the
    // selection unless Ctrl is held; a right one clears it here, since the
    // scene leaves the selection to left presses.
    if (!item) {
        if (event->button() == Qt::RightButton)
            m_scene->clearSelection();
        return;
    }
    // Kept as an identity, not a pointer, so an item deleted before the next mouse move is simply
    // not found.
    m_pressed = CanvasState::idOf(item);
    // A right press selects for the context menu and never deselects.
    const bool toggles =
        (event->modifiers() & Qt::ControlModifier) && event->button() == Qt::LeftButton;
    if (toggles) {
        // Ctrl may have just deselected the pressed item; dragSelection then does not find it in
        // the selection and lets the event pass.
        item->setSelected(!item->isSelected());
    } else if (!item->isSelected()) {
        // Reached only for an unselected item. Pressing one that is already selected keeps the
        // selection, so that all of it can be dragged.
        m_scene->clearSelection();
        item->setSelected(true);
    }
}

bool CanvasEditor::dragSelection(QGraphicsSceneMouseEvent *event)
{
    const QList<DashboardItem *> selected = selectedItems();
    const auto dragged =
        std::find_if(selected.cbegin(), selected.cend(),
                     [this](DashboardItem *item) { return CanvasState::idOf(item) == m_pressed; });
    // A lone item needs no help: the scene moves it in the ordinary way.
    if (dragged == selected.cend() || selected.size() < 2)
        return false;
    // The item under the mouse moves itself, on the grid; the rest of the
    // selection follows by as much. A resize leaves it where it is.
    const QPointF from = (*dragged)->pos();
    // Called through QObject, where event is public; in QGraphicsScene it is protected. A direct
    // call does not go through the event filters, so this does not recurse.
    QObject *scene = m_scene;
    scene->event(event);
    // Measured after the item has settled on the grid, so the others move by the same snapped
    // distance and keep their spacing.
    const QPointF delta = (*dragged)->pos() - from;
    if (!delta.isNull()) {
        for (DashboardItem *item : selected) {
            if (item != *dragged)
                item->moveBy(delta.x(), delta.y());
        }
    }
    // The scene has had this event already; passing it on would deliver it twice.
    return true;
}

bool CanvasEditor::keyPress(const QKeyEvent *event)
{
    // Ctrl, Alt and Meta combinations are left to others. The keypad flag is allowed because arrow
    // keys can carry it.
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != 0)
        return false;
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-1, 0};
        break;
    case Qt::Key_Right:
        step = {1, 0};
        break;
    case Qt::Key_Up:
        step = {0, -1};
        break;
    case Qt::Key_Down:
        step = {0, 1};
        break;
    default:
        return false;
    }
    // Without a selection the arrow key goes on to the scene.
    if (selectedItems().isEmpty())
        return false;
    const int steps = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    // With a grid of 20, Shift+Right moves by 1 * 10 * 20 = 200 to the right.
    moveSelected(step * steps * m_scene->gridSize());
    return true;
}

void CanvasEditor::moveSelected(const QPointF &delta)
{
    if (!editing())
        return;
    // Each key press is one undo step, including the repeats of a held key.
    beginChange();
    const QList<DashboardItem *> items = selectedItems();
    for (DashboardItem *item : items)
        item->moveBy(delta.x(), delta.y());
    endChange(u"Move"_s);
}

void CanvasEditor::selectAll()
{
    if (!editing())
        return;
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    for (DashboardItem *item : items)
        item->setSelected(true);
}

void CanvasEditor::deleteSelected()
{
    if (!editing() || selectedItems().isEmpty())
        return;
    beginChange();
    // A list of its own, taken before the first removal changes what the scene holds.
    const QList<DashboardItem *> items = selectedItems();
    for (DashboardItem *item : items)
        item->removeFromCanvas();
    endChange(u"Delete"_s);
}

// ---- copy and paste -------------------------------------------------------------

QJsonArray CanvasEditor::selectionAsJson() const
{
    QJsonArray objects;
    const QList<DashboardItem *> items = selectedItems();
    for (const DashboardItem *item : items)
        objects.append(SceneLayout::itemToJson(item));
    return objects;
}

void CanvasEditor::copySelected()
{
    if (!editing() || selectedItems().isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(itemsMimeType),
                  QJsonDocument(selectionAsJson()).toJson(QJsonDocument::Compact));
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
    // Makes the next paste start one grid step away again, even if the same items were copied
    // before.
    m_lastPasted.clear();
}

void CanvasEditor::paste()
{
    if (!editing())
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(itemsMimeType)))
        return;
    const QByteArray bytes = data->data(QString::fromLatin1(itemsMimeType));
    // Pasting the same bytes again shifts further, so copies do not cover each other: with a grid
    // of 20, by 20, then 40, then 60. Other content starts again at one step.
    if (bytes == m_lastPasted) {
        ++m_pasteSteps;
    } else {
        m_lastPasted = bytes;
        m_pasteSteps = 1;
    }
    // Bytes that are not a JSON array give an empty one, which adds nothing and records no step.
    place(QJsonDocument::fromJson(bytes).array(), m_pasteSteps, u"Paste"_s);
}

void CanvasEditor::duplicateSelected()
{
    if (!editing() || selectedItems().isEmpty())
        return;
    // Goes past the clipboard, whose content and paste offset stay as they were.
    place(selectionAsJson(), 1, u"Duplicate"_s);
}

void CanvasEditor::place(const QJsonArray &objects, int steps, const QString &text)
{
    // Bottom first, each new item above all others: the copies keep their
    // order and come out on top.
    QList<QJsonObject> sorted;
    for (const QJsonValue &value : objects)
        sorted.append(value.toObject());
    // A stable sort keeps the given order among equal z-values; an object without "z" counts as 0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(u"z").toDouble() < b.value(u"z").toDouble();
    });

    beginChange();
    m_scene->clearSelection();
    const qreal offset = qreal(steps) * m_scene->gridSize();
    qreal top = DashboardItem::topZValue(m_scene);
    for (const QJsonObject &object : std::as_const(sorted)) {
        DashboardItem *item = SceneLayout::itemFromJson(object);
        // An object that yields no item is skipped and the rest are still placed.
        if (!item)
            continue;
        m_scene->addItem(item);
        item->moveBy(offset, offset);
        // If the highest item stands at 7, three copies get 8, 9 and 10.
        item->setZValue(++top);
        item->setDesignMode(m_scene->designMode());
        item->setSelected(true);
    }
    const QList<DashboardItem *> items = m_scene->dashboardItems();
    // Goes to the old items as well as the new, since the top z-value has risen for them all.
    for (DashboardItem *item : items)
        item->restackHandle(top);
    endChange(text);
}

// ---- events ---------------------------------------------------------------------

bool CanvasEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Outside design mode the events pass untouched, so the widgets themselves can be operated.
    if (watched != m_scene || !editing())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick: {
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton
            && event->type() == QEvent::GraphicsSceneMousePress) {
            // The widget's context menu then acts on what it selected.
            selectOnPress(mouse);
            // Only a left press may start a drag of the selection.
            m_pressed = 0;
        }
        if (mouse->button() == Qt::LeftButton) {
            // The second press of a double-click leaves the selection as the
            // first made it.
            if (event->type() == QEvent::GraphicsSceneMousePress) {
                // Cleared first because selectOnPress leaves it alone when the press hits no item.
                m_pressed = 0;
                selectOnPress(mouse);
            }
            // Opened after the selection is settled, and closed by the release. The scene still
            // gets the press and starts its own drag.
            beginChange();
        }
        break;
    }
    case QEvent::GraphicsSceneMouseRelease:
        // The drag's last move has put the items where they stay.
        if (static_cast<QGraphicsSceneMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = 0;
            endChange(u"Move"_s);
        }
        break;
    case QEvent::GraphicsSceneMouseMove:
        // Nonzero only from a left press on an item until its release; other moves are the
        // scene's.
        if (m_pressed != 0)
            return dragSelection(static_cast<QGraphicsSceneMouseEvent *>(event));
        break;
    case QEvent::GraphicsSceneContextMenu: {
        // The menu, its dialogs and questions all run inside this event.
        beginChange();
        QObject *scene = m_scene;
        // Delivered here, not passed on, so that endChange runs after the menu has closed.
        // Returning true then keeps the menu from opening twice.
        scene->event(event);
        endChange(u"Edit Widget"_s);
        return true;
    }
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDragMove:
    case QEvent::GraphicsSceneDrop:
        return dragEvent(static_cast<QGraphicsSceneDragDropEvent *>(event));
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride:
        // An embedded widget that has the focus (a console's text view takes
        // it on a click) would keep Ctrl+C and Delete to itself.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
