// Editing the canvas with the habits of desktop tools: drops from the
// palette, click selection, keys, Delete, the clipboard and undo/redo, all
// through real mouse and key events on a shown view.
#include "canvas/canvaseditor.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"

#include "common/canvasfixture.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUndoStack>

namespace {

// The dashboard as it stands, z-values as they are, topmost first: what a
// layout file would hold, with the stacking order not yet renumbered.
QJsonArray layoutOf(const DesignScene &scene)
{
    QJsonArray items;
    // These are the records and the JSON form of a layout file, so two equal arrays mean the same
    // items with the same places, sizes, settings and z-values. The undo tests compare such
    // snapshots.
    const QList<LayoutItemRecord> records = SceneLayout::records(&scene);
    for (const LayoutItemRecord &record : records)
        items.append(LayoutFile::itemToJson(record));
    return items;
}

// One line of compact JSON, used as the failure message where a test compares whole layouts.
QString describe(const QJsonArray &items)
{
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// A shown canvas with an editor working on it. The editor is a member of the derived struct, so it
// is built after the scene and the view of the base and destroyed before them; it holds pointers
// to both.
struct EditedCanvas : Canvas
{
    EditedCanvas()
    {
        // A shortcut fires only when its action belongs to a widget of the active window, so the
        // view takes the editor's actions. Select All is not among actions() and is added by
        // itself.
        view.addActions(editor.actions());
        view.addAction(editor.selectAllAction());
        editor.applyDesignMode(true);
        view.activateWindow();
    }

    // Adds an item of 200 x 150 scene units whose caption tells it apart in the tests. It bypasses
    // the editor's undo stack, so a test's step count starts at zero however many probes it sets
    // up. Without a z given, probes share the value 0.
    DashboardItem *probe(const QString &caption, QPointF pos, qreal z = 0)
    {
        DashboardItem *item = add(ProbeWidget::Single, pos, {200, 150});
        auto *widget = static_cast<ProbeWidget *>(item->dashboardWidget());
        widget->caption = caption;
        widget->setSignalNames({u"rpm : Engine speed"_s});
        item->setZValue(z);
        return item;
    }

    // Whether the selection frame shows on the item's left edge.
    bool framed(const DashboardItem *item)
    {
        // Samples a single pixel of the painted view: two units in from the left edge and at 75,
        // half the height of a probe. An item of another size, or one covered at that point, would
        // need another spot.
        const QImage image = view.viewport()->grab().toImage();
        return image.pixelColor(at(item, {2, 75})) == DesignScene::selectionColor;
    }

    CanvasEditor editor{&scene, &view};
};

// Prepares the answer to the deletion question. It must be called before the step that opens the
// box, since the box keeps that step from returning until a button is clicked.
void answerDeletion(QMessageBox::StandardButton answer)
{
    whenShown<QMessageBox>([answer](QMessageBox *box) {
        QCOMPARE(box->windowTitle(), u"Delete Widget"_s);
        QCOMPARE(box->text(), u"Are you sure you want to delete this widget?"_s);
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
}

} // namespace

// Each test, and each row of a data table, builds its own EditedCanvas and so starts with an empty
// scene and undo stack. The clipboard and the registered Probe type are shared by all of them, so
// a test that depends on the clipboard's contents has to set them itself.
class TestCanvasEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void dropPlacesOnTheGrid_data();
    void dropPlacesOnTheGrid();
    void paletteAddFindsAFreeSpot_data();
    void paletteAddFindsAFreeSpot();
    void clickSelects();
    void deleteKeyDeletesAtOnce();
    void rubberBandAndSelectAll();
    void rightClickMenuActsOnTheSelection_data();
    void rightClickMenuActsOnTheSelection();
    void pasteWaitsForACopy();
    void fullViewCascades_data();
    void fullViewCascades();
    void arrowKeysMoveTheSelection_data();
    void arrowKeysMoveTheSelection();
    void dragMovesTheSelection();
    void undoRedoRestoresEachChange_data();
    void undoRedoRestoresEachChange();
    void undoAfterSaveKeepsTheStacking();
    void copyPasteAndDuplicate();
    void inertOutsideDesignMode();

private:
    void change(EditedCanvas &canvas, const QString &what, const QList<DashboardItem *> &items);
};

void TestCanvasEditor::initTestCase()
{
    // Undo brings deleted probes back through the factory.
    DashboardWidgetFactory::instance().registerType(
        u"Probe"_s, [] { return new ProbeWidget(ProbeWidget::Single); }, QIcon());
}

void TestCanvasEditor::dropPlacesOnTheGrid_data()
{
    QTest::addColumn<bool>("design");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QPointF>("at"); // scene coordinates of the drop
    QTest::addColumn<bool>("taken");
    // A null point stands for "no item", so a drop that should land at (0, 0) cannot be put in
    // this table.
    QTest::addColumn<QPointF>("pos"); // of the new item; none when null

    const QString palette = QString::fromLatin1(CanvasEditor::widgetTypeMimeType);
    // The drop point becomes the item's top left corner, rounded to the grid of 10 in each
    // direction: 154.5 goes down to 150, and 215, halfway, goes up to 220.
    QTest::newRow("nearest grid point")
        << true << palette << u"Probe"_s << QPointF(154.5, 215) << true << QPointF(150, 220);
    QTest::newRow("on a grid point")
        << true << palette << u"Probe"_s << QPointF(30, 40) << true << QPointF(30, 40);
    QTest::newRow("over an item") << true << palette << u"Probe"_s << QPointF(316, 304.5) << true
                                  << QPointF(320, 300);
    // The drop itself is accepted, as the format is the palette's; the type is looked up
    // afterwards and yields no item and no undo step.
    QTest::newRow("unknown type adds nothing")
        << true << palette << u"Clock"_s << QPointF(30, 40) << true << QPointF();
    QTest::newRow("other data is refused")
        << true << u"text/plain"_s << u"Probe"_s << QPointF(30, 40) << false << QPointF();
    QTest::newRow("outside design mode")
        << false << palette << u"Probe"_s << QPointF(30, 40) << false << QPointF();
}

void TestCanvasEditor::dropPlacesOnTheGrid()
{
    QFETCH(bool, design);
    QFETCH(QString, format);
    QFETCH(QString, type);
    QFETCH(QPointF, at);
    QFETCH(bool, taken);
    QFETCH(QPointF, pos);

    EditedCanvas canvas;
    DashboardItem *below = canvas.probe(u"below"_s, {250, 250}, 4);
    // With the older item selected beforehand, the check below proves that the drop replaces the
    // selection and does not add to it.
    canvas.click(below);
    canvas.editor.applyDesignMode(design);

    QMimeData data;
    data.setData(format, type.toUtf8());
    QCOMPARE(canvas.drop(data, at), taken);
    const QList<DashboardItem *> items = canvas.scene.dashboardItems();
    if (pos.isNull()) {
        QCOMPARE(items, QList<DashboardItem *>{below});
        QCOMPARE(canvas.editor.undoStack()->count(), 0);
        return;
    }
    QCOMPARE(items.size(), 2);
    // dashboardItems() lists the topmost item first, and a new item goes on top: the one below has
    // z 4, so the new one gets 5.
    DashboardItem *added = items.first();
    QCOMPARE(added->pos(), pos);
    QCOMPARE(added->itemSize(), QSizeF(250, 250));
    QCOMPARE(added->zValue(), 5.0);
    QVERIFY(added->isDesignMode());
    // The new widget alone is selected, ready for the arrow keys.
    QCOMPARE(canvas.editor.selectedItems(), QList<DashboardItem *>{added});
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
}

void TestCanvasEditor::paletteAddFindsAFreeSpot_data()
{
    QTest::addColumn<QList<QRectF>>("taken");
    QTest::addColumn<QPointF>("pos");

    // The view shows scene units (0, 0) to (700, 600).
    QTest::newRow("empty canvas") << QList<QRectF>{} << QPointF(10, 10);
    // New widgets are 250 x 250 and the search starts at (10, 10). The first item ends at x = 260,
    // so the next fits right there; touching edges do not count as overlap.
    QTest::newRow("beside the first") << QList<QRectF>{{10, 10, 250, 250}} << QPointF(260, 10);
    // A third widget in the row would reach from 510 to 760, beyond the 700 in view, so the search
    // goes on below, at y = 260.
    QTest::newRow("row full: below")
        << QList<QRectF>{{10, 10, 250, 250}, {260, 10, 250, 250}} << QPointF(10, 260);
    // The item covers x from 15 to 115. The next multiple of 10 past its right edge is 120, and
    // the new widget stays on the grid.
    QTest::newRow("off-grid item: next grid point past it")
        << QList<QRectF>{{15, 5, 100, 100}} << QPointF(120, 10);
    // The gap runs from x = 100 to 350, exactly the 250 a new widget needs.
    QTest::newRow("a gap that fits")
        << QList<QRectF>{{0, 0, 100, 600}, {350, 0, 350, 600}} << QPointF(100, 10);
    QTest::newRow("full view: in sight at the corner")
        << QList<QRectF>{{0, 0, 700, 600}} << QPointF(10, 10);
}

void TestCanvasEditor::paletteAddFindsAFreeSpot()
{
    QFETCH(QList<QRectF>, taken);
    QFETCH(QPointF, pos);

    EditedCanvas canvas;
    for (const QRectF &rect : taken)
        canvas.add(ProbeWidget::Single, rect.topLeft(), rect.size());
    // The items set up above went straight to the scene, so the one undo step counted below is
    // this call's.
    DashboardItem *added = canvas.editor.addWidget(u"Probe"_s);
    QVERIFY(added);
    QCOMPARE(added->pos(), pos);
    QCOMPARE(canvas.editor.selectedItems(), QList<DashboardItem *>{added});
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
}

void TestCanvasEditor::clickSelects()
{
    EditedCanvas canvas;
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0});
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300});
    QVERIFY(!canvas.framed(a));

    canvas.click(a);
    QCOMPARE(canvas.editor.selectedItems(), QList<DashboardItem *>{a});
    QVERIFY(canvas.framed(a));
    QVERIFY(!canvas.framed(b));
    canvas.click(b);
    QCOMPARE(canvas.editor.selectedItems(), QList<DashboardItem *>{b});
    QVERIFY(!canvas.framed(a));
    // Ctrl+click toggles one item and leaves the others: b is selected already, c and a join it,
    // and a later Ctrl+click on b takes it out again.
    canvas.click(c, Qt::ControlModifier);
    canvas.click(a, Qt::ControlModifier);
    QCOMPARE(canvas.scene.selectedItems().size(), 3);
    QVERIFY(canvas.framed(a) && canvas.framed(b) && canvas.framed(c));
    canvas.click(b, Qt::ControlModifier);
    QCOMPARE(canvas.scene.selectedItems().size(), 2);
    QVERIFY(!canvas.framed(b));
    // A click on a selected item keeps the selection, to move it together
    // with the arrow keys.
    canvas.click(a);
    QCOMPARE(canvas.scene.selectedItems().size(), 2);
    // Beside every item: nothing is selected.
    QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, {},
                      canvas.view.mapFromScene(QPointF(600, 500)));
    QVERIFY(canvas.scene.selectedItems().isEmpty());
    QVERIFY(!canvas.framed(a));

    // The frame goes with its item and leaves nothing behind.
    canvas.click(c);
    // The view position is taken before the move. The key shifts c by 10 units, so its frame is
    // then at x = 12, and this pixel, at x = 2, must have been repainted without it.
    const QPoint was = canvas.at(c, {2, 75});
    canvas.key(Qt::Key_Right);
    QVERIFY(canvas.framed(c));
    QVERIFY(canvas.view.viewport()->grab().toImage().pixelColor(was)
            != DesignScene::selectionColor);

    // Leaving design mode clears the selection itself, not just its frame.
    canvas.editor.applyDesignMode(false);
    QVERIFY(canvas.scene.selectedItems().isEmpty());
    QVERIFY(!canvas.framed(c));
    // Selecting is no change of the dashboard; the move was one.
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
}

// Delete takes the selection at once, without a question; Ctrl+Z brings
// it back as it was.
void TestCanvasEditor::deleteKeyDeletesAtOnce()
{
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0}, 1);
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300}, 2);
    const QJsonArray before = layoutOf(canvas.scene);
    canvas.click(a);
    canvas.click(c, Qt::ControlModifier);

    // The watcher reacts to any widget that appears. If Delete did open a question, it would be
    // noted and closed at once, and the test would fail instead of hanging in a modal box.
    bool asked = false;
    auto *watcher = whenShown<QWidget>([&asked](QWidget *shown) {
        asked = true;
        shown->close();
    });
    canvas.key(Qt::Key_Delete);
    delete watcher;
    QVERIFY(!asked);
    QCOMPARE(canvas.scene.dashboardItems(), QList<DashboardItem *>{b});
    // Two widgets went, but in one step, so a single Ctrl+Z has to bring both back with their old
    // z-values.
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
    canvas.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layoutOf(canvas.scene), before);
}

// A drag beside every widget selects those the band touches, Ctrl+drag adds
// to the selection; Ctrl+A selects all. None of it is a change to undo.
void TestCanvasEditor::rubberBandAndSelectAll()
{
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0});
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300});
    const QJsonArray before = layoutOf(canvas.scene);
    // Draws a band with real mouse events and returns what is selected after it. The move goes
    // through the midpoint, so the view sees a drag in progress and not just a jump to the end.
    // The result is a set because the order of the selection does not matter here. The start must
    // lie beside every item, or the press would grab that item.
    const auto band = [&](QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint start = canvas.view.mapFromScene(from);
        const QPoint end = canvas.view.mapFromScene(to);
        QTest::mousePress(canvas.view.viewport(), Qt::LeftButton, modifiers, start);
        QTest::mouseMove(canvas.view.viewport(), (start + end) / 2);
        QTest::mouseMove(canvas.view.viewport(), end);
        QTest::mouseRelease(canvas.view.viewport(), Qt::LeftButton, modifiers, end);
        const QList<DashboardItem *> selected = canvas.editor.selectedItems();
        return QSet<DashboardItem *>(selected.cbegin(), selected.cend());
    };
    // The band covers x 250 to 590 and y 100 to 550. It meets only the lower part of b, which ends
    // at y = 150; touching is enough, b need not lie inside.
    QCOMPARE(band({590, 550}, {250, 100}), QSet<DashboardItem *>{b});
    // This band reaches c but not b, which stays selected because of Ctrl. The same band without
    // Ctrl, two lines on, leaves c alone.
    QCOMPARE(band({590, 550}, {150, 400}, Qt::ControlModifier), (QSet<DashboardItem *>{b, c}));
    QVERIFY(canvas.framed(c));
    QCOMPARE(band({590, 550}, {150, 400}), QSet<DashboardItem *>{c});
    // A band over nothing clears the selection.
    QCOMPARE(band({590, 550}, {550, 500}), QSet<DashboardItem *>{});

    canvas.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(canvas.editor.selectedItems().size(), 3);
    canvas.key(Qt::Key_Right);
    QCOMPARE(a->pos(), QPointF(10, 0));
    // The move is the only step, so the bands and Select All before it added none.
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
    canvas.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layoutOf(canvas.scene), before);

    canvas.editor.applyDesignMode(false);
    canvas.key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(canvas.scene.selectedItems().isEmpty());
    // This band would touch all three probes in design mode.
    band({590, 550}, {150, 100});
    QVERIFY(canvas.scene.selectedItems().isEmpty());
    QCOMPARE(layoutOf(canvas.scene), before);
}

// A right press selects the widget under it, keeping a selection it belongs
// to; the menu's clipboard entries and its Delete, all naming their keys,
// then act on that selection. Delete still asks.
void TestCanvasEditor::rightClickMenuActsOnTheSelection_data()
{
    QTest::addColumn<bool>("withA");
    QTest::addColumn<QString>("choice");
    // The button to press in the deletion box; 0 means that no box is expected and no answer is
    // prepared.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("after");

    const QStringList all{u"c"_s, u"b"_s, u"a"_s};
    // Captions from the top down. The copies lie above all originals and keep their own order, c
    // over a, so c, a come before the old c, b, a.
    QTest::newRow("duplicate, selection kept")
        << true << u"Duplicate"_s << 0 << QStringList{u"c"_s, u"a"_s, u"c"_s, u"b"_s, u"a"_s};
    QTest::newRow("duplicate, other widget")
        << false << u"Duplicate"_s << 0 << QStringList{u"c"_s, u"c"_s, u"b"_s, u"a"_s};
    QTest::newRow("delete, yes") << true << u"Delete"_s << int(QMessageBox::Yes)
                                 << QStringList{u"b"_s};
    QTest::newRow("delete, no") << true << u"Delete"_s << int(QMessageBox::No) << all;
    QTest::newRow("delete one, yes")
        << false << u"Delete"_s << int(QMessageBox::Yes) << QStringList{u"b"_s, u"a"_s};
}

void TestCanvasEditor::rightClickMenuActsOnTheSelection()
{
    QFETCH(bool, withA);
    QFETCH(QString, choice);
    QFETCH(int, answer);
    QFETCH(QStringList, after);
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0}, 0);
    canvas.probe(u"b"_s, {300, 0}, 1);
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300}, 2);
    const QJsonArray before = layoutOf(canvas.scene);
    if (withA) {
        canvas.click(a);
        canvas.click(c, Qt::ControlModifier);
    } else {
        // Here a is selected but c gets the right click, so the press has to replace the
        // selection: the menu must act on c and spare a.
        canvas.click(a);
    }
    // Dismissed, the menu leaves the selection as the press made it.
    canvas.rightClickMenu(c, QString());
    const QList<DashboardItem *> selected = canvas.editor.selectedItems();
    QCOMPARE(selected, withA ? (QList<DashboardItem *>{a, c}) : QList<DashboardItem *>{c});
    QCOMPARE(canvas.editor.undoStack()->count(), 0);

    if (answer != 0)
        answerDeletion(QMessageBox::StandardButton(answer));
    const QList<QString> entries = canvas.rightClickMenu(c, choice);
    // The full list fixes the order of the entries. A "-" is a separator, and the text after the
    // tab is the key shown beside the entry.
    QCOMPARE(entries, (QList<QString>{u"Configure Widget..."_s, u"Bring to Front"_s,
                                      u"Send to Back"_s, u"Bring Forward"_s, u"Send Backward"_s,
                                      u"-"_s, u"Copy\tCtrl+C"_s, u"Paste\tCtrl+V"_s,
                                      u"Duplicate\tCtrl+D"_s, u"-"_s, u"Delete\tDel"_s}));

    QStringList captions;
    const QList<DashboardItem *> items = canvas.scene.dashboardItems();
    for (const DashboardItem *item : items)
        captions << static_cast<ProbeWidget *>(item->dashboardWidget())->caption;
    QCOMPARE(captions, after);
    // Each row that changes the dashboard also changes the number of items from 3, to 5, 4, 1 or
    // 2. Only the answer No leaves 3, and then there must be no undo step.
    const bool changed = after.size() != 3;
    QCOMPARE(canvas.editor.undoStack()->count(), changed ? 1 : 0);
    if (changed) {
        canvas.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(layoutOf(canvas.scene), before);
    }
}

// Paste stays disabled, on the toolbar and in the menu, until widgets were
// copied.
void TestCanvasEditor::pasteWaitsForACopy()
{
    // The clipboard outlives a canvas, so widgets copied by an earlier test would enable Paste
    // from the start.
    QGuiApplication::clipboard()->clear();
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    // The action is found by its place in the list; the text check after it catches a changed
    // order.
    QAction *paste = canvas.editor.actions().at(3);
    QCOMPARE(paste->text(), u"Paste"_s);
    QVERIFY(!paste->isEnabled());
    canvas.rightClickMenu(a, u"Paste"_s);
    canvas.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(canvas.scene.dashboardItems().size(), 1);
    // A clipboard that is merely not empty does not enable Paste; the contents must be widgets.
    QGuiApplication::clipboard()->setText(u"text"_s);
    QVERIFY(!paste->isEnabled());

    canvas.click(a);
    canvas.key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(paste->isEnabled());
    canvas.rightClickMenu(a, u"Paste"_s);
    QCOMPARE(canvas.scene.dashboardItems().size(), 2);
    // The copied widgets are still on the clipboard, yet Paste is disabled: it needs design mode
    // as well.
    canvas.editor.applyDesignMode(false);
    QVERIFY(!paste->isEnabled());
}

// Double-clicks on a full view each add a widget one grid step down and
// right of the last, stepping past any that lies exactly there.
void TestCanvasEditor::fullViewCascades_data()
{
    QTest::addColumn<QList<QRectF>>("taken");
    QTest::addColumn<QList<QPointF>>("corners");

    // The view shows scene units (0, 0) to (700, 600).
    QTest::newRow("one big widget")
        << QList<QRectF>{{0, 0, 700, 600}} << QList<QPointF>{{10, 10}, {20, 20}, {30, 30}};
    // Only an item whose corner is exactly on the candidate point blocks it. (10, 10) is taken, so
    // the first goes to (20, 20); (30, 30) is taken, so the second goes to (40, 40), and the third
    // follows at (50, 50).
    QTest::newRow("one in the corner")
        << QList<QRectF>{{0, 0, 700, 600}, {10, 10, 100, 100}, {30, 30, 100, 100}}
        << QList<QPointF>{{20, 20}, {40, 40}, {50, 50}};
}

void TestCanvasEditor::fullViewCascades()
{
    QFETCH(QList<QRectF>, taken);
    QFETCH(QList<QPointF>, corners);
    EditedCanvas canvas;
    for (const QRectF &rect : taken)
        canvas.add(ProbeWidget::Single, rect.topLeft(), rect.size());
    QList<QPointF> placed;
    for (qsizetype i = 0; i < corners.size(); ++i)
        placed.append(canvas.editor.addWidget(u"Probe"_s)->pos());
    QCOMPARE(placed, corners);
    // A dashboard loaded anew starts the cascade at the corner again.
    for (DashboardItem *item : canvas.scene.dashboardItems()) {
        // The big widget at (0, 0) stays, so the view is still full and the next add has to
        // cascade again instead of finding a free spot.
        if (item->pos() != QPointF(0, 0))
            delete item;
    }
    // Clearing the history also forgets where the cascade stood; otherwise the next widget would
    // continue after the last corner and not start at (10, 10).
    canvas.editor.clearHistory();
    QCOMPARE(canvas.editor.addWidget(u"Probe"_s)->pos(), QPointF(10, 10));
}

void TestCanvasEditor::arrowKeysMoveTheSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The move expected of a single press: one grid step of 10 units, or ten steps with Shift.
    QTest::addColumn<QPointF>("delta");

    QTest::newRow("right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << QPointF(10, 0);
    QTest::newRow("left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << QPointF(-10, 0);
    QTest::newRow("up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << QPointF(0, -10);
    QTest::newRow("down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << QPointF(0, 10);
    QTest::newRow("shift right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << QPointF(100, 0);
    QTest::newRow("shift up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << QPointF(0, -100);
    QTest::newRow("ctrl is not a move")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << QPointF();
}

void TestCanvasEditor::arrowKeysMoveTheSelection()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPointF, delta);

    EditedCanvas canvas;
    // One item off the grid: a step keeps the items' distances.
    DashboardItem *a = canvas.probe(u"a"_s, {200, 200});
    // Two presses of Right take this item to (473, 207): the step is added to its position, which
    // is not rounded to the grid.
    DashboardItem *b = canvas.probe(u"b"_s, {453, 207});
    DashboardItem *left = canvas.probe(u"unselected"_s, {0, 400});
    canvas.click(a);
    canvas.click(b, Qt::ControlModifier);

    canvas.key(Qt::Key(key), modifiers);
    canvas.key(Qt::Key(key), modifiers);
    QCOMPARE(a->pos(), QPointF(200, 200) + 2 * delta);
    QCOMPARE(b->pos(), QPointF(453, 207) + 2 * delta);
    QCOMPARE(left->pos(), QPointF(0, 400));
    // Each press is a step of its own.
    QCOMPARE(canvas.editor.undoStack()->count(), delta.isNull() ? 0 : 2);
    // Undo takes back one of the two presses, so one delta remains. In the Ctrl row the stack is
    // empty and undo() does nothing.
    canvas.editor.undoStack()->undo();
    QCOMPARE(a->pos(), QPointF(200, 200) + (delta.isNull() ? QPointF() : delta));
}

void TestCanvasEditor::dragMovesTheSelection()
{
    EditedCanvas canvas;
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0});
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300});
    canvas.click(a);
    canvas.click(b, Qt::ControlModifier);

    // b moves on the grid as alone; a follows by as much.
    canvas.drag(b, {50, 50}, {44, 27});
    QCOMPARE(b->pos(), QPointF(340, 30));
    QCOMPARE(a->pos(), QPointF(40, 30));
    QCOMPARE(c->pos(), QPointF(0, 300));
    // Resizing one of them moves none.
    canvas.drag(b, {195, 145}, {50, 40});
    QCOMPARE(b->itemSize(), QSizeF(250, 190));
    QCOMPARE(a->pos(), QPointF(40, 30));
    QCOMPARE(a->itemSize(), QSizeF(200, 150));
    // An item outside the selection is dragged alone, and selected alone.
    canvas.drag(c, {50, 50}, {10, 10});
    QCOMPARE(c->pos(), QPointF(10, 310));
    QCOMPARE(a->pos(), QPointF(40, 30));
    QCOMPARE(canvas.editor.selectedItems(), QList<DashboardItem *>{c});

    // One step for each drag: the joint move of a and b, the resize, and the move of c.
    QCOMPARE(canvas.editor.undoStack()->count(), 3);
    canvas.editor.undoStack()->undo();
    canvas.editor.undoStack()->undo();
    canvas.editor.undoStack()->undo();
    QCOMPARE(a->pos(), QPointF(0, 0));
    QCOMPARE(b->pos(), QPointF(300, 0));
    QCOMPARE(b->itemSize(), QSizeF(200, 150));
}

void TestCanvasEditor::undoRedoRestoresEachChange_data()
{
    QTest::addColumn<QString>("what");
    // The name of a row is also the value that change() compares with, so a new kind of change
    // needs an entry here and a branch there. A name without a branch changes nothing and fails
    // the check that the layout differs.
    for (const char *what : {"drop", "palette add", "delete key", "menu delete", "mouse move",
                             "grip resize", "arrow key", "bring to front", "send to back",
                             "send backward", "configure", "paste", "duplicate"})
        QTest::newRow(what) << QString::fromLatin1(what);
}

// Carries out one named change as a user would, on the probes a, b and c in that order. A failed
// check in here returns from this helper only and the calling test goes on, so the caller has to
// look at the result itself. Each branch that the table names must end in exactly one undo step,
// selecting and copying included.
void TestCanvasEditor::change(EditedCanvas &canvas, const QString &what,
                              const QList<DashboardItem *> &items)
{
    DashboardItem *a = items.at(0);
    DashboardItem *b = items.at(1);
    DashboardItem *c = items.at(2);
    if (what == u"drop") {
        QVERIFY(canvas.dropType(u"Probe"_s, {420, 330}));
    } else if (what == u"palette add") {
        QVERIFY(canvas.editor.addWidget(u"Probe"_s));
    } else if (what == u"delete key") {
        canvas.click(a);
        canvas.key(Qt::Key_Delete);
    } else if (what == u"menu delete") {
        // The answer has to be prepared first, because the menu entry opens the question before
        // chooseFromMenu() can return.
        answerDeletion(QMessageBox::Yes);
        canvas.chooseFromMenu(a, u"Delete"_s);
    } else if (what == u"mouse move") {
        canvas.drag(b, {50, 50}, {40, 30});
    } else if (what == u"selection drag") {
        canvas.click(a);
        canvas.click(c, Qt::ControlModifier);
        canvas.drag(c, {50, 50}, {-20, 60});
    } else if (what == u"grip resize") {
        canvas.drag(b, {195, 145}, {50, 40});
    } else if (what == u"arrow key") {
        canvas.click(c);
        canvas.key(Qt::Key_Down, Qt::ShiftModifier);
    } else if (what == u"bring to front") {
        canvas.chooseFromMenu(a, u"Bring to Front"_s);
    } else if (what == u"send to back") {
        canvas.chooseFromMenu(c, u"Send to Back"_s);
    } else if (what == u"send backward") {
        canvas.chooseFromMenu(c, u"Send Backward"_s);
    } else if (what == u"configure") {
        auto *widget = static_cast<ProbeWidget *>(b->dashboardWidget());
        // Installed before the menu choice for the same reason as the answer to a deletion: the
        // dialog is filled in and accepted while the call that opened it is still waiting.
        whenShown<QDialog>([widget](QDialog *dialog) {
            widget->captionEdit->setText(u"configured"_s);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        canvas.chooseFromMenu(b, u"Configure Widget..."_s);
    } else if (what == u"paste") {
        canvas.click(a);
        canvas.click(c, Qt::ControlModifier);
        // Copying is no change of the dashboard, so the paste that follows is the one step.
        canvas.key(Qt::Key_C, Qt::ControlModifier);
        canvas.key(Qt::Key_V, Qt::ControlModifier);
    } else if (what == u"duplicate") {
        canvas.click(b);
        canvas.key(Qt::Key_D, Qt::ControlModifier);
    }
}

// Every kind of change is one step that Ctrl+Z takes back and Ctrl+Y makes
// again, exactly: positions, sizes, configuration, and the stacking with its
// z-values, also where two items share one.
void TestCanvasEditor::undoRedoRestoresEachChange()
{
    QFETCH(QString, what);
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    // a and b share z 0 on purpose. Their order then does not follow from the z-values, and undo
    // has to restore it too.
    const QList<DashboardItem *> items{canvas.probe(u"a"_s, {0, 0}, 0),
                                       canvas.probe(u"b"_s, {300, 0}, 0),
                                       canvas.probe(u"c"_s, {0, 300}, 2)};
    const QJsonArray before = layoutOf(canvas.scene);

    change(canvas, what, items);
    const QJsonArray after = layoutOf(canvas.scene);
    // Without this check a change that did nothing would pass the undo comparisons below.
    QVERIFY2(after != before, qPrintable(describe(after)));
    QCOMPARE(canvas.editor.undoStack()->count(), 1);

    canvas.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(layoutOf(canvas.scene) == before, qPrintable(describe(layoutOf(canvas.scene))));
    canvas.key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY2(layoutOf(canvas.scene) == after, qPrintable(describe(layoutOf(canvas.scene))));
    // The second round starts from a redone state, which may hold items built anew, and uses the
    // other redo key, Ctrl+Shift+Z.
    canvas.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layoutOf(canvas.scene), before);
    canvas.key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(layoutOf(canvas.scene), after);
    // Items brought back are fully part of the canvas again.
    const QList<DashboardItem *> now = canvas.scene.dashboardItems();
    for (const DashboardItem *item : now)
        QVERIFY(item->isDesignMode());
}

// Saving renumbers the z-values; taking back a restack made before the save
// still gives the stacking the dashboard had.
void TestCanvasEditor::undoAfterSaveKeepsTheStacking()
{
    EditedCanvas canvas;
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0}, 0);
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0}, 1);
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300}, 2);
    canvas.chooseFromMenu(c, u"Send to Back"_s);
    QCOMPARE(canvas.scene.dashboardItems(), (QList<DashboardItem *>{b, a, c}));
    // The renumbering that a save does, without writing a file. It changes z-values behind the
    // back of the undo step recorded above. If it gave c, a and b the values 0, 1 and 2, putting
    // back just the old 2 of c would tie it with b instead of placing it on top.
    SceneLayout::normalizeZOrder(&canvas.scene);
    canvas.drag(a, {50, 50}, {0, 100});
    QCOMPARE(canvas.editor.undoStack()->count(), 2);

    // The first undo takes back the drag and must leave the stacking alone; the second takes back
    // the restack and has to give c, b, a from the top.
    canvas.editor.undoStack()->undo();
    QCOMPARE(canvas.scene.dashboardItems(), (QList<DashboardItem *>{b, a, c}));
    canvas.editor.undoStack()->undo();
    QCOMPARE(canvas.scene.dashboardItems(), (QList<DashboardItem *>{c, b, a}));
}

void TestCanvasEditor::copyPasteAndDuplicate()
{
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0}, 0);
    DashboardItem *b = canvas.probe(u"b"_s, {300, 0}, 3);
    DashboardItem *c = canvas.probe(u"c"_s, {0, 300}, 1);
    // A size other than the usual one shows that the copies carry it. Set directly on the item, it
    // adds no undo step.
    a->setSize({230, 170});
    canvas.click(c);
    canvas.click(a, Qt::ControlModifier);
    canvas.key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->hasFormat(QString::fromLatin1(CanvasEditor::itemsMimeType)));

    // Checks the two topmost items against their originals, shifted by the offset in x and y. The
    // total offset from the originals is passed in, not the distance from the previous copies. A
    // failed check returns from the lambda only.
    const auto pastedOver = [&](qreal offset) {
        // The copies, topmost first, above every other item and selected.
        const QList<DashboardItem *> all = canvas.scene.dashboardItems();
        const QList<DashboardItem *> copies = all.mid(0, 2);
        QCOMPARE(canvas.scene.selectedItems().size(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            // The copies keep the order of the originals: c has z 1 and lies over a with z 0.
            const DashboardItem *original = i == 0 ? c : a;
            const DashboardItem *copy = copies.at(i);
            QVERIFY(copy->isSelected());
            QJsonObject expected = SceneLayout::itemToJson(original);
            expected[u"x"_s] = original->x() + offset;
            expected[u"y"_s] = original->y() + offset;
            QJsonObject got = SceneLayout::itemToJson(copy);
            // The z-value is compared on its own, as it must differ: above the 3 of b, the highest
            // original. It is then taken out of both objects, so that all other fields have to
            // match exactly.
            QVERIFY(got.take(u"z"_s).toDouble() > b->zValue());
            expected.remove(u"z"_s);
            QCOMPARE(got, expected);
        }
    };
    canvas.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(canvas.scene.dashboardItems().size(), 5);
    pastedOver(10);
    // The same copy again lands one step further.
    canvas.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(canvas.scene.dashboardItems().size(), 7);
    pastedOver(20);
    // Duplicate works on the selection, which is now the second pair of copies at offset 20. One
    // more grid step puts the new pair at 30 from the originals.
    canvas.key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(canvas.scene.dashboardItems().size(), 9);
    pastedOver(30);
    QCOMPARE(canvas.editor.undoStack()->count(), 3);
    QCOMPARE(a->pos(), QPointF(0, 0));

    // Other clipboard contents paste nothing.
    QGuiApplication::clipboard()->setText(u"[{\"type\": \"Probe\"}]"_s);
    canvas.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(canvas.scene.dashboardItems().size(), 9);
    QCOMPARE(canvas.editor.undoStack()->count(), 3);
}

void TestCanvasEditor::inertOutsideDesignMode()
{
    EditedCanvas canvas;
    QVERIFY(QTest::qWaitForWindowActive(&canvas.view));
    DashboardItem *a = canvas.probe(u"a"_s, {0, 0});
    canvas.click(a);
    // The copy and the move give the later keys something to act on: without them Ctrl+V and
    // Ctrl+Z would have no effect in design mode either, and the test would prove nothing.
    canvas.key(Qt::Key_C, Qt::ControlModifier);
    canvas.key(Qt::Key_Right);
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
    const QJsonArray before = layoutOf(canvas.scene);

    canvas.editor.applyDesignMode(false);
    // Outside design mode a click still selects, invisibly, as the item's
    // own handling does; nothing acts on it.
    canvas.click(a);
    canvas.key(Qt::Key_Right);
    canvas.key(Qt::Key_Delete);
    canvas.key(Qt::Key_V, Qt::ControlModifier);
    canvas.key(Qt::Key_D, Qt::ControlModifier);
    canvas.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!canvas.dropType(u"Probe"_s, {400, 400}));
    QCOMPARE(layoutOf(canvas.scene), before);
    // The step made in design mode is still on the stack: it was neither taken back by Ctrl+Z nor
    // joined by another.
    QCOMPARE(canvas.editor.undoStack()->count(), 1);
    // No key may have left a dialog open, such as a question about deleting.
    QVERIFY(!shownModalWidget());
}

QTEST_MAIN(TestCanvasEditor)
#include "tst_canvaseditor.moc"
