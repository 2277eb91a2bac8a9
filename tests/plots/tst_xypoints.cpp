#include "plots/xypoints.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Feeds "x 1 0.000; y 2 0.005" style events: axis, value, time in seconds.
void feed(XYPoints &points, const QString &events)
{
    const QStringList list = events.split(u';', Qt::SkipEmptyParts);
    for (const QString &event : list) {
        const QStringList parts = event.split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(parts.size(), 3);
        const double value = parts[1].toDouble();
        const double t = parts[2].toDouble();
        if (parts[0] == u"x")
            points.setX(value, t);
        else
            points.setY(value, t);
    }
}

QList<QPointF> pointsOf(const XYPoints &points)
{
    QList<QPointF> list;
    for (qsizetype i = 0; i < points.size(); ++i)
        list.append(points.at(i));
    return list;
}

// Stores the point (i, i): X and Y of one line, in the middle of bucket i.
void addPoint(XYPoints &points, int i)
{
    points.setX(i, (i * 20 + 5) / 1000.0);
    points.setY(i, (i * 20 + 5) / 1000.0);
}

// A ring of the given capacity fed the points (1, 1) .. (count, count).
XYPoints filled(int capacity, int count)
{
    XYPoints points(capacity);
    for (int i = 1; i <= count; ++i)
        addPoint(points, i);
    return points;
}
} // namespace

class TestXYPoints : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data();
    void pairing();
    void notANumberBlocksPoints();
    void bucketOf_data();
    void bucketOf();
    void ringWrapsAround();
    void capacityChanges_data();
    void capacityChanges();
    void clearKeepsLatestValues();
    void resetForgetsThePair();
    void extentSkipsInfinities();
};

void TestXYPoints::pairing_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<QPointF>>("expected");
    // The value that opens a bucket pairs itself with the latest of the other
    // axis; later values of that bucket change the bucket's point, so the
    // values of one line pair whichever axis comes first.
    QTest::newRow("one bucket, then the next")
        << u"x 1 0.000; y 2 0.005; x 3 0.010; y 4 0.025"_s << QList<QPointF>{{3, 2}, {3, 4}};
    QTest::newRow("lines of y = 10x, x first")
        << u"x 1 0.1; y 10 0.1; x 2 0.2; y 20 0.2; x 3 0.3; y 30 0.3"_s
        << QList<QPointF>{{1, 10}, {2, 20}, {3, 30}};
    QTest::newRow("lines of y = 10x, y first")
        << u"y 10 0.1; x 1 0.1; y 20 0.2; x 2 0.2"_s << QList<QPointF>{{1, 10}, {2, 20}};
    QTest::newRow("lone x") << u"x 1 0.0; x 2 0.1; x 3 0.2"_s << QList<QPointF>{};
    QTest::newRow("lone y") << u"y 1 0.0; y 2 0.1"_s << QList<QPointF>{};
    QTest::newRow("y first") << u"y 5 1.0; x 6 1.1"_s << QList<QPointF>{{6, 5}};
    QTest::newRow("bucket edge") << u"x 1 0; y 1 0.019; y 2 0.020; y 3 0.039; y 4 0.040"_s
                                 << QList<QPointF>{{1, 1}, {1, 3}, {1, 4}};
    QTest::newRow("every value its own bucket")
        << u"x 1 0; y 1 0.02; x 2 0.04; y 2 0.06"_s << QList<QPointF>{{1, 1}, {2, 1}, {2, 2}};
    // A seek back in playback time opens a bucket again.
    QTest::newRow("time going back")
        << u"x 1 5.0; y 1 5.0; y 2 1.0; y 3 1.005"_s << QList<QPointF>{{1, 1}, {1, 3}};
    // Below zero the remainder keeps the sign of the time, so -19 .. 19 ms
    // share the bucket that starts at 0.
    QTest::newRow("negative times")
        << u"x 1 -0.019; y 2 0.019; y 3 -0.021"_s << QList<QPointF>{{1, 2}, {1, 3}};
}

void TestXYPoints::pairing()
{
    QFETCH(QString, events);
    QFETCH(QList<QPointF>, expected);
    XYPoints points;
    feed(points, events);
    QCOMPARE(pointsOf(points), expected);
}

// A NaN is the latest value of its axis and blocks points until a number
// comes; a NaN time stores no point; infinities are numbers.
void TestXYPoints::notANumberBlocksPoints()
{
    XYPoints points;
    QVERIFY(!points.setX(1, 0.0));
    QVERIFY(points.setY(2, 0.02));
    QVERIFY(!points.setX(notANumber, 0.04));
    QVERIFY(std::isnan(points.lastX()));
    QVERIFY(!points.setY(3, 0.06));
    QCOMPARE(points.lastY(), 3.0);
    QVERIFY(!points.setX(4, notANumber));
    QCOMPARE(points.lastBucketMs(), 20);
    QVERIFY(points.setX(4, 0.08));
    QVERIFY(points.setY(inf, 0.10));
    QCOMPARE(points.size(), 3);
    QCOMPARE(points.at(0), QPointF(1, 2));
    QCOMPARE(points.at(1), QPointF(4, 3));
    // QPointF compares fuzzily, which an infinity defeats.
    QCOMPARE(points.newest().x(), 4.0);
    QCOMPARE(points.newest().y(), inf);
    QCOMPARE(points.lastBucketMs(), 100);
}

void TestXYPoints::bucketOf_data()
{
    QTest::addColumn<double>("tSec");
    QTest::addColumn<qint64>("bucket");
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("inside") << 0.039 << qint64(20);
    QTest::newRow("start") << 0.04 << qint64(40);
    QTest::newRow("negative") << -0.025 << qint64(-20);
    QTest::newRow("wall clock") << 1700000000.123 << qint64(1700000000120);
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("+inf saturates") << inf << qint64(max - max % 20);
    QTest::newRow("-inf saturates") << -inf << qint64(min - min % 20);
    QTest::newRow("huge") << 1e300 << qint64(max - max % 20);
}

void TestXYPoints::bucketOf()
{
    QFETCH(double, tSec);
    QFETCH(qint64, bucket);
    QCOMPARE(XYPoints::bucketOf(tSec), std::optional<qint64>(bucket));
    QVERIFY(!XYPoints::bucketOf(notANumber));
}

// Once full, each point overwrites the oldest in place, and reading starts
// at the oldest still held, whatever the number of turns.
void TestXYPoints::ringWrapsAround()
{
    XYPoints three = filled(3, 4);
    QCOMPARE(pointsOf(three), (QList<QPointF>{{2, 2}, {3, 3}, {4, 4}}));
    QCOMPARE(three.newest(), QPointF(4, 4));

    for (int count : {7, 8, 9, 30}) {
        const XYPoints points = filled(5, count);
        QList<QPointF> expected;
        for (int i = count - 4; i <= count; ++i)
            expected.append(QPointF(i, i));
        QCOMPARE(pointsOf(points), expected);
    }

    const XYPoints one = filled(1, 6);
    QCOMPARE(pointsOf(one), QList<QPointF>{QPointF(6, 6)});
}

void TestXYPoints::capacityChanges_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("newCapacity");
    QTest::addColumn<int>("held");
    QTest::newRow("shrink full wrapped ring") << 5 << 12 << 3 << 3;
    QTest::newRow("grow full wrapped ring") << 5 << 12 << 8 << 5;
    QTest::newRow("shrink partly filled") << 10 << 6 << 4 << 4;
    QTest::newRow("same capacity") << 4 << 9 << 4 << 4;
    QTest::newRow("below one") << 4 << 9 << -7 << 1;
}

// A new capacity keeps the newest points that fit, oldest first, and points
// stored afterwards follow them in order.
void TestXYPoints::capacityChanges()
{
    QFETCH(int, capacity);
    QFETCH(int, count);
    QFETCH(int, newCapacity);
    QFETCH(int, held);
    XYPoints points = filled(capacity, count);
    points.setCapacity(newCapacity);
    QCOMPARE(points.capacity(), std::max(newCapacity, 1));
    QList<QPointF> expected;
    for (int i = count - held + 1; i <= count; ++i)
        expected.append(QPointF(i, i));
    QCOMPARE(pointsOf(points), expected);

    for (int i = count + 1; i <= count + 2 * points.capacity() + 1; ++i) {
        addPoint(points, i);
        expected.append(QPointF(i, i));
        if (expected.size() > points.capacity())
            expected.removeFirst();
        QCOMPARE(pointsOf(points), expected);
    }
}

// Resetting the plot keeps the latest values and the bucket: the next value
// of a fresh bucket stores a point at once.
void TestXYPoints::clearKeepsLatestValues()
{
    XYPoints points = filled(3, 5);
    points.clear();
    QVERIFY(points.isEmpty());
    QCOMPARE(points.lastX(), 5.0);
    QCOMPARE(points.lastY(), 5.0);
    QVERIFY(!points.setX(6, 0.105)); // the bucket of the last point
    QVERIFY(points.setY(7, 0.125));
    QCOMPARE(pointsOf(points), QList<QPointF>{QPointF(6, 7)});
    QVERIFY(points.setX(8, 0.145));
    QVERIFY(points.setX(9, 0.165));
    QVERIFY(points.setX(10, 0.185));
    QCOMPARE(pointsOf(points), (QList<QPointF>{{8, 7}, {9, 7}, {10, 7}}));
}

// A reset forgets the last pair as well: the first values after it pair
// only with each other, never with the last run's.
void TestXYPoints::resetForgetsThePair()
{
    XYPoints points = filled(10, 5);
    points.reset();
    QVERIFY(points.isEmpty());
    QVERIFY(std::isnan(points.lastX()) && std::isnan(points.lastY()));
    QCOMPARE(points.lastBucketMs(), -1);
    QVERIFY(!points.setX(0, 0.0));
    QVERIFY(points.isEmpty());
    QVERIFY(points.setY(0, 0.0));
    QCOMPARE(pointsOf(points), QList<QPointF>{QPointF(0, 0)});
}

void TestXYPoints::extentSkipsInfinities()
{
    XYPoints points;
    QVERIFY(!points.xExtent());
    points.setX(inf, 0);
    points.setY(-inf, 0);
    QVERIFY(points.setX(-inf, 0.02));
    QCOMPARE(points.size(), 2);
    QVERIFY(!points.xExtent());
    QVERIFY(!points.yExtent());
    QVERIFY(points.setX(4, 0.04));
    QVERIFY(points.setY(-2, 0.06));
    QVERIFY(points.setX(10, 0.08));
    QCOMPARE(points.xExtent(), (std::optional<std::pair<double, double>>({4, 10})));
    QCOMPARE(points.yExtent(), (std::optional<std::pair<double, double>>({-2, -2})));
}

QTEST_MAIN(TestXYPoints)
#include "tst_xypoints.moc"
