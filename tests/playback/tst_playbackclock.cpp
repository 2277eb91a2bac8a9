#include "playback/playbackclock.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The playback position as elapsed-time readings and rate changes move it.
class TestPlaybackClock : public QObject
{
    Q_OBJECT

private slots:
    void advances_data();
    void advances();
    void wholeMillisecondsDoNotDrift();
    void moveToAndReset();
};

void TestPlaybackClock::advances_data()
{
    // Steps are "reading@rate"; the positions after each step.
    QTest::addColumn<double>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<double>>("positions");
    QTest::newRow("rate 1") << 0.0 << QStringList{u"50@1"_s, u"100@1"_s}
                            << QList<double>{0.05, 0.1};
    QTest::newRow("from a position, rate 2")
        << 5.0 << QStringList{u"500@2"_s, u"1000@2"_s} << QList<double>{6.0, 7.0};
    // A new rate counts from where the clock stands.
    QTest::newRow("rate changes") << 0.0 << QStringList{u"500@1"_s, u"600@4"_s, u"700@0.5"_s}
                                  << QList<double>{0.5, 0.9, 0.95};
    // No time, time going back, and a gap of 2 s or more advance nothing.
    QTest::newRow("no step, backwards, gap")
        << 0.0 << QStringList{u"100@1"_s, u"100@1"_s, u"50@1"_s, u"2050@1"_s, u"2100@1"_s}
        << QList<double>{0.1, 0.1, 0.1, 0.1, 0.15};
    QTest::newRow("longest step counts") << 0.0 << QStringList{u"1999@1"_s} << QList<double>{1.999};
}

void TestPlaybackClock::advances()
{
    QFETCH(double, start);
    QFETCH(QStringList, steps);
    QFETCH(QList<double>, positions);
    PlaybackClock clock;
    clock.start(start, steps.first().section(u'@', 1).toDouble());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const double at = clock.advance(steps[i].section(u'@', 0, 0).toLongLong(),
                                        steps[i].section(u'@', 1).toDouble());
        QCOMPARE(at, positions[i]); // doubles compare fuzzily
    }
    QCOMPARE(clock.position(), positions.last());
}

// A thousand steps of one millisecond make exactly one second, so a frame at
// 1 s comes with the reading of 1000 ms.
void TestPlaybackClock::wholeMillisecondsDoNotDrift()
{
    PlaybackClock clock;
    clock.start(0.0, 0.1);
    for (qint64 ms = 1; ms <= 10000; ++ms)
        clock.advance(ms, 0.1);
    QVERIFY(clock.position() >= 1.0);
    QCOMPARE(clock.position(), 1.0);
}

void TestPlaybackClock::moveToAndReset()
{
    PlaybackClock clock;
    clock.start(0.0, 2.0);
    clock.advance(100, 2.0);
    clock.moveTo(10.0);
    QCOMPARE(clock.position(), 10.0);
    QCOMPARE(clock.advance(150, 2.0), 10.1);
    clock.reset();
    QCOMPARE(clock.position(), 0.0);
    clock.start(3.0, 1.0);
    QCOMPARE(clock.advance(250, 1.0), 3.25);
}

QTEST_GUILESS_MAIN(TestPlaybackClock)
#include "tst_playbackclock.moc"
