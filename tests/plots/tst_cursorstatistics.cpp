#include "plots/cursorstatistics.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Style = CursorStatistics::Style;
Q_DECLARE_METATYPE(Style)

namespace {
// v = t / 1000 sampled every 100 ms from 0 to 10 s: a ramp whose every
// statistic is known in closed form.
TrendHistory ramp(bool step)
{
    TrendHistory history;
    for (qint64 t = 0; t <= 10000; t += 100)
        history.store(u"r"_s, t, double(t) / 1000.0, step);
    return history;
}
} // namespace

class TestCursorStatistics : public QObject
{
    Q_OBJECT

private slots:
    void rampReadsExactly_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<double>("atA");
        QTest::addColumn<double>("atB");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("mean");
        // Linear: the mean of a straight line is its middle value.
        QTest::newRow("linear on samples")
            << Style::Linear << qint64(2000) << qint64(5000) << 2.0 << 5.0 << 2.0 << 5.0 << 3.5;
        QTest::newRow("linear between samples")
            << Style::Linear << qint64(2050) << qint64(4950) << 2.05 << 4.95 << 2.05 << 4.95 << 3.5;
        QTest::newRow("linear, B before A")
            << Style::Linear << qint64(5000) << qint64(2000) << 5.0 << 2.0 << 2.0 << 5.0 << 3.5;
        QTest::newRow("linear, one moment")
            << Style::Linear << qint64(3000) << qint64(3000) << 3.0 << 3.0 << 3.0 << 3.0 << 3.0;
        // Step: 2.0 held for 100 ms, 2.1 for 100 ms ... 4.9 for 100 ms: the
        // mean of 2.0 .. 4.9 in tenths.
        QTest::newRow("step on samples")
            << Style::Step << qint64(2000) << qint64(5000) << 2.0 << 5.0 << 2.0 << 5.0 << 3.45;
        // 2.0 held 50 ms, 2.1 .. 4.8 for 100 ms each, 4.9 for 50 ms.
        QTest::newRow("step between samples")
            << Style::Step << qint64(2050) << qint64(4950) << 2.0 << 4.9 << 2.0 << 4.9
            << (2.0 * 50 + (2.1 + 4.8) / 2 * 28 * 100 + 4.9 * 50) / 2900;
        QTest::newRow("after the last sample, held")
            << Style::Linear << qint64(9000) << qint64(12000) << 9.0 << 10.0 << 9.0 << 10.0
            << (9.5 * 1000 + 10.0 * 2000) / 3000;
    }
    void rampReadsExactly()
    {
        QFETCH(Style, style);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        const TrendHistory history = ramp(style == Style::Step);
        const auto stats = CursorStatistics::of(*history.buffer(u"r"_s), a, b, style);
        QVERIFY(stats);
        QTEST(stats->atA, "atA");
        QTEST(stats->atB, "atB");
        QCOMPARE(stats->difference(), stats->atB - stats->atA);
        QTEST(stats->min, "min");
        QTEST(stats->max, "max");
        QFETCH(double, mean);
        QVERIFY2(std::abs(stats->mean - mean) < 1e-12,
                 qPrintable(u"%1 != %2"_s.arg(stats->mean, 0, 'g', 17).arg(mean, 0, 'g', 17)));
    }

    // A spike between two samples counts in min and max, and a stretch of
    // NaN is left out of the mean instead of poisoning it.
    void spikesAndGaps()
    {
        TrendHistory history;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        history.store(u"s"_s, 0, 1.0, true);
        history.store(u"s"_s, 1000, 9.0, true);
        history.store(u"s"_s, 1010, nan, true);
        history.store(u"s"_s, 2000, 1.0, true);
        const auto stats = CursorStatistics::of(*history.buffer(u"s"_s), 0, 3000, Style::Step);
        QVERIFY(stats);
        QCOMPARE(stats->min, 1.0);
        QCOMPARE(stats->max, 9.0);
        // 1 for 1000 ms, 9 for 10 ms, the NaN's 990 ms left out, 1 for 1000 ms.
        QCOMPARE(stats->mean, (1000.0 + 90.0 + 1000.0) / 2010.0);
    }

    void noValueBeforeTheFirstSample()
    {
        TrendHistory history;
        history.store(u"s"_s, 1000, 1.0, true);
        QVERIFY(!CursorStatistics::of(*history.buffer(u"s"_s), 0, 2000, Style::Linear));
        QVERIFY(CursorStatistics::of(*history.buffer(u"s"_s), 1000, 2000, Style::Linear));
    }
};

QTEST_GUILESS_MAIN(TestCursorStatistics)
#include "tst_cursorstatistics.moc"
