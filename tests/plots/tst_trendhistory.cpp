#include "plots/trendhistory.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<qint64>)

namespace {
struct Delivery
{
    qint64 tMs;
    double value;
};

QList<qint64> times(const TrendHistory::Buffer *buffer)
{
    QList<qint64> result;
    if (buffer)
        for (const TrendHistory::Sample &s : *buffer)
            result.append(s.tMs);
    return result;
}

TrendHistory historyAt(const QList<qint64> &stamps)
{
    TrendHistory history;
    for (qint64 t : stamps)
        history.store(u"a"_s, t, double(t), true);
    return history;
}
} // namespace

Q_DECLARE_METATYPE(QList<Delivery>)

class TestTrendHistory : public QObject
{
    Q_OBJECT

private slots:
    void storageRules_data()
    {
        QTest::addColumn<bool>("sampleAndHold");
        QTest::addColumn<QList<Delivery>>("deliveries");
        QTest::addColumn<QList<qint64>>("stored");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QList<Delivery> repeat100{{0, 1}, {100, 1}, {200, 1}};
        const QList<Delivery> repeat30{{0, 1}, {30, 1}};
        QTest::newRow("step: unchanged 100 ms apart kept once")
            << true << repeat100 << QList<qint64>{0};
        QTest::newRow("linear: unchanged 100 ms apart kept each")
            << false << repeat100 << QList<qint64>{0, 100, 200};
        QTest::newRow("step: unchanged 30 ms apart") << true << repeat30 << QList<qint64>{0};
        QTest::newRow("linear: unchanged 30 ms apart") << false << repeat30 << QList<qint64>{0};
        QTest::newRow("linear: repeat at exactly 50 ms")
            << false << QList<Delivery>{{0, 1}, {49, 1}, {50, 1}} << QList<qint64>{0, 50};
        QTest::newRow("linear: repeat measured from last stored")
            << false << QList<Delivery>{{0, 1}, {40, 1}, {80, 1}, {100, 1}} << QList<qint64>{0, 80};
        QTest::newRow("within tolerance is unchanged")
            << true << QList<Delivery>{{0, 5.0000000005}, {10, 5.0}} << QList<qint64>{0};
        QTest::newRow("1e-8 apart is a change")
            << true << QList<Delivery>{{0, 5.0}, {10, 5.00000001}} << QList<qint64>{0, 10};
        QTest::newRow("NaN always stored")
            << true << QList<Delivery>{{0, nan}, {10, nan}, {20, 1}, {30, 1}}
            << QList<qint64>{0, 10, 20};
        QTest::newRow("playback duplicate stored once")
            << false << QList<Delivery>{{1500, 2}, {1500, 2}} << QList<qint64>{1500};
    }
    void storageRules()
    {
        QFETCH(bool, sampleAndHold);
        QFETCH(QList<Delivery>, deliveries);
        QFETCH(QList<qint64>, stored);
        TrendHistory history;
        for (const Delivery &d : deliveries)
            history.store(u"a"_s, d.tMs, d.value, sampleAndHold);
        QCOMPARE(times(history.buffer(u"a"_s)), stored);
    }

    void storeIfChangedIgnoresTime()
    {
        TrendHistory history;
        QVERIFY(history.storeIfChanged(u"a"_s, 0, 1));
        QVERIFY(!history.storeIfChanged(u"a"_s, 100000, 1));
        QVERIFY(history.storeIfChanged(u"a"_s, 100001, 2));
        QCOMPARE(times(history.buffer(u"a"_s)), (QList<qint64>{0, 100001}));
    }

    void buffersAreSeparatePerName()
    {
        TrendHistory history;
        history.store(u"a"_s, 0, 1, true);
        history.store(u"b"_s, 0, 1, true);
        QCOMPARE(history.bufferCount(), 2);
        QVERIFY(!history.buffer(u"c"_s));
    }

    void prune_data()
    {
        QTest::addColumn<QList<qint64>>("stamps");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QList<qint64>>("kept");
        QTest::newRow("keeps last at or before window start")
            << QList<qint64>{0, 5000, 9000, 12000} << qint64(16000)
            << QList<qint64>{5000, 9000, 12000};
        QTest::newRow("sample exactly at window start")
            << QList<qint64>{0, 6000, 9000} << qint64(16000) << QList<qint64>{0, 6000, 9000};
        QTest::newRow("single old sample kept")
            << QList<qint64>{100} << qint64(1000000) << QList<qint64>{100};
        QTest::newRow("all old: last one kept")
            << QList<qint64>{1, 2, 3} << qint64(1000000) << QList<qint64>{3};
    }
    void prune()
    {
        QFETCH(QList<qint64>, stamps);
        QFETCH(qint64, now);
        QFETCH(QList<qint64>, kept);
        TrendHistory history = historyAt(stamps);
        history.prune(now, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), kept);
    }

    void rewindTo_data()
    {
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QList<qint64>>("kept");
        // Samples 0, 5000, 9000, 12000, 20000 with a 10 s window.
        QTest::newRow("before first sample empties") << qint64(-1) << QList<qint64>{};
        QTest::newRow("after last only trims front")
            << qint64(30000) << QList<qint64>{12000, 20000};
        QTest::newRow("inside trims both ends")
            << qint64(16000) << QList<qint64>{5000, 9000, 12000};
        QTest::newRow("exactly at a sample keeps it")
            << qint64(12000) << QList<qint64>{0, 5000, 9000, 12000};
    }
    void rewindTo()
    {
        QFETCH(qint64, to);
        QFETCH(QList<qint64>, kept);
        TrendHistory history = historyAt({0, 5000, 9000, 12000, 20000});
        history.rewindTo(to, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), kept);
    }

    void visibleExtent()
    {
        TrendHistory history;
        history.store(u"a"_s, 0, 100, true); // older than the window start: not counted
        history.store(u"a"_s, 1000, 3, true);
        history.store(u"a"_s, 2000, std::numeric_limits<double>::quiet_NaN(), true);
        // Infinities are no part of the extent, alone or in a run.
        constexpr double inf = std::numeric_limits<double>::infinity();
        history.store(u"a"_s, 2500, inf, true);
        history.store(u"a"_s, 2700, -inf, true);
        history.store(u"a"_s, 3000, -2, true);
        history.store(u"a"_s, 3000, inf, true);
        history.store(u"a"_s, 3000, -inf, true);
        history.store(u"b"_s, 1500, 50, true);
        const auto extent = history.visibleExtent({u"a"_s}, {}, 1000);
        QVERIFY(extent);
        QCOMPARE(extent->first, -2.0);
        QCOMPARE(extent->second, 3.0);
        const auto withB = history.visibleExtent({u"a"_s, u"b"_s}, {}, 1000);
        QCOMPARE(withB->second, 50.0);
        const auto hiddenB = history.visibleExtent({u"a"_s, u"b"_s}, {u"b"_s}, 1000);
        QCOMPARE(hiddenB->second, 3.0);
        QVERIFY(!history.visibleExtent({u"a"_s}, {}, 5000));
        QVERIFY(!history.visibleExtent({u"missing"_s}, {}, 0));
    }

    void nearest_data()
    {
        QTest::addColumn<qint64>("t");
        QTest::addColumn<qint64>("expected");
        // Samples at 100, 200, 400.
        QTest::newRow("before first") << qint64(0) << qint64(100);
        QTest::newRow("exactly between takes earlier") << qint64(150) << qint64(100);
        QTest::newRow("just past middle takes later") << qint64(151) << qint64(200);
        QTest::newRow("on a sample") << qint64(200) << qint64(200);
        QTest::newRow("nearer the earlier") << qint64(299) << qint64(200);
        QTest::newRow("after last") << qint64(1000) << qint64(400);
    }
    void nearest()
    {
        QFETCH(qint64, t);
        QFETCH(qint64, expected);
        const TrendHistory history = historyAt({100, 200, 400});
        const TrendHistory::Sample *sample = TrendHistory::nearest(*history.buffer(u"a"_s), t);
        QVERIFY(sample);
        QCOMPARE(sample->tMs, expected);
        QVERIFY(!TrendHistory::nearest(TrendHistory::Buffer{}, t));
    }

    // Stamps at the ends of qint64, as a recording with absurd times gives
    // them: storing, pruning and rewinding neither overflow nor lose order.
    void stampsAtTheEndsOfQint64()
    {
        constexpr qint64 earliest = std::numeric_limits<qint64>::min();
        constexpr qint64 latest = std::numeric_limits<qint64>::max();
        QCOMPARE(TrendHistory::saturatingSub(latest, -1), latest);
        QCOMPARE(TrendHistory::saturatingSub(earliest, 1), earliest);
        QCOMPARE(TrendHistory::saturatingSub(5, 7), qint64(-2));
        TrendHistory history;
        QVERIFY(history.store(u"a"_s, earliest, 1, false));
        QVERIFY(!history.store(u"a"_s, earliest + 10, 1, false)); // a repeat within 50 ms
        QVERIFY(history.store(u"a"_s, latest, 1, false));         // one long after
        QVERIFY(!history.store(u"a"_s, earliest, 1, false));      // back again: a repeat
        history.prune(earliest + 5, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), (QList<qint64>{earliest, latest}));
        history.rewindTo(earliest + 5, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), QList<qint64>{earliest});
        QVERIFY(history.store(u"a"_s, latest - 20000, 2, false));
        QVERIFY(history.store(u"a"_s, latest, 3, false));
        history.prune(latest, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), (QList<qint64>{latest - 20000, latest}));
    }

    void truncToMs()
    {
        QCOMPARE(TrendHistory::truncToMs(1500.9), qint64(1500));
        QCOMPARE(TrendHistory::truncToMs(-1500.9), qint64(-1500));
        QCOMPARE(TrendHistory::truncToMs(1e300), std::numeric_limits<qint64>::max());
        QCOMPARE(TrendHistory::truncToMs(-1e300), std::numeric_limits<qint64>::min());
        QCOMPARE(TrendHistory::truncToMs(std::nan("")), qint64(0));
    }
};

QTEST_MAIN(TestTrendHistory)
#include "tst_trendhistory.moc"
