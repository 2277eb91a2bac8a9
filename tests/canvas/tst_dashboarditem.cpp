/*
 * Drives dashboard items through simulated mouse, menu and dialog input and checks position, size,
 * stacking, cursor and drawn pixels. Every test builds its own canvas or scene, most through the
 * Canvas fixture, while the last three render a DesignScene directly. What the tests share is
 * process-wide: the widget factory, the application palette and the override cursor, so whatever a
 * test changes there must be put back or be harmless to later ones. Qt Test runs initTestCase
 * first, which makes the Probe type available, and calls a test once for each row of its _data
 * function. Where an action opens a menu or dialog, the handler that answers it is set up before
 * the action runs.
 */
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"

#include "canvas/scenelayout.h"
#include "common/canvasfixture.h"
#include "common/eventcounter.h"
#include "common/modaldriver.h"
#include "common/pendingevents.h"
#include "common/probewidget.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/pixelprobe.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <cmath>

// Qt Test finds tests by their slot names: a slot ending in _data supplies the rows for the slot
// it is named after, so the two must be renamed together.
class TestDashboardItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void paletteAddsOnTop();
    void paletteIgnoresUnknownType();
    void moveSnapsToGrid_data();
    void moveSnapsToGrid();
    void resizeFromGrip_data();
    void resizeFromGrip();
    void everyWidgetTypeFollowsItsItem();
    void sizeNoScreenShowsIsKeptNotShown_data();
    void sizeNoScreenShowsIsKeptNotShown();
    void gripHitSquare_data();
    void gripHitSquare();
    void designModeOffIsInert();
    void designModeShowsGripAndOutline();
    void nestedItemsFollowDesignMode();
    void designModeMovesFromAnyPoint_data();
    void designModeMovesFromAnyPoint();
    void contextMenuStacking_data();
    void contextMenuStacking();
    void contextMenuConfigures();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void gridFallsOnMultiplesOfTen_data();
    void gridFallsOnMultiplesOfTen();
    void viewShowsWhatAFullRepaintDraws();
    void backgroundLeftOutOnlyUnderOpaqueWidgets_data();
    void backgroundLeftOutOnlyUnderOpaqueWidgets();

private:
    // Kept out of the private slots section, because Qt Test would otherwise try to treat it as a
    // test function.
    static bool hasOutlinePixels(Canvas &canvas, DashboardItem *item);
};

void TestDashboardItem::initTestCase()
{
    // The factory is a single shared instance, so one registration serves the whole run. The name
    // is what the palette tests pass to addWidgetFromPalette, and its case matters.
    DashboardWidgetFactory::instance().registerType(
        u"Probe"_s, [] { return new ProbeWidget(ProbeWidget::Single); }, QIcon());
}

void TestDashboardItem::paletteAddsOnTop()
{
    // The scene starts empty, so the first item gets level 1. Its position and its 250 by 250 size
    // are the palette's defaults, and the widget inside has to match that size.
    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    DashboardItem *first = canvas.scene.addWidgetFromPalette(u"Probe"_s);
    QVERIFY(first);
    QCOMPARE(first->pos(), QPointF(100, 100));
    QCOMPARE(first->itemSize(), QSizeF(250, 250));
    QCOMPARE(first->zValue(), 1.0);
    QVERIFY(first->isDesignMode());
    QCOMPARE(first->dashboardWidget()->size(), QSize(250, 250));

    // Level 5 tells two rules apart: one above the highest level gives 6 for the next item, while
    // counting the items would give 2.
    first->setZValue(5);
    // A new item takes the mode the scene has at that moment, so the second one starts outside
    // design mode although the first was added in it.
    canvas.scene.applyDesignMode(false);
    DashboardItem *second = canvas.scene.addWidgetFromPalette(u"Probe"_s);
    QCOMPARE(second->zValue(), 6.0);
    QVERIFY(!second->isDesignMode());
    // The list runs from the topmost item down, so the item at 6 comes before the one at 5. The
    // extra parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(canvas.scene.dashboardItems(), (QList<DashboardItem *>{second, first}));
}

void TestDashboardItem::paletteIgnoresUnknownType()
{
    Canvas canvas;
    // Differs from the registered name only in its first letter, so this also pins down that the
    // lookup is case sensitive. An unknown name yields null and leaves the scene untouched.
    QVERIFY(!canvas.scene.addWidgetFromPalette(u"probe"_s));
    QVERIFY(canvas.scene.items().isEmpty());
}

void TestDashboardItem::moveSnapsToGrid_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QPointF>("to");

    // 100 + 14 = 114 goes down to 110, and 100 - 6 = 94 goes down to 90.
    QTest::newRow("rounds to nearest") << QPointF(100, 100) << QPointF(14, -6) << QPointF(110, 90);
    QTest::newRow("half rounds up") << QPointF(100, 100) << QPointF(15, 15) << QPointF(120, 120);
    // 104.5 and 95.5 are both nearer to 100 than to the next grid line, so the item ends where it
    // began.
    QTest::newRow("just below half")
        << QPointF(100, 100) << QPointF(4.5, -4.5) << QPointF(100, 100);
    // -15 becomes -20 and -5 becomes -10. Together with the row where 115 becomes 120, halves go
    // away from zero on both sides.
    QTest::newRow("negative half rounds away from zero")
        << QPointF(0, 0) << QPointF(-15, -5) << QPointF(-20, -10);
    // The resulting position is rounded, not the distance dragged: 3.5 goes to 0, and 7 goes to 10
    // although the mouse did not move vertically.
    QTest::newRow("off-grid start snaps") << QPointF(3, 7) << QPointF(0.5, 0) << QPointF(0, 10);
}

void TestDashboardItem::moveSnapsToGrid()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, delta);
    QFETCH(QPointF, to);

    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    DashboardItem *item = canvas.add(ProbeWidget::Single, from);
    // The press at (50, 50) is well clear of the grip in the bottom-right corner, so the drag
    // moves the item and must leave its size alone.
    canvas.drag(item, QPointF(50, 50), delta);
    QCOMPARE(item->pos(), to);
    QCOMPARE(item->itemSize(), QSizeF(250, 250));
}

void TestDashboardItem::resizeFromGrip_data()
{
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QPointF>("target"); // item coordinates
    QTest::addColumn<QSizeF>("size");

    // Sizes round up to the grid before the minimum applies: 93.5 becomes 100, while 41 becomes 50
    // and is then raised to the minimum height of 60.
    QTest::newRow("rounds up") << QSize() << QPointF(93.5, 41) << QSizeF(100, 60);
    // The corner goes to the mouse itself. The press is 5 units inside the corner, and if that
    // distance were added, the height would be 160 instead of 150.
    QTest::newRow("grows") << QSize() << QPointF(301, 150) << QSizeF(310, 150);
    QTest::newRow("stops at default minimum") << QSize() << QPointF(10, -30) << QSizeF(80, 60);
    // The hint only ever raises the default minimum: width 40 stays below 80 and has no effect,
    // while height 123 is rounded up to 130.
    QTest::newRow("minimum from the widget's hint, rounded up")
        << QSize(40, 123) << QPointF(10, 10) << QSizeF(80, 130);
}

void TestDashboardItem::resizeFromGrip()
{
    QFETCH(QSize, hint);
    QFETCH(QPointF, target);
    QFETCH(QSizeF, size);

    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    DashboardItem *item = canvas.add();
    // The cast holds because a plain add() puts a ProbeWidget on the canvas. The hint is set
    // before the drag, so the minimum has to be taken from the widget's current hint.
    static_cast<ProbeWidget *>(item->dashboardWidget())->hint = hint;

    // The grip covers 238 to 250 on both axes of the 250 by 250 item, so this press lands inside
    // it.
    canvas.press(item, QPointF(245, 245));
    // overrideCursor() returns null while no override is set, so this line depends on the press
    // having started a resize.
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::SizeFDiagCursor);
    const QPoint end = canvas.at(item, target);
    canvas.moveTo(end);
    canvas.release(end);
    // The override cursor belongs to the whole application. One left behind after the release
    // would show everywhere and upset the later tests that expect none.
    QVERIFY(!QApplication::overrideCursor());

    QCOMPARE(item->itemSize(), size);
    QCOMPARE(item->pos(), QPointF(100, 100));
    QCOMPARE(item->dashboardWidget()->size(), size.toSize());
    // Child 1 is the grip and child 0 the proxy that holds the widget. childItems() goes by
    // stacking order, so another child or a changed z value could shift this index.
    auto *grip = qgraphicsitem_cast<QGraphicsRectItem *>(item->childItems().at(1));
    QVERIFY(grip);
    // The grip has to move with the corner: for a 100 by 60 item its 12 unit square starts at (88,
    // 48).
    QCOMPARE(grip->rect(), QRectF(size.width() - 12, size.height() - 12, 12, 12));
}

// Whatever minimum a widget type gives itself when it stands alone, on the
// canvas it takes its item's size, down to the smallest item it allows, and
// is never left larger than its item.
void TestDashboardItem::everyWidgetTypeFollowsItsItem()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    // Several tests call this, some once per data row, so they rely on repeated registration doing
    // no harm.
    factory.registerBuiltInTypes();
    Canvas canvas;
    const QStringList types = factory.typeNames();
    for (const QString &type : types) {
        DashboardWidget *widget = factory.create(type);
        QVERIFY2(widget, qPrintable(type));
        auto *item = new DashboardItem(widget);
        canvas.scene.addItem(item);
        // Asking for nothing yields the smallest size the item allows: at least 80 by 60, or more
        // where the widget's minimum hint needs it.
        item->setSize(QSizeF(0, 0));
        const QSize smallest = item->itemSize().toSize();
        QVERIFY2(smallest.width() >= 80 && smallest.height() >= 60, qPrintable(type));
        // A widget whose minimum hint exceeded the smallest item would be kept larger than its
        // item by the proxy.
        QVERIFY2(widget->minimumSizeHint().width() <= smallest.width()
                     && widget->minimumSizeHint().height() <= smallest.height(),
                 qPrintable(type));
        QCOMPARE(widget->size(), smallest);
        // Growing after shrinking shows that the widget follows in both directions and is not held
        // at its smallest size.
        item->setSize(QSizeF(430, 270));
        QCOMPARE(widget->size(), QSize(430, 270));
        // Deleting an item also takes it out of the scene, so each type is tried on an empty
        // canvas.
        delete item;
    }
}

void TestDashboardItem::sizeNoScreenShowsIsKeptNotShown_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QSizeF>("requested");

    // The first two rows ask for the largest size that is stored, each on one axis only. The third
    // asks for more on both axes and is cut back to it.
    QTest::newRow("digital display, widest") << u"DigitalDisplay"_s << QSizeF(16777210, 60);
    QTest::newRow("gauge, tallest") << u"AnalogGauge"_s << QSizeF(200, 16777210);
    QTest::newRow("trend plot, both") << u"TrendPlot"_s << QSizeF(1e9, 1e9);
}

// A layout may ask for an item no screen can show; its widget would then
// take gigabytes for drawings nobody sees. The item keeps the size, so that
// the layout saves as it was loaded, and shows within the screens.
void TestDashboardItem::sizeNoScreenShowsIsKeptNotShown()
{
    QFETCH(QString, type);
    QFETCH(QSizeF, requested);

    DashboardWidgetFactory::instance().registerBuiltInTypes();
    Canvas canvas;
    auto *item = new DashboardItem(DashboardWidgetFactory::instance().create(type));
    canvas.scene.addItem(item);
    item->setSize(requested);

    // Mirrors the item's upper bound for a stored size: 1e9 becomes 16777210, while an ordinary
    // side such as 60 passes unchanged.
    const QSizeF stored(qMin(requested.width(), 16777210.0), qMin(requested.height(), 16777210.0));
    const QSizeF limit = DashboardItem::shownSizeLimit();
    // The limit may differ between machines, so only a lower bound is checked here, and the exact
    // value feeds the expectations below.
    QVERIFY(limit.width() >= 3840 && limit.height() >= 2160);
    // Each axis is cut on its own: a 16777210 by 60 display is shown at the limit's width but
    // keeps its height of 60.
    const QSizeF shown = stored.boundedTo(limit);
    QCOMPARE(item->itemSize(), stored);
    QCOMPARE(item->shownSize(), shown);
    QCOMPARE(item->boundingRect(), QRectF(QPointF(0, 0), shown));
    QCOMPARE(item->dashboardWidget()->size(), shown.toSize());
    // The grip sits in the corner of the shown area. At the corner of the stored size nobody could
    // reach it to make the item smaller.
    QVERIFY(item->isOnGrip(QPointF(shown.width() - 1, shown.height() - 1)));

    // Saving has to use the stored size. Writing the shown one would shrink the item in the layout
    // for good, and differently from one set of screens to another.
    const QJsonObject saved = SceneLayout::itemToJson(item);
    QCOMPARE(saved.value(u"width"_s).toDouble(), stored.width());
    QCOMPARE(saved.value(u"height"_s).toDouble(), stored.height());
}

void TestDashboardItem::gripHitSquare_data()
{
    QTest::addColumn<QPointF>("offset"); // from the bottom-right corner
    QTest::addColumn<QString>("drag");   // what a press there starts

    // On the 200 by 100 item this is the point (188, 88). The top and left edges belong to the
    // grip, so half a unit further out already starts a move.
    QTest::newRow("grip's top-left corner") << QPointF(-12, -12) << u"resize"_s;
    QTest::newRow("inside the grip") << QPointF(-1, -1) << u"resize"_s;
    QTest::newRow("left of the grip") << QPointF(-12.5, -1) << u"move"_s;
    QTest::newRow("above the grip") << QPointF(-1, -12.5) << u"move"_s;
    // Still beside the grip, but outside the item: a press here must neither resize nor move it.
    QTest::newRow("right of the item") << QPointF(0.5, -1) << u"none"_s;
    QTest::newRow("below the item") << QPointF(-1, 0.5) << u"none"_s;
}

// Where the mouse shows the resize cursor, a press resizes, and nowhere else.
void TestDashboardItem::gripHitSquare()
{
    QFETCH(QPointF, offset);
    QFETCH(QString, drag);

    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    DashboardItem *item = canvas.add(ProbeWidget::Single, {100, 100}, {200, 100});
    const QPointF at = QPointF(200, 100) + offset;
    // Ties the item's own hit test to what the mouse does at the same point: only the resize rows
    // may answer true.
    QCOMPARE(item->isOnGrip(at), drag == u"resize");

    // Hovering from inside the item to the point.
    canvas.moveTo(canvas.at(item, {100, 50}));
    canvas.moveTo(canvas.at(item, at));
    const Qt::CursorShape shown = drag == u"resize" ? Qt::SizeFDiagCursor
                                  : drag == u"move" ? Qt::OpenHandCursor
                                                    : Qt::ArrowCursor;
    QCOMPARE(canvas.view.viewport()->cursor().shape(), shown);

    // From (188, 88) the mouse ends at (218, 128), which gives a size of 220 by 130. From (199,
    // 99) it ends at (229, 139), which gives 230 by 140.
    canvas.drag(item, at, QPointF(30, 40));
    if (drag == u"resize") {
        // The corner follows the mouse, rounded up to the grid.
        const QPointF corner = at + QPointF(30, 40);
        QCOMPARE(item->itemSize(),
                 QSizeF(std::ceil(corner.x() / 10) * 10, std::ceil(corner.y() / 10) * 10));
        QCOMPARE(item->pos(), QPointF(100, 100));
    } else if (drag == u"move") {
        QCOMPARE(item->itemSize(), QSizeF(200, 100));
        // A move depends only on the distance dragged, so both move rows end at the same place.
        // 130 and 140 are on the grid already, so no rounding interferes.
        QCOMPARE(item->pos(), QPointF(130, 140));
    } else {
        QCOMPARE(item->itemSize(), QSizeF(200, 100));
        QCOMPARE(item->pos(), QPointF(100, 100));
    }
}

bool TestDashboardItem::hasOutlinePixels(Canvas &canvas, DashboardItem *item)
{
    // grab() paints the viewport anew, so the result does not depend on whether a pending repaint
    // has reached the screen.
    const QImage image = canvas.view.viewport()->grab().toImage();
    // The dashed outline straddles the left edge; one view pixel outside it
    // is either outline blue or background.
    const int x = canvas.at(item, {0, 0}).x() - 1;
    // The outline is dashed, so a single pixel may fall in a gap. The upper 100 units of the edge
    // are searched and one match is enough.
    for (int y = canvas.at(item, {0, 0}).y(); y < canvas.at(item, {0, 100}).y(); ++y) {
        if (image.pixelColor(x, y) == QColor(0, 0, 255))
            return true;
    }
    return false;
}

void TestDashboardItem::designModeOffIsInert()
{
    Canvas canvas;
    DashboardItem *item = canvas.add();
    QVERIFY(!item->isDesignMode());

    // One drag starts on the body and one where the grip would be, as a hidden grip could still
    // take presses.
    canvas.drag(item, QPointF(50, 50), QPointF(40, 40));
    QCOMPARE(item->pos(), QPointF(100, 100));
    canvas.drag(item, QPointF(245, 245), QPointF(40, 40));
    QCOMPARE(item->itemSize(), QSizeF(250, 250));
    QVERIFY(!QApplication::overrideCursor());

    bool menuShown = false;
    // The driver may be gone by the time it is deleted below, in which case the QPointer is null
    // and the delete does nothing.
    QPointer<ModalDriver> watcher = whenShown<QMenu>([&](QMenu *menu) {
        menuShown = true;
        menu->close();
    });
    canvas.contextMenu(item, QPointF(50, 50));
    QVERIFY(runPendingEvents()); // the menu must not appear at all, not even later
    // The driver has to go before the test ends, or it would still be waiting when a later test
    // opens a menu.
    delete watcher;
    QVERIFY(!menuShown);

    QVERIFY(!item->childItems().at(1)->isVisible());
    QVERIFY(!hasOutlinePixels(canvas, item));
}

void TestDashboardItem::designModeShowsGripAndOutline()
{
    Canvas canvas;
    DashboardItem *item = canvas.add();
    // The mode is switched on after the item was added, whereas the drag tests switch it on
    // before. Items have to follow in either order.
    canvas.scene.applyDesignMode(true);
    QVERIFY(item->isDesignMode());
    QVERIFY(item->childItems().at(1)->isVisible());
    QVERIFY(hasOutlinePixels(canvas, item));
    // The cursor is set on the embedded widget as well, because the widget covers the item and its
    // cursor is the one the mouse meets.
    QCOMPARE(item->dashboardWidget()->cursor().shape(), Qt::OpenHandCursor);

    canvas.scene.applyDesignMode(false);
    QVERIFY(!item->childItems().at(1)->isVisible());
    QCOMPARE(item->dashboardWidget()->cursor().shape(), Qt::ArrowCursor);
}

// Nothing the dashboard makes puts an item inside another, but every walk
// that reaches items by type finds such one, and so must design mode.
void TestDashboardItem::nestedItemsFollowDesignMode()
{
    Canvas canvas;
    DashboardItem *outer = canvas.add(ProbeWidget::Single, {100, 100}, {250, 250});
    auto *inner = new DashboardItem(new ProbeWidget(ProbeWidget::Single));
    // Giving the item a parent puts it in the parent's scene and hands over ownership, so it needs
    // neither addItem() nor a delete.
    inner->setParentItem(outer);
    inner->setSize(QSizeF(100, 100));
    inner->setPos(50, 50);
    // Above its siblings, higher than any top-level item.
    inner->setZValue(5);
    QGraphicsItem *grip = inner->childItems().at(1);

    canvas.scene.applyDesignMode(true);
    QVERIFY(inner->isDesignMode());
    QVERIFY(grip->isVisible());
    QCOMPARE(inner->dashboardWidget()->cursor().shape(), Qt::OpenHandCursor);
    // The grip shows above the inner widget.
    const QImage image = canvas.view.viewport()->grab().toImage();
    // The grip of the 100 by 100 item spans 88 to 100, so (94, 94) is its middle. Grey there means
    // that the grip is drawn over the probe.
    QCOMPARE(image.pixelColor(canvas.at(inner, {94, 94})), QColor(128, 128, 128));

    canvas.scene.applyDesignMode(false);
    QVERIFY(!inner->isDesignMode());
    QVERIFY(!grip->isVisible());
    QCOMPARE(inner->dashboardWidget()->cursor().shape(), Qt::ArrowCursor);
}

void TestDashboardItem::designModeMovesFromAnyPoint_data()
{
    QTest::addColumn<bool>("design");
    QTest::addColumn<bool>("wasDesign"); // hovered in design mode before
    QTest::newRow("design mode: the console moves") << true << false;
    // The last two rows expect the same outcome. The third enters design mode first, so that a
    // hand cursor left over from it would be noticed.
    QTest::newRow("outside design mode: its text is selected") << false << false;
    QTest::newRow("back from design mode: its text is selected") << false << true;
}

// A console's text view, like any child widget that takes mouse presses,
// covers all of its item but a thin margin.
void TestDashboardItem::designModeMovesFromAnyPoint()
{
    QFETCH(bool, design);
    QFETCH(bool, wasDesign);
    Canvas canvas;
    auto *console = new MessagesConsoleWidget;
    for (int i = 0; i < 5; ++i)
        console->appendMessage(i, u"message number %1 from the device"_s.arg(i));
    // The drag needs text under the mouse to select, so the lines have to be in the text view
    // before it starts.
    console->flushLines();
    DashboardItem *item = canvas.add(console, {100, 100}, {250, 160});
    // The first move enters the item, and the second ends exactly where the drag will press, so
    // the cursor read here is the one that announces that press.
    const auto hover = [&] {
        canvas.moveTo(canvas.at(item, {120, 80}));
        canvas.moveTo(canvas.at(item, {40, 15}));
        return canvas.view.viewport()->cursor().shape();
    };
    if (wasDesign) {
        canvas.scene.applyDesignMode(true);
        QCOMPARE(hover(), Qt::OpenHandCursor);
    }
    canvas.scene.applyDesignMode(design);

    // The cursor tells which of the two a press does.
    QCOMPARE(hover(), design ? Qt::OpenHandCursor : Qt::IBeamCursor);
    // The same drag over the text either moves the item by 40 each way or selects text. Each
    // branch below also checks that the other effect did not happen.
    canvas.drag(item, QPointF(40, 15), QPointF(40, 40));
    QVERIFY(!QApplication::overrideCursor());
    if (design) {
        QCOMPARE(item->pos(), QPointF(140, 140));
        QCOMPARE(item->itemSize(), QSizeF(250, 160));
        QVERIFY(!console->textView()->textCursor().hasSelection());
    } else {
        QCOMPARE(item->pos(), QPointF(100, 100));
        QVERIFY(console->textView()->textCursor().hasSelection());
    }
}

void TestDashboardItem::contextMenuStacking_data()
{
    // The levels are the items' z values in the order they are added, the target is an index into
    // them, and z is the level expected after the menu action.
    QTest::addColumn<QList<qreal>>("levels");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("action");
    QTest::addColumn<qreal>("z");

    const QList<qreal> mixed{0, 1, 1, 3};
    // An item at the same level is not a step. The next level strictly above 1 is 3, and the item
    // goes half a level past it, to 3.5.
    QTest::newRow("forward over a tie") << mixed << 1 << u"Bring Forward"_s << 3.5;
    // With nothing below it the item keeps its level, as it does in the row for an item already at
    // the top.
    QTest::newRow("backward at the bottom") << mixed << 0 << u"Send Backward"_s << 0.0;
    // One below the lowest level in the scene: 0 - 1 = -1. Bring to Front does the opposite, 3 + 1
    // = 4.
    QTest::newRow("to back") << mixed << 3 << u"Send to Back"_s << -1.0;
    QTest::newRow("to front") << mixed << 0 << u"Bring to Front"_s << 4.0;
    QTest::newRow("forward at the top") << mixed << 3 << u"Bring Forward"_s << 3.0;
    // The next level strictly below 1 is 0, so the item lands half a level under it, at -0.5, and
    // not merely behind its equal.
    QTest::newRow("backward from a tie") << mixed << 2 << u"Send Backward"_s << -0.5;
    // The item's own level counts as the highest, so bringing a lone item to the front still
    // raises it from 2 to 3.
    QTest::newRow("front of a lone item") << QList<qreal>{2} << 0 << u"Bring to Front"_s << 3.0;
    // The half step is taken from the neighbour's level, not from the item's own: 0.25 - 0.5 =
    // -0.25.
    QTest::newRow("fractional levels")
        << QList<qreal>{-0.5, 0.25, 7} << 2 << u"Send Backward"_s << -0.25;
}

void TestDashboardItem::contextMenuStacking()
{
    QFETCH(QList<qreal>, levels);
    QFETCH(int, target);
    QFETCH(QString, action);
    QFETCH(qreal, z);

    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    QList<DashboardItem *> items;
    // Side by side, so that the context menu reaches the target only.
    for (qsizetype i = 0; i < levels.size(); ++i) {
        items.append(canvas.add(ProbeWidget::Single, QPointF(100 * i, 0), QSizeF(90, 90)));
        items.last()->setZValue(levels.at(i));
    }

    // Returns the texts of all menu entries, with a dash for the separator, so each row also
    // checks the menu's contents and order.
    const QList<QString> texts = canvas.chooseFromMenu(items.at(target), action);
    QCOMPARE(texts,
             (QList<QString>{u"Configure Widget..."_s, u"Bring to Front"_s, u"Send to Back"_s,
                             u"Bring Forward"_s, u"Send Backward"_s, u"-"_s, u"Delete"_s}));
    QCOMPARE(items.at(target)->zValue(), z);
    // Only the target may change level. Renumbering the others would keep the picture the same but
    // alter their stored levels.
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (i != target)
            QCOMPARE(items.at(i)->zValue(), levels.at(i));
    }
}

void TestDashboardItem::contextMenuConfigures()
{
    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    DashboardItem *item = canvas.add();
    item->setZValue(2);
    auto *widget = static_cast<ProbeWidget *>(item->dashboardWidget());

    QString title;
    // Set up before the menu entry is chosen, since the dialog is answered while chooseFromMenu is
    // still running. The title is copied out because the dialog may be gone afterwards.
    whenShown<QDialog>([&](QDialog *dialog) {
        title = dialog->windowTitle();
        widget->captionEdit->setText(u"configured"_s);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    canvas.chooseFromMenu(item, u"Configure Widget..."_s);
    QCOMPARE(title, u"Configure Widget"_s);
    QCOMPARE(widget->caption, u"configured"_s);
    // Configuring an item must not raise it or otherwise change its place in the stack.
    QCOMPARE(item->zValue(), 2.0);
}

void TestDashboardItem::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << u"yes"_s << true;
    QTest::newRow("no") << u"no"_s << false;
    // Deleting is never what a key pressed without looking does.
    QTest::newRow("return") << u"return"_s << false;
    QTest::newRow("escape") << u"escape"_s << false;
}

void TestDashboardItem::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);

    Canvas canvas;
    canvas.scene.applyDesignMode(true);
    // A second item shows that only the one whose menu was used is deleted.
    DashboardItem *other = canvas.add(ProbeWidget::Single, {400, 100}, {100, 100});
    DashboardItem *item = canvas.add();
    item->setZValue(3);
    // Becomes null when the widget is destroyed, which lets the test tell being taken off the
    // canvas from being deleted.
    QPointer<DashboardWidget> widget = item->dashboardWidget();
    // A dialog the widget opened must not outlive it.
    auto *openDialog = new QDialog(widget);
    openDialog->show();

    QString title, text;
    // Waiting for a QMessageBox in particular keeps the plain dialog opened above from being
    // answered instead.
    whenShown<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        if (answer == u"yes")
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        else if (answer == u"no")
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        else
            QTest::keyClick(box, answer == u"return" ? Qt::Key_Return : Qt::Key_Escape);
    });
    canvas.chooseFromMenu(item, u"Delete"_s);
    QCOMPARE(title, u"Delete Widget"_s);
    QCOMPARE(text, u"Are you sure you want to delete this widget?"_s);

    if (deleted) {
        QCOMPARE(canvas.scene.dashboardItems(), QList<DashboardItem *>{other});
        // The item has left the scene but still exists, so it can be asked here. Once the event
        // loop has run below, the pointer must not be used any more.
        QVERIFY(!item->scene());
        QVERIFY(widget);
        QVERIFY(!widget->isVisible());
        QTRY_VERIFY(!widget);                     // item and widget go on the next turn of the loop
        QCOMPARE(canvas.scene.items().size(), 3); // the other item, its proxy and grip
    } else {
        QCOMPARE(canvas.scene.dashboardItems(), (QList<DashboardItem *>{item, other}));
        QCOMPARE(item->zValue(), 3.0);
        // Declining must leave everything as it was, including a dialog the widget had open.
        QVERIFY(openDialog->isVisible());
        QVERIFY(runPendingEvents()); // a deletion would have come by now
        QVERIFY(widget);
        QVERIFY(widget->isVisible());
    }
}

void TestDashboardItem::gridFallsOnMultiplesOfTen_data()
{
    QTest::addColumn<QRectF>("region");
    // Region and image are both 40 by 40, so one pixel is one scene unit. With the left edge at
    // 13, grid columns appear at x = 7, 17, 27 and 37.
    QTest::newRow("positive") << QRectF(13, 7, 40, 40);
    QTest::newRow("negative") << QRectF(-37, -23, 40, 40);
    // Far beyond int, where the grid is still exact in doubles.
    QTest::newRow("far out") << QRectF(8.2e15 + 3, -3e12 - 37, 40, 40);
}

void TestDashboardItem::gridFallsOnMultiplesOfTen()
{
    QFETCH(QRectF, region);
    DesignScene scene;
    scene.setDesignMode(true);

    QImage image(region.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), region);
    }
    const QColor line(220, 220, 220);
    // Scan a row away from any horizontal line and a column away from any
    // vertical one: grid pixels appear exactly on multiples of ten.
    const auto onGrid = [](double scene) { return std::fmod(scene, 10.0) == 0.0; };
    // fmod keeps the sign of its argument, hence the second round: -37 gives -7, plus 10 gives 3.
    // The result is always 0 to 9.
    const auto phase = [](double scene) { return int(std::fmod(std::fmod(scene, 10.0) + 10, 10)); };
    // Picks a row whose scene coordinate ends in 5, midway between two lines. A top of 7 gives row
    // 8, which is scene 15. The result lies between 6 and 15, inside the image.
    const int clearRow = 5 - phase(region.top()) + 10;
    const int clearColumn = 5 - phase(region.left()) + 10;
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixelColor(x, clearRow) == line, onGrid(region.left() + x));
    for (int y = 0; y < image.height(); ++y)
        QCOMPARE(image.pixelColor(clearColumn, y) == line, onGrid(region.top() + y));

    scene.setDesignMode(false);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), region);
    }
    // Outside design mode the background is the window colour of the application's palette,
    // without a grid.
    QCOMPARE(image.pixelColor(0, 0), QApplication::palette().color(QPalette::Window));

    // Antialiased as in the view, either background covers every pixel.
    for (const bool design : {false, true}) {
        scene.setDesignMode(design);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(image.rect()), region);
        painter.end();
        // The tolerance also catches pixels that antialiasing covered only partly, where some of
        // the magenta shines through.
        QCOMPARE(PixelProbe::count(image, PixelProbe::isColour(Qt::magenta, 40)), 0);
    }
}

namespace {
// A view of the canvas from its top left corner, without scroll bars.
void setUpView(QGraphicsView &view, DesignScene &scene, QSize canvas, QSize size)
{
    // A view centres a scene smaller than itself by default, which would shift every position by
    // half the spare room.
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scene.prepareView(&view);
    // With a fixed rectangle the scene does not grow with its items, so the view keeps the same
    // origin wherever they are placed.
    scene.setSceneRect(QRectF(QPointF(0, 0), canvas));
    view.resize(size);
}
} // namespace

// The canvas covers all the view repaints with its background, so the
// viewport leaves out a fill of its own while that background is opaque:
// what the view shows after its widgets repainted one by one is what a full
// repaint draws, outside design mode and in it.
void TestDashboardItem::viewShowsWhatAFullRepaintDraws()
{
    DashboardWidgetFactory::instance().registerBuiltInTypes();
    DesignScene scene;
    QGraphicsView view(&scene);
    // The view is 40 larger than the canvas each way, so the strips beyond the canvas are compared
    // too.
    setUpView(view, scene, QSize(560, 300), QSize(600, 340));
    DashboardItem *gauge = scene.addWidgetFromPalette(u"AnalogGauge"_s);
    DashboardItem *graph = scene.addWidgetFromPalette(u"BarGraph"_s);
    gauge->setPos(10, 10);
    graph->setPos(270, 10);
    gauge->dashboardWidget()->setSignalNames({u"rpm : Engine speed"_s});
    graph->dashboardWidget()->setSignalNames({u"rpm"_s, u"boost"_s});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QWidget *viewport = view.viewport();
    // Reads the pixels on the screen, which result from the partial repaints so far. The view's
    // frame offsets the viewport, hence the mapped corner.
    const auto shown = [&] {
        const QPoint corner = viewport->mapTo(&view, QPoint(0, 0));
        return view.screen()
            ->grabWindow(view.winId(), corner.x(), corner.y(), viewport->width(),
                         viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Paints the whole viewport afresh as the reference. Both images are converted to one format,
    // so that a comparison is about pixels only.
    const auto redrawn = [&] {
        return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const bool design : {false, true}) {
        scene.applyDesignMode(design);
        QVERIFY(viewport->testAttribute(Qt::WA_OpaquePaintEvent));
        // The values go up and then down again, so a needle or bar that retreats would leave its
        // old pixels behind if the background were not repainted.
        for (const double value : {20.0, 75.0, 40.0}) {
            // Created anew for each value and before the value is set, so it counts only the paint
            // events that follow from it.
            const EventCounter paints(viewport, QEvent::Paint);
            gauge->dashboardWidget()->setValueForSignal(u"rpm"_s, value);
            graph->dashboardWidget()->setValueForSignal(u"boost"_s, value);
            QTRY_VERIFY(paints.count() > 0);
            QCOMPARE(shown(), redrawn());
        }
    }

    // Through a translucent window colour what lies below shows again.
    const QPalette original = QApplication::palette();
    QPalette translucent = original;
    translucent.setColor(QPalette::Window, QColor(200, 40, 40, 120));
    scene.applyDesignMode(false);
    QApplication::setPalette(translucent);
    QTRY_VERIFY(!viewport->testAttribute(Qt::WA_OpaquePaintEvent));
    QApplication::setPalette(original);
    QTRY_VERIFY(viewport->testAttribute(Qt::WA_OpaquePaintEvent));
}

void TestDashboardItem::backgroundLeftOutOnlyUnderOpaqueWidgets_data()
{
    QTest::addColumn<QString>("change");

    // This row is the plain case, with both widgets on whole pixels. The others each change one
    // thing that may stop a widget from covering its background.
    QTest::newRow("opaque on whole pixels") << u"none"_s;
    QTest::newRow("between pixels") << u"fraction"_s;
    QTest::newRow("view scaled by 2") << u"scale 2"_s;
    QTest::newRow("view scaled by 1.5") << u"scale 1.5"_s;
    QTest::newRow("pixel ratio 2") << u"ratio 2"_s;
    QTest::newRow("pixel ratio 1.5") << u"ratio 1.5"_s;
    QTest::newRow("rotated") << u"rotate"_s;
    QTest::newRow("half opacity") << u"opacity"_s;
    QTest::newRow("hidden") << u"hide"_s;
    QTest::newRow("translucent window colour") << u"translucent"_s;
    QTest::newRow("plain drawing") << u"plain"_s;
    QTest::newRow("design mode") << u"design"_s;
}

// The canvas leaves its background out under widgets that paint every pixel
// of theirs. Rendered over magenta, the view must show no magenta and be
// what the canvas draws when it fills everything, whatever else shows the
// widgets other than as they paint themselves.
void TestDashboardItem::backgroundLeftOutOnlyUnderOpaqueWidgets()
{
    QFETCH(QString, change);
    DashboardWidgetFactory::instance().registerBuiltInTypes();
    DesignScene scene;
    QGraphicsView view(&scene);
    // The view is twice the canvas each way, so even the row scaled by 2 keeps the whole canvas in
    // sight.
    setUpView(view, scene, QSize(400, 200), QSize(800, 400));
    scene.applyDesignMode(change == u"design");
    DashboardItem *gauge = scene.addWidgetFromPalette(u"AnalogGauge"_s);
    DashboardItem *graph = scene.addWidgetFromPalette(u"BarGraph"_s);
    gauge->setSize({180, 180});
    graph->setSize({180, 180});
    gauge->setPos(10, 10);
    graph->setPos(210, 10);
    graph->dashboardWidget()->setSignalNames({u"rpm"_s, u"boost"_s});
    graph->dashboardWidget()->setValueForSignal(u"boost"_s, 40);
    // A gauge at (10.5, 10.25) covers the pixels along its edges only in part, so the background
    // has to be there to blend with.
    if (change == u"fraction")
        gauge->setPos(10.5, 10.25);
    else if (change.startsWith(u"ratio"))
        gauge->setPos(11, 11); // between device pixels at 1.5
    else if (change == u"scale 2")
        view.scale(2, 2);
    else if (change == u"scale 1.5")
        view.scale(1.5, 1.5);
    else if (change == u"rotate")
        gauge->setRotation(10);
    else if (change == u"opacity")
        gauge->setOpacity(0.5);
    else if (change == u"hide")
        gauge->setVisible(false);
    else if (change == u"plain")
        gauge->dashboardWidget()->setKeepsDrawing(false);
    // Only the gauge gets the translucent palette, so the graph beside it still paints opaquely in
    // the same picture.
    if (change == u"translucent") {
        QPalette translucent = gauge->dashboardWidget()->palette();
        translucent.setColor(QPalette::Window, QColor(200, 40, 40, 120));
        gauge->dashboardWidget()->setPalette(translucent);
    }
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Drops the six characters of the word and its space, so the row for 1.5 yields 1.5. The other
    // rows render at ratio 1.
    const qreal ratio = change.startsWith(u"ratio") ? change.mid(6).toDouble() : 1.0;
    const auto rendered = [&](bool leaveOut) {
        scene.setLeavesOutCoveredBackground(leaveOut);
        // The image is sized in device pixels, while the painter works in logical ones once the
        // ratio is set. The target rectangle therefore uses the logical size, and the view is
        // drawn without extra scaling.
        QImage image(view.viewport()->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        view.render(&painter, QRectF(QPointF(0, 0), image.deviceIndependentSize()),
                    view.viewport()->rect());
        painter.end();
        return image;
    };
    // Drawn with the background filled everywhere, this image is the reference for the one that
    // leaves parts out.
    const QImage plain = rendered(false);
    const QImage leftOut = rendered(true);
    QCOMPARE(PixelProbe::count(leftOut, PixelProbe::isColour(Qt::magenta, 0)), 0);
    // The magenta count finds pixels nobody painted. This comparison also finds those where
    // magenta was blended in or a widget drew over the wrong ground.
    QCOMPARE(leftOut, plain);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestDashboardItem)
#include "tst_dashboarditem.moc"
