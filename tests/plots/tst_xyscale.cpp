/*
 * Checks how XYScale picks axis ranges and turns values into pixels. The static functions
 * axisRange and along are compared on plain numbers, while an XYScale built from a QRect and two
 * ranges is asked for columns and rows. In the table tests Qt Test first runs the function ending
 * in _data, then calls the test of the same name once for each row, and QFETCH reads the columns
 * by name and type. Many rows use numbers near the limits of a double, where a difference
 * overflows or adding 1 changes nothing.
 */
#include "plots/xyscale.h"

#include <QTest>

#include <cmath>
#include <limits>

using Range = XYScale::Range;
using Extent = std::optional<std::pair<double, double>>;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// The largest finite double. No finite number lies above it to widen a range to, and huge - -huge
// overflows to infinity.
constexpr double huge = std::numeric_limits<double>::max();
} // namespace

class TestXYScale : public QObject
{
    Q_OBJECT

private slots:
    void axisRange_data()
    {
        QTest::addColumn<bool>("autoscale");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<Extent>("extent");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // No padding: the extent itself, widened by 1 when it is one value.
        QTest::newRow("extent") << true << -1.0 << 1.0 << Extent({0, 10}) << 0.0 << 10.0;
        QTest::newRow("one value") << true << -1.0 << 1.0 << Extent({4, 4}) << 4.0 << 5.0;
        // Without an extent, autoscale falls back on min and max.
        QTest::newRow("no points") << true << -3.0 << 7.0 << Extent() << -3.0 << 7.0;
        QTest::newRow("manual") << false << 2.0 << 9.0 << Extent({0, 10}) << 2.0 << 9.0;
        QTest::newRow("manual equal") << false << 2.0 << 2.0 << Extent() << 2.0 << 3.0;
        // A manual range whose end is not above its start keeps lo and becomes one unit wide, so 5
        // .. -5 turns into 5 .. 6.
        QTest::newRow("manual reversed") << false << 5.0 << -5.0 << Extent() << 5.0 << 6.0;
        // Where lo + 1 is lo, the next double up.
        QTest::newRow("beyond 2^53")
            << true << 0.0 << 0.0 << Extent({1e300, 1e300}) << 1e300 << std::nextafter(1e300, inf);
        // This range can only be widened downwards: hi stays huge and lo takes the next double
        // below it.
        QTest::newRow("largest double")
            << false << huge << huge << Extent() << std::nextafter(huge, 0.0) << huge;
    }
    void axisRange()
    {
        QFETCH(bool, autoscale);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(Extent, extent);
        QFETCH(double, lo);
        QFETCH(double, hi);
        const Range range = XYScale::axisRange(autoscale, min, max, extent);
        QCOMPARE(range.lo, lo);
        QCOMPARE(range.hi, hi);
        // QCOMPARE on doubles is approximate and would accept 1e300 in place of its upper
        // neighbour, so this strict comparison is what shows that the range is not empty.
        QVERIFY(range.hi > range.lo);
    }

    // The range's ends land on the plot area's edges, values outside it and
    // infinities are pinned there, whatever the size of the numbers.
    void mapsOntoThePlotArea_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        const QRect plot(48, 20, 101, 51); // columns 48 .. 148, rows 20 .. 70
        // Rows count downwards on the screen, so the low end of the range takes the bottom row,
        // 70.
        QTest::newRow("low end") << 0.0 << 10.0 << 0.0 << 48 << 70;
        QTest::newRow("high end") << 0.0 << 10.0 << 10.0 << 148 << 20;
        // Half of the 100 column steps and half of the 50 row steps: 48 + 50 = 98 and 70 - 25 =
        // 45.
        QTest::newRow("middle") << 0.0 << 10.0 << 5.0 << 98 << 45;
        QTest::newRow("below") << 0.0 << 10.0 << -50.0 << 48 << 70;
        QTest::newRow("above") << 0.0 << 10.0 << 1e308 << 148 << 20;
        QTest::newRow("+inf") << 0.0 << 10.0 << inf << 148 << 20;
        QTest::newRow("-inf") << 0.0 << 10.0 << -inf << 48 << 70;
        // NaN lies neither above nor below the range; it is drawn at the low end.
        QTest::newRow("notANumber") << 0.0 << 10.0 << notANumber << 48 << 70;
        // hi - lo overflows a double here.
        QTest::newRow("widest middle") << -huge << huge << 0.0 << 98 << 45;
        QTest::newRow("widest top") << -huge << huge << huge << 148 << 20;
        QTest::newRow("widest +inf") << -huge << huge << inf << 148 << 20;
        QTest::newRow("widest -inf") << -huge << huge << -inf << 48 << 70;
        // The two ends are neighbouring doubles, and the upper one must still reach the far edges.
        QTest::newRow("narrowest")
            << 1e300 << std::nextafter(1e300, inf) << std::nextafter(1e300, inf) << 148 << 20;
    }
    void mapsOntoThePlotArea()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, value);
        QFETCH(int, x);
        QFETCH(int, y);
        const XYScale scale(QRect(48, 20, 101, 51), Range{lo, hi}, Range{lo, hi});
        QCOMPARE(scale.xOf(value), x);
        QCOMPARE(scale.yOf(value), y);
    }

    // A range that is not one from a file still gives pixels on the plot.
    void brokenRangesStayOnThePlot()
    {
        const QRect plot(10, 10, 50, 40);
        // Dividing by hi - lo gives no usable position for these: the width is NaN, infinite or
        // zero.
        for (const Range &range :
             {Range{notANumber, notANumber}, Range{-inf, 1}, Range{0, inf}, Range{3, 3}}) {
            const XYScale scale(plot, range, range);
            for (double value : {0.0, 2.0, inf, -inf, notANumber}) {
                QVERIFY(plot.contains(scale.xOf(value), scale.yOf(value)));
            }
        }
    }

    void gridLines()
    {
        const XYScale scale(QRect(48, 20, 101, 51), Range{0, 1}, Range{0, 1});
        QCOMPARE(scale.gridX(0, 5), 48);
        QCOMPARE(scale.gridX(1, 5), 68);
        QCOMPARE(scale.gridX(5, 5), 148);
        QCOMPARE(scale.gridY(0, 5), 20);
        QCOMPARE(scale.gridY(5, 5), 70);
    }

    // The point at the fraction t of the way: 2 + 0.2 * 10 = 4, and 10 - 0.4 * 10 = 6 when the end
    // is the smaller number.
    void along_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("value");
        QTest::newRow("start") << 2.0 << 12.0 << 0.0 << 2.0;
        QTest::newRow("fifth") << 2.0 << 12.0 << 0.2 << 4.0;
        QTest::newRow("end") << 2.0 << 12.0 << 1.0 << 12.0;
        QTest::newRow("downwards") << 10.0 << 0.0 << 0.4 << 6.0;
        // The difference of the ends overflows here, so the result has to be formed without it.
        QTest::newRow("widest middle") << -huge << huge << 0.5 << 0.0;
        QTest::newRow("widest end") << -huge << huge << 1.0 << huge;
    }
    void along()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, t);
        QFETCH(double, value);
        QCOMPARE(XYScale::along(from, to, t), value);
    }
};

// The test class is declared in a .cpp file, so the moc output is included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestXYScale)
#include "tst_xyscale.moc"
