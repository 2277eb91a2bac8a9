/*
 * Checks how the settings of an XY plot are written to JSON and read back. load() takes each key
 * by itself: a value of the wrong type, a missing key or a bound that is not finite leaves the
 * current setting alone, while a whole number of points outside the allowed range is moved to the
 * nearest limit. The tests compare whole configs with == where every setting matters and single
 * fields where only one is at stake.
 */
#include "plots/xyplotconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestXYPlotConfig : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryKeyWithDefaults()
    {
        // The complete key set is fixed here, so adding, renaming or dropping a key in toJson()
        // has to be matched in this list.
        const QJsonObject expected{
            {u"xSignal"_s, QString()}, {u"ySignal"_s, QString()}, {u"autoScaleX"_s, true},
            {u"autoScaleY"_s, true},   {u"xMin"_s, -1.0},         {u"xMax"_s, 1.0},
            {u"yMin"_s, -1.0},         {u"yMax"_s, 1.0},          {u"maxPoints"_s, 2000},
            {u"drawLines"_s, false},   {u"showGrid"_s, true},
        };
        QCOMPARE(XYPlotConfig().toJson(), expected);
    }

    void roundTrip()
    {
        XYPlotConfig config;
        // No setting keeps its default, so one that is lost on the way makes the comparison fail.
        // maxPoints sits at the upper limit and must pass unchanged.
        config.xSignal = u"rpm"_s;
        config.ySignal = u"torque"_s;
        config.autoScaleX = false;
        config.autoScaleY = false;
        config.xMin = -12.5;
        config.xMax = 7000.25;
        config.yMin = 0.125;
        config.yMax = 1e9;
        config.maxPoints = 200000;
        config.drawLines = true;
        config.showGrid = false;
        // Through text, as a layout file carries it.
        const QJsonObject reread =
            QJsonDocument::fromJson(QJsonDocument(config.toJson()).toJson()).object();
        XYPlotConfig loaded;
        loaded.load(reread);
        QVERIFY(loaded == config);
    }

    void wrongTypesKeepCurrent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("xSignal number") << u"xSignal"_s << QJsonValue(3);
        // An array is not unwrapped, even when it holds a single usable string.
        QTest::newRow("ySignal array") << u"ySignal"_s << QJsonValue(QJsonArray{u"rpm"_s});
        // Flags take only booleans here: neither 0 nor, for drawLines below, 1 is converted.
        QTest::newRow("autoScaleX number") << u"autoScaleX"_s << QJsonValue(0);
        QTest::newRow("autoScaleY string") << u"autoScaleY"_s << QJsonValue(u"false"_s);
        QTest::newRow("xMin string") << u"xMin"_s << QJsonValue(u"3"_s);
        QTest::newRow("xMax null") << u"xMax"_s << QJsonValue(QJsonValue::Null);
        QTest::newRow("yMin bool") << u"yMin"_s << QJsonValue(true);
        QTest::newRow("yMax object") << u"yMax"_s << QJsonValue(QJsonObject());
        // A fraction is refused as a wrong type and not rounded, whereas whole numbers out of
        // range are clamped, see maxPointsBroughtIntoRange.
        QTest::newRow("maxPoints fraction") << u"maxPoints"_s << QJsonValue(100.5);
        QTest::newRow("maxPoints string") << u"maxPoints"_s << QJsonValue(u"100"_s);
        QTest::newRow("drawLines number") << u"drawLines"_s << QJsonValue(1);
        QTest::newRow("showGrid string") << u"showGrid"_s << QJsonValue(u"no"_s);
    }
    void wrongTypesKeepCurrent()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        XYPlotConfig config;
        // Values other than the defaults let the comparison tell keeping the current setting from
        // resetting it: a reset would turn "rpm" into an empty string and 50 into 2000.
        config.xSignal = u"rpm"_s;
        config.ySignal = u"boost"_s;
        config.maxPoints = 50;
        const XYPlotConfig before = config;
        config.load(QJsonObject{{key, value}});
        QVERIFY(config == before);
        // An object without any keys changes nothing either.
        config.load(QJsonObject());
        QVERIFY(config == before);
    }

    // The ring needs one slot and no more than the form allows, however
    // large the number a file holds.
    void maxPointsBroughtIntoRange_data()
    {
        // The column is a double because several rows exceed int. Limiting has to happen before
        // the conversion, since converting a double that int cannot hold is undefined.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("maxPoints");
        QTest::newRow("zero") << 0.0 << 1;
        QTest::newRow("negative") << -5.0 << 1;
        // Far below int still ends at 1, the same as any other number under the minimum.
        QTest::newRow("below int") << -1e12 << 1;
        QTest::newRow("one") << 1.0 << 1;
        QTest::newRow("inside") << 12345.0 << 12345;
        QTest::newRow("form maximum") << 200000.0 << 200000;
        QTest::newRow("beyond the form") << 200001.0 << 200000;
        QTest::newRow("beyond int") << 1e20 << 200000;
        QTest::newRow("largest double") << 1.7976931348623157e308 << 200000;
    }
    void maxPointsBroughtIntoRange()
    {
        // Seventeen significant digits are enough to carry any double through text and back
        // unchanged, including the largest one in the last row.
        QFETCH(double, value);
        QFETCH(int, maxPoints);
        // Through text, so the number is what a file would hold.
        const QByteArray text = "{\"maxPoints\": " + QByteArray::number(value, 'g', 17) + '}';
        XYPlotConfig config;
        config.load(QJsonDocument::fromJson(text).object());
        QCOMPARE(config.maxPoints, maxPoints);
    }

    // Bounds that are no finite number keep the current value, so no range
    // of the plot starts from an infinity.
    void nonFiniteBoundsKeepCurrent()
    {
        XYPlotConfig config;
        const double inf = std::numeric_limits<double>::infinity();
        // Here the values are put into the object directly, without passing the JSON parser.
        config.load(QJsonObject{{u"xMin"_s, -inf}, {u"xMax"_s, inf}, {u"yMin"_s, qQNaN()}});
        QCOMPARE(config.xMin, -1.0);
        QCOMPARE(config.xMax, 1.0);
        QCOMPARE(config.yMin, -1.0);
        // A file's 1e999 reads as no number either.
        config.load(QJsonDocument::fromJson("{\"yMax\": 1e999, \"xMin\": -2e308}").object());
        // Both numbers exceed what a double can hold, about 1.8e308 in magnitude, so both bounds
        // stay at their defaults.
        QCOMPARE(config.yMax, 1.0);
        QCOMPARE(config.xMin, -1.0);
    }
};

QTEST_MAIN(TestXYPlotConfig)
#include "tst_xyplotconfig.moc"
