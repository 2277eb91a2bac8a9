/*
 * Checks the arithmetic that places a trend plot on screen: the plot rectangle inside the widget,
 * the value range, the mappings between time or value and pixels, and the grid divisions with
 * their labels. A range from valueRange() and a rectangle like those of plotRect() go into a
 * TrendScale, which repairs unusable bounds and windows before mapping. Much of the data sits at
 * the limits of int, qint64 and double, where plain arithmetic would overflow. The column-aligned
 * variant is compared with itself at later clocks to show that drawn samples do not jitter.
 */
#include "plots/trendscale.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using Range = std::pair<double, double>;
using Extent = std::optional<Range>;
// QTest data columns need a declared metatype. The aliases also keep the comma of the pair's
// template arguments out of the macro call.
Q_DECLARE_METATYPE(Extent)

class TestTrendScale : public QObject
{
    Q_OBJECT

private slots:
    void plotRect_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<int>("leftAxis");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("bottomPad");
        QTest::addColumn<QRect>("expected");
        constexpr int intMax = std::numeric_limits<int>::max();
        constexpr int intMin = std::numeric_limits<int>::min();
        constexpr int far = TrendScale::maxLayoutPixels;
        // Left is 40 + 6 and top is 6 + 24, the 24 being passed by the test itself. Width is 300 -
        // 40 - 2 * 6 = 248 and height is 200 - 24 - 20 - 2 * 6 = 144.
        QTest::newRow("defaults") << QSize(300, 200) << 40 << 6 << 20 << QRect(46, 30, 248, 144);
        // The paddings use up the widget exactly: 52 - 40 - 12 = 0 and 56 - 24 - 20 - 12 = 0.
        // Where they exceed it, as in the next rows, the size stops at 0 instead of going
        // negative.
        QTest::newRow("no room") << QSize(52, 56) << 40 << 6 << 20 << QRect(46, 30, 0, 0);
        // Layout integers at the ends of int are taken at the far bound.
        QTest::newRow("margin INT_MAX")
            << QSize(300, 200) << 40 << intMax << 20 << QRect(40 + far, far + 24, 0, 0);
        QTest::newRow("bottomPad INT_MAX")
            << QSize(300, 200) << 40 << 6 << intMax << QRect(46, 30, 248, 0);
        // The upper bound of leftAxis is twice that of margin, while its lower bound in the next
        // row is a single -far.
        QTest::newRow("leftAxis INT_MAX")
            << QSize(300, 200) << intMax << 6 << 20 << QRect(2 * far + 6, 30, 0, 144);
        QTest::newRow("leftAxis INT_MIN")
            << QSize(300, 200) << intMin << 6 << 20 << QRect(6 - far, 30, 300 + far - 12, 144);
        QTest::newRow("margin INT_MIN")
            << QSize(300, 200) << 40 << intMin << 20
            << QRect(40 - far, 24 - far, 260 + 2 * far, 200 - 44 + 2 * far);
        // 16777215 is Qt's maximum widget size, so this row combines the largest widget with the
        // most negative axis width and must still fit in int.
        QTest::newRow("largest widget, leftAxis INT_MIN")
            << QSize(16777215, 16777215) << intMin << 6 << 20
            << QRect(6 - far, 30, 16777215 + far - 12, 16777215 - 56);
    }
    void plotRect()
    {
        QFETCH(QSize, widget);
        QFETCH(int, leftAxis);
        QFETCH(int, margin);
        QFETCH(int, bottomPad);
        QFETCH(QRect, expected);
        QCOMPARE(TrendScale::plotRect(widget, leftAxis, margin, 24, bottomPad), expected);
    }

    void valueRange_data()
    {
        QTest::addColumn<bool>("autoscale");
        QTest::addColumn<Extent>("extent");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // A flat signal has no span to pad, so it gets one unit on each side.
        QTest::newRow("constant 5") << true << Extent(Range{5, 5}) << 4.0 << 6.0;
        // Padding is a tenth of the span on each side: 10 / 10 = 1.
        QTest::newRow("0 to 10 padded") << true << Extent(Range{0, 10}) << -1.0 << 11.0;
        QTest::newRow("no visible samples") << true << Extent() << -1.0 << 1.0;
        QTest::newRow("manual") << false << Extent(Range{0, 10}) << -3.0 << 7.0;
        // Padding that would overflow a double stops at the largest one.
        constexpr double largest = std::numeric_limits<double>::max();
        // The span of 2e308 is itself no finite double, yet a tenth of it, 2e307, has to be added
        // on each side.
        QTest::newRow("-1e308 to 1e308")
            << true << Extent(Range{-1e308, 1e308}) << -1.2e308 << 1.2e308;
        QTest::newRow("largest doubles")
            << true << Extent(Range{-largest, largest}) << -largest << largest;
        // Adding 1 to the largest double changes nothing, so the bounds stay equal here.
        // Separating them is left to the TrendScale constructor, tested further down.
        QTest::newRow("constant largest double")
            << true << Extent(Range{largest, largest}) << largest << largest;
    }
    void valueRange()
    {
        QFETCH(bool, autoscale);
        QFETCH(Extent, extent);
        QFETCH(double, lo);
        QFETCH(double, hi);
        // The manual bounds -3 and 7 are the same in every row. With autoscale on and no samples
        // the result is -1 to 1, so these bounds are no fallback.
        const Range range = TrendScale::valueRange(autoscale, -3, 7, extent);
        QCOMPARE(range.first, lo);
        QCOMPARE(range.second, hi);
    }

    void equalManualBoundsWidenByOne()
    {
        const auto [lo, hi] = TrendScale::valueRange(false, 3, 3, std::nullopt);
        const TrendScale scale(QRect(0, 0, 100, 100), 0, 1000, lo, hi);
        // Only the upper bound moves, unlike autoscaling, which centres a constant value.
        QCOMPARE(scale.lo(), 3.0);
        QCOMPARE(scale.hi(), 4.0);
    }

    // A range wider than a double holds maps and divides like any other.
    void rangeWiderThanADouble_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        constexpr double largest = std::numeric_limits<double>::max();
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("-1.2e308 to 1.2e308") << -1.2e308 << 1.2e308;
        QTest::newRow("largest doubles") << -largest << largest;
        QTest::newRow("infinite bounds") << -inf << inf;
    }
    void rangeWiderThanADouble()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        const TrendScale scale(QRect(10, 20, 101, 101), 20000, 10000, lo, hi);
        // Infinite bounds must be replaced by finite ones on construction, or the divisions below
        // would give NaN.
        QVERIFY(std::isfinite(scale.lo()) && std::isfinite(scale.hi()));
        QCOMPARE(scale.yOfValue(0), 120 - 50);
        QCOMPARE(scale.yOfValue(scale.hi()), 120 - 101);
        QCOMPARE(scale.yOfValue(scale.lo()), 120);
        // Heights are cut to whole pixels: three quarters of 101 is 75.75, giving 75, just as half
        // of it gives 50 above.
        QCOMPARE(scale.yOfValue(scale.hi() / 2), 120 - 75);
        // The fraction runs from the top of the plot downwards, so 0 is the upper bound and 1 the
        // lower.
        QCOMPARE(scale.valueAt(0.0), scale.hi());
        QCOMPARE(scale.valueAt(0.5), 0.0);
        QCOMPARE(scale.valueAt(1.0), scale.lo());
    }

    void equalBoundsAtTheLargestDouble()
    {
        constexpr double largest = std::numeric_limits<double>::max();
        // At this magnitude adding 1 is lost to rounding, so the bounds need a larger step apart.
        // For the largest double only the lower bound has room to move.
        for (const double bound : {1e308, largest, -largest}) {
            const TrendScale scale(QRect(0, 0, 100, 100), 0, 1000, bound, bound);
            QVERIFY2(scale.hi() > scale.lo(), qPrintable(QString::number(bound)));
            QVERIFY(std::isfinite(scale.lo()) && std::isfinite(scale.hi()));
        }
    }

    // Clocks at the ends of qint64: the window start saturates and the
    // mappings stay inside the plot.
    void clockAtTheEndsOfQint64()
    {
        constexpr qint64 earliest = std::numeric_limits<qint64>::min();
        constexpr qint64 latest = std::numeric_limits<qint64>::max();
        const TrendScale early(QRect(10, 20, 101, 101), earliest + 5, 10000, 0, 1);
        // Now minus 10000 would fall below the smallest qint64, so the start stops there and the
        // window is only 5 ms long.
        QCOMPARE(early.windowStartMs(), earliest);
        QCOMPARE(early.xOfTime(earliest), 10);
        QCOMPARE(early.xOfTime(latest), 110);
        QCOMPARE(early.timeAtX(110), earliest + 5);
        const TrendScale late(QRect(10, 20, 101, 101), latest, 10000, 0, 1);
        QCOMPARE(late.windowStartMs(), latest - 10000);
        // The distance from earliest to latest does not fit in a qint64, so a plain subtraction
        // would wrap before any clamping could help.
        QCOMPARE(late.xOfTime(earliest), 10);
        QCOMPARE(late.xOfTime(latest), 110);
        QCOMPARE(late.timeAtX(110), latest);
    }

    void mappings()
    {
        // Plot 101 x 101 at (10, 20): right 110, bottom 120.
        const TrendScale scale(QRect(10, 20, 101, 101), 20000, 10000, 0, 10);
        QCOMPARE(scale.xOfTime(10000), 10);
        // Time spans width - 1 = 100 steps from the left to the right edge, so halfway is 10 + 50.
        // Values use the full height of 101 instead, see yOfValue below.
        QCOMPARE(scale.xOfTime(15000), 60);
        QCOMPARE(scale.xOfTime(20000), 110);
        QCOMPARE(scale.xOfTime(0), 10); // clamped
        QCOMPARE(scale.xOfTime(30000), 110);
        QCOMPARE(scale.xForFraction(0.005), 11); // 0.5 rounds away from zero
        QCOMPARE(scale.yOfValue(0), 120);
        QCOMPARE(scale.yOfValue(5), 120 - 50);
        QCOMPARE(scale.yOfValue(-5), 120);
        // NaN fails every comparison and so can slip through a clamp. It is drawn at the bottom
        // like a value below the range.
        QCOMPARE(scale.yOfValue(std::numeric_limits<double>::quiet_NaN()), 120);
        QCOMPARE(scale.timeAtX(10), qint64(10000));
        QCOMPARE(scale.timeAtX(110), qint64(20000));
        QCOMPARE(scale.timeAtX(60), qint64(15000));
        QCOMPARE(scale.timeAtX(500), qint64(20000));
    }

    void windowBelowOneMillisecond()
    {
        // A window of 0 ms is raised to 1, which keeps the mappings from dividing by zero.
        const TrendScale scale(QRect(0, 0, 100, 100), 5000, 0, 0, 1);
        QCOMPARE(scale.windowMs(), qint64(1));
        QCOMPARE(scale.xOfTime(5000), 99);
        // The window runs from 4999 to 5000 and x 50 lies 50/99 of the way, just past the middle,
        // so the nearer millisecond is 5000.
        QCOMPARE(scale.timeAtX(50), qint64(5000));
        QCOMPARE(TrendScale::divisions(0), 1);
        QCOMPARE(TrendScale::divisions(-4), 1);
        QCOMPARE(TrendScale::divisions(7), 7);
    }

    // On the column grid a time keeps its column, counted from the right
    // edge in whole columns, however far the window moves; the window still
    // holds exactly the times up to now, and the time under a column maps
    // back to it.
    void columnAligned_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("windowMs");
        QTest::addColumn<qint64>("now");
        // The rows cover about two columns per millisecond, about 26 ms per column, and a single
        // column spanning the whole window at a negative clock.
        QTest::newRow("wider than the window's ms") << 2000 << 1000 << qint64(5000);
        QTest::newRow("many ms per column") << 388 << 10000 << qint64(1766000000000);
        QTest::newRow("one column") << 2 << 10000 << qint64(-7777);
    }
    void columnAligned()
    {
        QFETCH(int, width);
        QFETCH(int, windowMs);
        QFETCH(qint64, now);
        const QRect plot(40, 10, width, 100);
        const TrendScale first = TrendScale::columnAligned(plot, now, windowMs, 0, 1);
        QVERIFY(first.aligned());
        QCOMPARE(first.windowEndMs(), now);
        QCOMPARE(first.windowStartMs(), now - windowMs);
        // The steps range from less than one column to a third of the window, so the grid may stay
        // put or move by many columns.
        for (const qint64 step : {qint64(1), qint64(7), qint64(333), qint64(windowMs / 3)}) {
            const TrendScale later = TrendScale::columnAligned(plot, now + step, windowMs, 0, 1);
            const double moved = later.endColumn() - first.endColumn();
            // A fractional shift would round differently for different samples, making them jump
            // against each other while scrolling.
            QVERIFY(moved >= 0 && moved == std::floor(moved));
            for (qint64 t = now - windowMs / 2; t <= now; t += 1 + windowMs / 97) {
                // Times at or beyond the left edge are clamped onto it and no longer move with the
                // rest, so they are left out.
                if (first.xOfTime(t) > plot.left() && later.xOfTime(t) > plot.left())
                    QCOMPARE(first.xOfTime(t) - later.xOfTime(t), int(moved));
            }
        }
        QCOMPARE(first.xOfTime(now - windowMs - 1), plot.left());
        // The end of the window may fall inside a column, so now can land one pixel short of the
        // right edge.
        QVERIFY(first.xOfTime(now) >= plot.right() - 1);
        // With less than two milliseconds per column, neighbouring columns can share a time and
        // the way back is ambiguous. Of the rows here only the 388 pixel one enters the loop: the
        // first fails the condition and the one-column plot has no inner x.
        for (int x = plot.left() + 1; x < plot.right() && windowMs / width > 1; x += 13)
            QCOMPARE(first.xOfTime(first.timeAtX(x)), x);
        // Beyond what columns count exactly: the plain scale.
        QVERIFY(!TrendScale::columnAligned(plot, std::numeric_limits<qint64>::max(), 1, 0, 1)
                     .aligned());
    }

    void drawnDivisions_data()
    {
        QTest::addColumn<int>("gridLines");
        QTest::addColumn<int>("extent");
        QTest::addColumn<QList<int>>("expected"); // empty: checked by spacing only
        QTest::newRow("dialog's largest on a plot")
            << 12 << 748 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Twelve divisions would lie 20 / 12 = 1.67 pixels apart, which is too close. Taking every
        // second one gives 3.33.
        QTest::newRow("twelve on 20 pixels") << 12 << 20 << QList<int>{0, 2, 4, 6, 8, 10, 12};
        QTest::newRow("below one") << 0 << 100 << QList<int>{0, 1};
        // Without any pixels the two end divisions still remain.
        QTest::newRow("no extent") << 7 << 0 << QList<int>{0, 7};
        QTest::newRow("100,000 on 748 pixels") << 100000 << 748 << QList<int>{};
        QTest::newRow("INT_MAX on 748 pixels")
            << std::numeric_limits<int>::max() << 748 << QList<int>{};
    }
    void drawnDivisions()
    {
        QFETCH(int, gridLines);
        QFETCH(int, extent);
        QFETCH(QList<int>, expected);
        const QList<int> drawn = TrendScale::drawnDivisions(gridLines, extent);
        if (!expected.isEmpty())
            QCOMPARE(drawn, expected);
        QCOMPARE(drawn.first(), 0);
        QCOMPARE(drawn.last(), TrendScale::divisions(gridLines));
        // The list is bounded by the pixels available and not by gridLines, so a huge number from
        // a file cannot produce a huge list.
        QVERIFY(drawn.size() <= extent / TrendScale::minDivisionPixels + 2);
        // Every division but the last lies a whole stride from the one before.
        const double pixelsPerDivision = double(extent) / TrendScale::divisions(gridLines);
        // The gap before the last division is not checked, because that division is kept even when
        // the stride does not land on it.
        for (qsizetype k = 1; k + 1 < drawn.size(); ++k) {
            QCOMPARE(drawn[k] - drawn[k - 1], drawn[1] - drawn[0]);
            QVERIFY((drawn[k] - drawn[k - 1]) * pixelsPerDivision >= TrendScale::minDivisionPixels);
        }
    }

    void timeTickLabels()
    {
        QStringList labels;
        for (int i = 0; i <= 5; ++i)
            labels.append(TrendScale::timeTickLabel(10000, i, 5));
        // The labels count back from now at the right edge. The last one is exactly zero and
        // carries no minus sign.
        QCOMPARE(labels, (QStringList{u"-10.000s"_s, u"-8.000s"_s, u"-6.000s"_s, u"-4.000s"_s,
                                      u"-2.000s"_s, u"0.000s"_s}));
        // One of three steps leaves two thirds of 1000 ms, and 666.67 ms rounds to three decimals.
        QCOMPARE(TrendScale::timeTickLabel(1000, 1, 3), u"-0.667s"_s);
    }

    void valueLabels()
    {
        // -1 to 1 with five divisions: ends carry the range labels.
        QStringList shown;
        for (int i = 0; i <= 5; ++i) {
            // Divisions run from the top down: 1, 0.6, 0.2, -0.2, -0.6, -1. The first and last
            // equal the bounds and are skipped.
            const double v = 1.0 - (double(i) / 5) * 2.0;
            if (TrendScale::showsValueLabel(v, -1, 1))
                shown.append(TrendScale::valueText(v));
        }
        QCOMPARE(shown, (QStringList{u"0.6"_s, u"0.2"_s, u"-0.2"_s, u"-0.6"_s}));
        // Zero gets no label from this rule either, although it lies well inside the range.
        QVERIFY(!TrendScale::showsValueLabel(0.0, -1, 1));
        // Text keeps six significant digits and switches to an exponent for large values.
        QCOMPARE(TrendScale::valueText(1234567.0), u"1.23457e+06"_s);
        QCOMPARE(TrendScale::valueText(0.5), u"0.5"_s);
    }
};

QTEST_MAIN(TestTrendScale)
#include "tst_trendscale.moc"
