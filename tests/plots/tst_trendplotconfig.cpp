/*
 * Checks how a trend plot's settings travel between a config object and JSON. Most tests start
 * from a default config, feed it a small object through load() and compare fields or the whole
 * toJson() output with what is expected. Because load() changes only what it accepts, toJson() of
 * an untouched config serves as the reference for refused input. The round trip goes on through
 * JSON text, and the marker list has its own rules for malformed entries.
 */
#include "plots/trendplotconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTrendPlotConfig : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryKeyWithDefaults()
    {
        const QJsonObject json = TrendPlotConfig().toJson();
        // Whole objects are compared, so a missing key, an extra key or a changed default all fail
        // here.
        const QJsonObject expected{
            {u"timeWindowMs"_s, 10000},
            {u"margin"_s, 6},
            {u"autoscale"_s, true},
            {u"yMin"_s, -1.0},
            {u"yMax"_s, 1.0},
            {u"showGrid"_s, true},
            {u"gridLines"_s, 5},
            {u"leftAxis"_s, 40},
            {u"bottomPad"_s, 20},
            {u"sampleAndHold"_s, true},
            {u"markers"_s, QJsonArray()},
        };
        QCOMPARE(json, expected);
    }

    void roundTrip()
    {
        TrendPlotConfig config;
        // Each setting differs from its default, so a key that is not written or not read back
        // shows up as the default in the reloaded config.
        config.timeWindowMs = 2500;
        config.margin = 3;
        config.autoscale = false;
        config.yMin = -7.25;
        config.yMax = 12.5;
        config.showGrid = false;
        config.gridLines = 8;
        config.leftAxis = 55;
        config.bottomPad = 14;
        config.sampleAndHold = false;
        // The first time does not fit in 32 bits, so it also shows that marker times keep their
        // full width through JSON.
        config.markers = {{TrendPlotConfig::Marker::Screen, 1700000000123, 0.25, u"start"_s},
                          {TrendPlotConfig::Marker::Data, 4500, 0.0, QString()}};
        // Through text, as a layout file carries it.
        const QJsonObject reread =
            QJsonDocument::fromJson(QJsonDocument(config.toJson()).toJson()).object();
        TrendPlotConfig loaded;
        loaded.load(reread);
        QCOMPARE(loaded.toJson(), config.toJson());
        // Compared directly as well, because a marker field that toJson() left out would be absent
        // from both sides of the comparison above.
        QCOMPARE(loaded.markers, config.markers);
    }

    void wrongTypesKeepCurrent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A fraction is refused, not cut to 1500.
        QTest::newRow("window fraction") << u"timeWindowMs"_s << QJsonValue(1500.5);
        QTest::newRow("window string") << u"timeWindowMs"_s << QJsonValue(u"1500"_s);
        QTest::newRow("window beyond int") << u"timeWindowMs"_s << QJsonValue(1e12);
        QTest::newRow("margin bool") << u"margin"_s << QJsonValue(true);
        // Unlike sampleAndHold, which takes numbers too, autoscale accepts only a real boolean.
        QTest::newRow("autoscale number") << u"autoscale"_s << QJsonValue(0);
        QTest::newRow("yMin string") << u"yMin"_s << QJsonValue(u"3"_s);
        QTest::newRow("yMax null") << u"yMax"_s << QJsonValue(QJsonValue::Null);
        QTest::newRow("showGrid string") << u"showGrid"_s << QJsonValue(u"false"_s);
        QTest::newRow("gridLines fraction") << u"gridLines"_s << QJsonValue(2.5);
        QTest::newRow("leftAxis array") << u"leftAxis"_s << QJsonValue(QJsonArray{1});
        QTest::newRow("bottomPad string") << u"bottomPad"_s << QJsonValue(u"9"_s);
        QTest::newRow("sampleAndHold string") << u"sampleAndHold"_s << QJsonValue(u"no"_s);
    }
    void wrongTypesKeepCurrent()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        TrendPlotConfig config;
        config.load(QJsonObject{{key, value}});
        // Comparing every key also proves that the refused value disturbed no other setting.
        QCOMPARE(config.toJson(), TrendPlotConfig().toJson());
    }

    void acceptedValues()
    {
        TrendPlotConfig config;
        config.load(QJsonObject{{u"timeWindowMs"_s, 1500.0},
                                {u"sampleAndHold"_s, false},
                                {u"gridLines"_s, 0},
                                {u"unknown"_s, 5}});
        QCOMPARE(config.timeWindowMs, 1500);
        QCOMPARE(config.sampleAndHold, false);
        QCOMPARE(config.gridLines, 0); // not range-checked; drawing copes
        // Any nonzero number counts as true. The flag is false before this load and true before
        // the next, so each load has to change it.
        config.load(QJsonObject{{u"sampleAndHold"_s, 2}});
        QCOMPARE(config.sampleAndHold, true);
        config.load(QJsonObject{{u"sampleAndHold"_s, 0}});
        QCOMPARE(config.sampleAndHold, false);
    }

    void markerObjects()
    {
        TrendPlotConfig config;
        config.load(
            QJsonObject{{u"markers"_s, QJsonArray{
                                           QJsonObject{{u"kind"_s, u"Screen"_s},
                                                       {u"t"_s, 1234.9},
                                                       {u"xFrac"_s, 1.5},
                                                       {u"label"_s, 7}},
                                           QJsonObject{{u"kind"_s, u"screen"_s}, {u"t"_s, -20.7}},
                                           QJsonObject{},
                                           u"not an object"_s,
                                       }}});
        using M = TrendPlotConfig::Marker;
        // Times are cut toward zero: 1234.9 gives 1234 and -20.7 gives -20, not -21. Kinds match
        // by exact case, so "Screen" falls back to Data while "screen" is recognised. A fraction
        // of 1.5 is kept unclamped, and a label that is no string becomes empty. An entry that is
        // not an object still yields a default marker, so the list keeps its length.
        const QList<M> expected{
            {M::Data, 1234, 1.5, QString()},
            {M::Screen, -20, 0.0, QString()},
            {M::Data, 0, 0.0, QString()},
            {M::Data, 0, 0.0, QString()},
        };
        QCOMPARE(config.markers, expected);

        // Absent keeps them; present but not an array empties them.
        config.load(QJsonObject{{u"margin"_s, 2}});
        QCOMPARE(config.markers.size(), 4);
        config.load(QJsonObject{{u"markers"_s, 5}});
        QVERIFY(config.markers.isEmpty());
    }
};

QTEST_MAIN(TestTrendPlotConfig)
#include "tst_trendplotconfig.moc"
