/*
 * Checks zooming, panning and wheel scaling of a plot's visible range against expected results.
 * The zoom and pan tests are table-driven: Qt Test runs each data slot first, then the slot of the
 * same name once per row. Both confine the range to 0 .. 100, so the rows cover free movement, the
 * limits and unusable numbers.
 */
#include "plots/viewrange.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(ViewRange)

class TestViewRange : public QObject
{
    Q_OBJECT

private slots:
    void zoom_data()
    {
        QTest::addColumn<ViewRange>("range");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("factor");
        QTest::addColumn<ViewRange>("expected");
        const ViewRange whole{0, 100};
        // The anchor keeps its place: 25 at a quarter of the width.
        QTest::newRow("in about a quarter") << whole << 25.0 << 0.5 << ViewRange{12.5, 62.5};
        QTest::newRow("in about the middle") << whole << 50.0 << 0.5 << ViewRange{25, 75};
        QTest::newRow("out to the bounds") << ViewRange{40, 60} << 50.0 << 10.0 << whole;
        // Doubling the width about 10 would give -10 .. 30; the range is shifted up to 0 .. 40 and
        // keeps its new width.
        QTest::newRow("out against one bound")
            << ViewRange{0, 20} << 10.0 << 2.0 << ViewRange{0, 40};
        // A width of 20 * 0.001 = 0.02 is raised to the least span of 1, centred on the anchor.
        QTest::newRow("not below the least span")
            << ViewRange{40, 60} << 50.0 << 0.001 << ViewRange{49.5, 50.5};
        // The anchor becomes 60, the nearer end, which stays put while the width halves to 10.
        QTest::newRow("anchor outside is clamped")
            << ViewRange{40, 60} << 1000.0 << 0.5 << ViewRange{50, 60};
        QTest::newRow("NaN factor changes nothing")
            << ViewRange{40, 60} << 50.0 << std::numeric_limits<double>::quiet_NaN()
            << ViewRange{40, 60};
        QTest::newRow("negative factor changes nothing")
            << ViewRange{40, 60} << 50.0 << -2.0 << ViewRange{40, 60};
    }
    void zoom()
    {
        QFETCH(ViewRange, range);
        QFETCH(double, anchor);
        QFETCH(double, factor);
        QFETCH(ViewRange, expected);
        const ViewRange zoomed = range.zoomedAbout(anchor, factor, ViewRange{0, 100}, 1.0);
        QCOMPARE(zoomed.lo, expected.lo);
        QCOMPARE(zoomed.hi, expected.hi);
    }

    void pan_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<ViewRange>("expected");
        QTest::newRow("back") << -10.0 << ViewRange{30, 50};
        // A stopped pan keeps its width of 20; it does not squeeze the range against the bound.
        QTest::newRow("stops at the lower bound") << -100.0 << ViewRange{0, 20};
        QTest::newRow("stops at the upper bound") << 100.0 << ViewRange{80, 100};
        QTest::newRow("infinite changes nothing")
            << std::numeric_limits<double>::infinity() << ViewRange{40, 60};
    }
    void pan()
    {
        QFETCH(double, delta);
        QFETCH(ViewRange, expected);
        QCOMPARE(ViewRange({40, 60}).pannedBy(delta, ViewRange{0, 100}), expected);
    }

    void wheel()
    {
        QCOMPARE(ViewRange::wheelZoomFactor(120), 0.8);
        QCOMPARE(ViewRange::wheelZoomFactor(0), 1.0);
        // One step back undoes one step forward: 1.25 * 0.8 = 1.
        QVERIFY(qFuzzyCompare(ViewRange::wheelZoomFactor(-120) * 0.8, 1.0));
        QCOMPARE(ViewRange::wheelPanFraction(-240), -0.2);
    }
};

QTEST_GUILESS_MAIN(TestViewRange)
#include "tst_viewrange.moc"
