/*
 * Routes values by signal name through a small canvas and checks which widgets get them and in
 * what order. Canvas bundles a scene, a router on it and a shared log, to which each widget
 * appends its object name on delivery. The data-driven test routes once so that a table exists,
 * applies one row's change, then routes again and compares the log with the expected names and
 * with a fresh scan of the canvas. The last test looks at the time stamps instead.
 */
#include "app/dashboardrouter.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"

#include "capturingwidget.h"

#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Notes the order in which the widgets of one canvas receive values.
class OrderedWidget : public CapturingWidget
{
public:
    OrderedWidget(const QString &name, const QStringList &entries, QStringList &log)
        : CapturingWidget(entries)
        , m_log(log)
    {
        setObjectName(name);
    }
    void setValueForSignalAt(const QString &name, double value, double tSec) override
    {
        CapturingWidget::setValueForSignalAt(name, value, tSec);
        m_log.append(objectName());
    }

private:
    QStringList &m_log;
};

// Three top-level items: c on top, then b, then a; all show rpm, b lists it
// twice.
struct Canvas
{
    // Declared first so that it is destroyed last: the widgets in the scene and in removed hold
    // references to it.
    QStringList log;
    DesignScene scene;
    DashboardRouter router{&scene};
    // In order of creation, not of stacking, and not owning: an item taken off the canvas may
    // leave a stale pointer here.
    QList<DashboardItem *> items;
    // QGraphicsScene::removeItem hands the item over to the caller, so items taken out that way
    // are deleted from here.
    std::vector<std::unique_ptr<DashboardItem>> removed;

    Canvas()
    {
        add(u"a"_s, {u"rpm"_s, u"speed"_s}, 1);
        // Both entries stand for rpm, yet the expected lists name b once: a widget gets one
        // delivery per value.
        add(u"b"_s, {u"rpm : Engine speed"_s, u"rpm"_s}, 2);
        add(u"c"_s, {u"rpm"_s}, 3);
    }
    DashboardItem *add(const QString &name, const QStringList &entries, qreal z)
    {
        auto *item = new DashboardItem(new OrderedWidget(name, entries, log));
        item->setZValue(z);
        scene.addItem(item);
        items.append(item);
        return item;
    }
    DashboardWidget *widget(int i) const { return items[i]->dashboardWidget(); }
    // The widgets a value of name reached, in delivery order.
    QStringList route(const QString &name)
    {
        // Drops names left from earlier calls, so that the result covers this value alone.
        log.clear();
        router.routeValue(name, 1.0, 2.0);
        return log;
    }
};

using Change = std::function<void(Canvas &)>;
} // namespace

// Lets a test data column carry a Change; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Change)

class TestDashboardRouter : public QObject
{
    Q_OBJECT

private slots:
    // A change made after the table was built reaches the next value: the
    // same widgets, in the same order, as walking the canvas gives.
    void tableFollowsChanges_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing") << Change([](Canvas &) {}) << u"rpm"_s
                                 << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("widget added on top")
            << Change([](Canvas &c) { c.add(u"d"_s, {u"rpm"_s}, 10); }) << u"rpm"_s
            << QStringList{u"d"_s, u"c"_s, u"b"_s, u"a"_s};
        // The signal differs from the one routed first, and -1 puts d below a at 1.
        QTest::newRow("widget added at the bottom, other signal")
            << Change([](Canvas &c) { c.add(u"d"_s, {u"speed : km/h"_s}, -1); }) << u"speed"_s
            << QStringList{u"a"_s, u"d"_s};
        QTest::newRow("item removed")
            << Change([](Canvas &c) {
                   c.scene.removeItem(c.items[1]);
                   c.removed.emplace_back(c.items[1]);
               })
            << u"rpm"_s
            << QStringList{u"c"_s, u"a"_s};
        // Index 2 is c. takeAt drops the pointer from the list, and the item's destructor takes it
        // out of the scene.
        QTest::newRow("item deleted")
            << Change([](Canvas &c) { delete c.items.takeAt(2); }) << u"rpm"_s
            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("item removed from the canvas by the user")
            << Change([](Canvas &c) {
                   // Gone from the canvas at once, destroyed on the next turn of
                   // the event loop.
                   QPointer<DashboardWidget> widget = c.widget(0);
                   c.items[0]->removeFromCanvas();
                   // Runs the event loop until the widget is gone. A timeout returns from this
                   // lambda alone, so the test body still goes on to its comparisons.
                   QTRY_VERIFY(!widget);
               })
            << u"rpm"_s
            << QStringList{u"c"_s, u"b"_s};
        QTest::newRow("signal list loses the signal")
            << Change([](Canvas &c) { c.widget(2)->setSignalNames({u"speed"_s}); }) << u"rpm"_s
            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("signal list gains the signal")
            << Change([](Canvas &c) { c.widget(2)->setSignalNames({u"rpm"_s, u"speed"_s}); })
            << u"speed"_s << QStringList{u"c"_s, u"a"_s};
        QTest::newRow("signal list emptied")
            << Change([](Canvas &c) { c.widget(0)->setSignalNames({}); }) << u"speed"_s
            << QStringList{};
        QTest::newRow("restacked")
            << Change([](Canvas &c) { c.items[0]->setZValue(5); }) << u"rpm"_s
            << QStringList{u"a"_s, u"c"_s, u"b"_s};
        // c stays in the scene but is no longer a top-level item, and so gets no values.
        QTest::newRow("moved into another item")
            << Change([](Canvas &c) { c.items[2]->setParentItem(c.items[0]); }) << u"rpm"_s
            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("moved out of another item")
            << Change([](Canvas &c) {
                   auto *nested = new DashboardItem(new OrderedWidget(u"n"_s, {u"rpm"_s}, c.log),
                                                    c.items[0]);
                   nested->setZValue(1);
                   c.route(u"rpm"_s); // the table without it
                   // Without a parent the item stays in the scene as a top-level one; at 4 it lies
                   // above c at 3.
                   nested->setParentItem(nullptr);
                   nested->setZValue(4);
               })
            << u"rpm"_s << QStringList{u"n"_s, u"c"_s, u"b"_s, u"a"_s};
    }

    void tableFollowsChanges()
    {
        QFETCH(Change, change);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        Canvas canvas;
        // The table is built for the first value.
        QCOMPARE(canvas.route(u"rpm"_s), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
        change(canvas);
        QCOMPARE(canvas.route(name), expected);
        // Holds the scan to the same list, so the routed order and a walk of the canvas have to
        // agree.
        QStringList scanned;
        for (DashboardWidget *widget : canvas.router.valueTargetsByScan(name))
            scanned.append(widget->objectName());
        QCOMPARE(scanned, expected);
        // Nothing unknown is delivered to anyone.
        QVERIFY(canvas.route(u"unknown"_s).isEmpty());
    }

    // All values of one line carry one reading of the wall clock.
    void oneClockReadingPerLine()
    {
        Canvas canvas;
        canvas.widget(0)->setSignalNames({u"a"_s, u"b"_s, u"c"_s});
        // The two readings around the call bracket the one that the values must carry.
        const double before = DashboardRouter::wallClockSeconds();
        canvas.router.routeValues({{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}});
        const double after = DashboardRouter::wallClockSeconds();
        const auto &calls = static_cast<CapturingWidget *>(canvas.widget(0))->calls;
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls[0].tSec >= before && calls[0].tSec <= after);
        QCOMPARE(calls[1].tSec, calls[0].tSec);
        QCOMPARE(calls[2].tSec, calls[0].tSec);
    }
};

QTEST_MAIN(TestDashboardRouter)
#include "tst_dashboardrouter.moc"
