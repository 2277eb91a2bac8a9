/*
 * Checks which samples a TrendHistory keeps for a signal and what it answers about them. Table
 * rows give a series of stores, prunes or rewinds, and the stamps left in the signal's buffer are
 * compared with the expected list. The value extent that the history keeps up to date is compared
 * with a plain scan of the samples after each step of scripted and random sequences. The rest
 * covers the order flag, the revision counter, the nearest sample and stamps at the limits of
 * qint64.
 */
#include "plots/trendhistory.h"

#include "common/visibleextentscan.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Types used as table columns travel through QVariant. The macro specializes a global template, so
// it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {
// The stamp and value of one store() call, whether or not the history keeps it.
struct Delivery
{
    qint64 tMs;
    double value;
};

// A missing buffer gives an empty list, so a row expecting no stamps passes both for an emptied
// buffer and for none at all.
QList<qint64> times(const TrendHistory::Buffer *buffer)
{
    QList<qint64> result;
    if (buffer)
        for (const TrendHistory::Sample &s : *buffer)
            result.append(s.tMs);
    return result;
}

// The value equals the stamp, so samples with different stamps also differ in value and none is
// dropped as an unchanged repeat.
TrendHistory historyAt(const QList<qint64> &stamps)
{
    TrendHistory history;
    for (qint64 t : stamps)
        history.store(u"a"_s, t, double(t), true);
    return history;
}
// One change of a history: a value stored, a prune to the window ending at
// tMs, or a rewind to tMs.
struct Step
{
    enum Kind { Store, Prune, Rewind } kind;
    qint64 tMs;
    // Used by Store alone; rows with a prune or rewind leave it out.
    double value = 0.0;
};

// Comparing text lets a failed check print both extents, or "none". Six significant digits are
// enough for the short values used in the rows.
QString extentText(const std::optional<std::pair<double, double>> &extent)
{
    return extent ? u"%1 .. %2"_s.arg(extent->first).arg(extent->second) : u"none"_s;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// Window length for the prunes and rewinds in the extent comparison.
constexpr qint64 extentWindowMs = 1000;
} // namespace

Q_DECLARE_METATYPE(QList<Delivery>)
Q_DECLARE_METATYPE(QList<Step>)

class TestTrendHistory : public QObject
{
    Q_OBJECT

private slots:
    void storageRules_data()
    {
        QTest::addColumn<bool>("sampleAndHold");
        QTest::addColumn<QList<Delivery>>("deliveries");
        QTest::addColumn<QList<qint64>>("stored");

        // Both series are stored with and without sample-and-hold. With it, an unchanged value is
        // dropped however late it comes; without it, the value is stored again once 50 ms have
        // passed since the last stored sample.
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
        // 40 is dropped, 80 is kept because it is 80 ms after the stored 0, and 100 is dropped as
        // just 20 ms after 80. Measured from the last delivery, 80 would be 40 ms late and dropped
        // too.
        QTest::newRow("linear: repeat measured from last stored")
            << false << QList<Delivery>{{0, 1}, {40, 1}, {80, 1}, {100, 1}} << QList<qint64>{0, 80};
        // The values differ by 5e-10 and count as equal; the next row's 1e-8 counts as a change,
        // so the tolerance lies between the two.
        QTest::newRow("within tolerance is unchanged")
            << true << QList<Delivery>{{0, 5.0000000005}, {10, 5.0}} << QList<qint64>{0};
        QTest::newRow("1e-8 apart is a change")
            << true << QList<Delivery>{{0, 5.0}, {10, 5.00000001}} << QList<qint64>{0, 10};
        // NaN does not compare equal to itself, so a second NaN is stored and 1 after NaN is a
        // change. The 1 at 30 is then an ordinary repeat.
        QTest::newRow("NaN always stored")
            << true << QList<Delivery>{{0, notANumber}, {10, notANumber}, {20, 1}, {30, 1}}
            << QList<qint64>{0, 10, 20};
        // The same stamp and value twice, as when playback sends a frame ahead at start and again
        // when it is due. The distance is 0 ms, so the second counts as a repeat even without
        // sample-and-hold.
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
        // The first value of an unknown name counts as a change. The result tells whether the
        // sample was stored, and no lapse of time turns an equal value into one worth storing.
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
        // Asking for an unknown name returns null, so callers have to check the pointer.
        QVERIFY(!history.buffer(u"c"_s));
    }

    void prune_data()
    {
        QTest::addColumn<QList<qint64>>("stamps");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QList<qint64>>("kept");
        // The window starts at 16000 - 10000 = 6000. The sample at 5000 is older but stays,
        // because it gives the value that holds at the window's start.
        QTest::newRow("keeps last at or before window start")
            << QList<qint64>{0, 5000, 9000, 12000} << qint64(16000)
            << QList<qint64>{5000, 9000, 12000};
        // The sample kept in front is the last one strictly before the start: 0 stays although
        // another sample lies exactly on 6000.
        QTest::newRow("sample exactly at window start")
            << QList<qint64>{0, 6000, 9000} << qint64(16000) << QList<qint64>{0, 6000, 9000};
        QTest::newRow("single old sample kept")
            << QList<qint64>{100} << qint64(1000000) << QList<qint64>{100};
        // The start is 990000 and the samples are older, so the last one stays and the buffer does
        // not become empty.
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
        // Nothing is later than 30000, so just the window applies: it starts at 20000, and 12000
        // stays as the last sample before it.
        QTest::newRow("after last only trims front")
            << qint64(30000) << QList<qint64>{12000, 20000};
        // 20000 is later than the target and goes. The window then starts at 6000, which removes 0
        // and keeps 5000 as the sample in front.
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

    // A stamp stepping back leaves the buffer out of order until the older
    // stamps are pruned or rewound away; only what is not an append in time
    // order or a prune changes the revision.
    void orderAndRevision()
    {
        TrendHistory history;
        // The buffer is looked up at each use, so no pointer is held across calls that change the
        // history.
        const auto buffer = [&] { return history.buffer(u"a"_s); };
        history.store(u"a"_s, 1000, 1, false);
        // Read after the first store, because adding a new name changes the revision by itself, as
        // the store to b below shows.
        const quint64 created = history.revision();
        history.store(u"a"_s, 2000, 2, false);
        history.store(u"a"_s, 3000, 3, false);
        QVERIFY(buffer()->inOrder());
        QCOMPARE(history.revision(), created);
        history.store(u"a"_s, 2500, 4, false); // the clock set back
        history.store(u"a"_s, 2600, 5, false);
        QVERIFY(!buffer()->inOrder());
        // The window starts at 2700. From 1000, 2000, 3000, 2500, 2600 the prune takes 1000 off
        // the front and stops at 2000, the sample before 3000. The step from 3000 back to 2500
        // remains, so the buffer is still out of order.
        history.prune(12700, 10000); // 1000 leaves, 3000 stays
        QVERIFY(!buffer()->inOrder());
        // The start is now 3001 and the stamps are all older, so the last sample in the buffer
        // stays, and a single sample is in order.
        history.prune(13001, 10000); // only 2600 is left
        QCOMPARE(buffer()->size(), 1u);
        QVERIFY(buffer()->inOrder());
        // The stores, those stamped backwards included, and both prunes have left the revision as
        // it was.
        QCOMPARE(history.revision(), created);

        history.store(u"a"_s, 3500, 6, false);
        history.store(u"a"_s, 3000, 7, false);
        QVERIFY(!buffer()->inOrder());
        // 3000 and 3500 are later than 2900 and are taken off the back, which leaves 2600. Unlike
        // a prune, this changes the revision, so anyone who remembers the revision can notice that
        // samples were taken back.
        history.rewindTo(2900, 10000);
        QCOMPARE(buffer()->size(), 1u);
        QVERIFY(buffer()->inOrder());
        QVERIFY(history.revision() != created);
        const quint64 rewound = history.revision();
        history.store(u"b"_s, 3000, 1, false);
        QVERIFY(history.revision() != rewound);
        const quint64 added = history.revision();
        history.clear();
        QVERIFY(history.revision() != added);
    }

    void visibleExtent()
    {
        TrendHistory history;
        history.store(u"a"_s, 0, 100, true); // older than the window start: not counted
        history.store(u"a"_s, 1000, 3, true);
        history.store(u"a"_s, 2000, std::numeric_limits<double>::quiet_NaN(), true);
        // Infinities are no part of the extent, alone or in a run.
        history.store(u"a"_s, 2500, infinity, true);
        history.store(u"a"_s, 2700, -infinity, true);
        history.store(u"a"_s, 3000, -2, true);
        history.store(u"a"_s, 3000, infinity, true);
        history.store(u"a"_s, 3000, -infinity, true);
        history.store(u"b"_s, 1500, 50, true);
        // The arguments are the names, the hidden names and the window start. The sample at
        // exactly 1000 counts and gives the maximum 3; the minimum is the -2 at 3000, which shares
        // its stamp with two infinities.
        const auto extent = history.visibleExtent({u"a"_s}, {}, 1000);
        QVERIFY(extent);
        QCOMPARE(extent->first, -2.0);
        QCOMPARE(extent->second, 3.0);
        const auto withB = history.visibleExtent({u"a"_s, u"b"_s}, {}, 1000);
        QCOMPARE(withB->second, 50.0);
        // Hiding b takes its 50 out again, although b is still among the names.
        const auto hiddenB = history.visibleExtent({u"a"_s, u"b"_s}, {u"b"_s}, 1000);
        QCOMPARE(hiddenB->second, 3.0);
        // No sample lies at or after 5000, so there is no extent, even though older samples exist.
        // An unknown name gives none as well.
        QVERIFY(!history.visibleExtent({u"a"_s}, {}, 5000));
        QVERIFY(!history.visibleExtent({u"missing"_s}, {}, 0));
    }

    // The extents kept as samples come and go answer what a walk over the
    // samples does, after every change and from every window start.
    void incrementalExtentEqualsScan_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        const auto stores = [](const QList<std::pair<qint64, double>> &samples) {
            QList<Step> steps;
            for (const auto &[t, v] : samples)
                steps.append({Step::Store, t, v});
            return steps;
        };
        QTest::newRow("rising") << stores({{0, 1}, {100, 2}, {200, 3}, {300, 4}});
        QTest::newRow("falling") << stores({{0, 4}, {100, 3}, {200, 2}, {300, 1}});
        QTest::newRow("ties") << stores({{0, 2}, {100, 5}, {200, 5}, {300, 2}, {400, 5}});
        // Several values on one stamp must enter or leave the extent together: a start of 10
        // counts 1, 9 and -3, a start of 11 none of them.
        QTest::newRow("runs on one stamp")
            << stores({{10, 1}, {10, 9}, {10, -3}, {11, 4}, {11, 4.5}, {12, -7}});
        QTest::newRow("not finite") << stores({{0, notANumber},
                                               {100, infinity},
                                               {200, -infinity},
                                               {300, 3},
                                               {400, notANumber},
                                               {500, -infinity}});
        // There are samples but no finite value, so the answer must be "none" and not an extent of
        // infinities.
        QTest::newRow("only not finite")
            << stores({{0, notANumber}, {100, infinity}, {200, -infinity}});
        // With stamps out of order, a start of 2000 must count 8, -1 and 2 and pass over the 20
        // and -30 stored between them.
        QTest::newRow("clock set back")
            << stores({{0, 1}, {2000, 8}, {2100, -1}, {500, 20}, {600, -30}, {2200, 2}});
        // The prune at 1300 has its start at 300 and removes nothing, since 0 is the last sample
        // before it. The one at 1900 starts at 900 and removes 50 and -50, both extremes, so the
        // extent must shrink. The one at 5000 leaves just the sample at 1500.
        QTest::newRow("trims") << QList<Step>{
            {Step::Store, 0, 50}, {Step::Store, 400, -50},         {Step::Store, 800, 10},
            {Step::Prune, 1300},  {Step::Store, 1500, 5},          {Step::Prune, 1900},
            {Step::Prune, 5000},  {Step::Store, 5100, notANumber}, {Step::Store, 5200, 7}};
        // The rewind to 350 takes back the minimum -100, the one to 150 takes back the maximum
        // 100, and the one to -10 empties the buffer before new samples arrive.
        QTest::newRow("rewinds") << QList<Step>{
            {Step::Store, 0, 1},     {Step::Store, 100, 3},       {Step::Store, 200, 2},
            {Step::Store, 300, 100}, {Step::Store, 400, -100},    {Step::Rewind, 350},
            {Step::Store, 360, 2.5}, {Step::Rewind, 150},         {Step::Rewind, -10},
            {Step::Store, 0, 4},     {Step::Store, 50, infinity}, {Step::Store, 60, 4}};

        // A long mix: noisy values with gaps in the data, repeats, stamps
        // stepping back, trims and rewinds.
        QRandomGenerator random(7);
        // The generator has a fixed seed, so a failing mix comes back the same on the next run.
        QList<Step> mixed;
        qint64 t = 0;
        for (int i = 0; i < 600; ++i) {
            // Out of 100 picks, 0 to 3 prune, 4 to 6 rewind, 7 to 11 store a special value and the
            // rest store a whole number from -10 to 9. So small a range brings many ties and
            // repeats.
            const int pick = random.bounded(100);
            if (pick < 4)
                mixed.append({Step::Prune, t});
            else if (pick < 7)
                mixed.append({Step::Rewind, t - random.bounded(300)});
            else {
                // One store in four steps back by up to 79 ms, the others go forward by up to 39
                // ms. On average the clock gains about 5 ms a store, so the window does move on.
                t += random.bounded(4) == 0 ? -random.bounded(80) : random.bounded(40);
                const double special[] = {notANumber, infinity, -infinity, 0.0};
                const double value =
                    pick < 12 ? special[random.bounded(4)] : double(random.bounded(20)) - 10.0;
                mixed.append({Step::Store, t, value});
            }
        }
        QTest::newRow("random mix") << mixed;
    }

    void incrementalExtentEqualsScan()
    {
        QFETCH(QList<Step>, steps);
        TrendHistory history;
        // The earliest start, and those around the latest steps.
        QList<qint64> starts;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const Step &step = steps[i];
            if (step.kind == Step::Store)
                history.store(u"a"_s, step.tMs, step.value, false);
            else if (step.kind == Step::Prune)
                history.prune(step.tMs, extentWindowMs);
            else
                history.rewindTo(step.tMs, extentWindowMs);
            // Starts on the stamp, just after it and one window before it are where an extent
            // would go wrong by one sample.
            starts << step.tMs << step.tMs + 1 << step.tMs - extentWindowMs;
            // Three starts are added per step, so 30 covers the last ten steps and keeps the work
            // per step constant over the 600 steps of the random mix.
            if (starts.size() > 30)
                starts.remove(0, starts.size() - 30);
            // The smallest possible start covers the whole buffer. It is put in front for the
            // comparison and taken out afterwards, so that the trimming above does not push it out
            // or count it.
            starts.prepend(std::numeric_limits<qint64>::min());
            for (const qint64 start : std::as_const(starts)) {
                QCOMPARE(extentText(history.visibleExtent({u"a"_s}, {}, start)),
                         extentText(visibleExtentByScan(history, {u"a"_s}, {}, start)));
            }
            starts.removeFirst();
        }
    }

    void nearest_data()
    {
        QTest::addColumn<qint64>("t");
        QTest::addColumn<qint64>("expected");
        // Samples at 100, 200, 400.
        QTest::newRow("before first") << qint64(0) << qint64(100);
        // 150 is 50 ms from both 100 and 200, and the tie goes to the earlier sample.
        QTest::newRow("exactly between takes earlier") << qint64(150) << qint64(100);
        QTest::newRow("just past middle takes later") << qint64(151) << qint64(200);
        QTest::newRow("on a sample") << qint64(200) << qint64(200);
        // 299 is 99 ms after 200 and 101 ms before 400.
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
        // An empty buffer has no nearest sample and gives null, whatever the time.
        QVERIFY(!TrendHistory::nearest(TrendHistory::Buffer{}, t));
    }

    // Stamps at the ends of qint64, as a recording with absurd times gives
    // them: storing, pruning and rewinding neither overflow nor lose order.
    void stampsAtTheEndsOfQint64()
    {
        constexpr qint64 earliest = std::numeric_limits<qint64>::min();
        constexpr qint64 latest = std::numeric_limits<qint64>::max();
        // Plain subtraction would overflow here, which is undefined for signed integers, so the
        // result stops at the limit. The third check shows that ordinary differences are
        // unchanged.
        QCOMPARE(TrendHistory::saturatingSub(latest, -1), latest);
        QCOMPARE(TrendHistory::saturatingSub(earliest, 1), earliest);
        QCOMPARE(TrendHistory::saturatingSub(5, 7), qint64(-2));
        TrendHistory history;
        QVERIFY(history.store(u"a"_s, earliest, 1, false));
        QVERIFY(!history.store(u"a"_s, earliest + 10, 1, false)); // a repeat within 50 ms
        // The distance from earliest to latest does not fit in a qint64. Held at the limit, it
        // still counts as more than 50 ms, so the repeated value is stored.
        QVERIFY(history.store(u"a"_s, latest, 1, false));         // one long after
        QVERIFY(!history.store(u"a"_s, earliest, 1, false));      // back again: a repeat
        // The window start, earliest + 5 - 10000, is held at earliest. No sample is older than
        // that, so both stay.
        history.prune(earliest + 5, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), (QList<qint64>{earliest, latest}));
        history.rewindTo(earliest + 5, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), QList<qint64>{earliest});
        QVERIFY(history.store(u"a"_s, latest - 20000, 2, false));
        QVERIFY(history.store(u"a"_s, latest, 3, false));
        // The window starts at latest - 10000. The sample at latest - 20000 is the last one before
        // it and stays, while earliest goes.
        history.prune(latest, 10000);
        QCOMPARE(times(history.buffer(u"a"_s)), (QList<qint64>{latest - 20000, latest}));
    }

    void truncToMs()
    {
        QCOMPARE(TrendHistory::truncToMs(1500.9), qint64(1500));
        // Rounding goes towards zero: -1500, where rounding down would give -1501.
        QCOMPARE(TrendHistory::truncToMs(-1500.9), qint64(-1500));
        // Converting a double outside the range of qint64, or NaN, by a plain cast is undefined in
        // C++. The function gives fixed results instead: the nearer limit, and 0 for NaN.
        QCOMPARE(TrendHistory::truncToMs(1e300), std::numeric_limits<qint64>::max());
        QCOMPARE(TrendHistory::truncToMs(-1e300), std::numeric_limits<qint64>::min());
        QCOMPARE(TrendHistory::truncToMs(std::nan("")), qint64(0));
    }
};

QTEST_MAIN(TestTrendHistory)
#include "tst_trendhistory.moc"
