/*
 * Checks an analog gauge from two sides: through its getters and by reading pixels back from
 * images it renders. The pixel checks rest on fixed geometry, in which the dial fills the largest
 * centred square and the needle sweeps 270 degrees, from -135 at the minimum to +135 at the
 * maximum. Tests that need a gauge build their own, so table rows share no state. The exception in
 * style is the kept-drawing test, which takes one gauge through a chain of changes where the order
 * of the steps matters.
 */
#include "widgets/analoggaugewidget.h"

#include "captionchecks.h"
#include "common/formrows.h"
#include "keptdrawing.h"
#include "pixelprobe.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared and pairs a slot with its table by name, so
// renaming one means renaming its _data partner too. Q_OBJECT inside a .cpp file also needs the
// .moc include at the end.
class TestAnalogGaugeWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The text bands and label columns checked
    // below are fixed pixel positions, which hold only for one known font.
    void initTestCase() { PixelProbe::useFixedFont(); }

    void defaults();
    void needleDirection_data();
    void needleDirection();
    void dialCentred_data();
    void dialCentred();
    void caption_data();
    void caption();
    void dialFollowsRangeAndSize();
    void tickLabels_data();
    void tickLabels();
    void wideLabelsStayInsideTheDial();
    void loadConfig_data();
    void loadConfig();
    void configForm();
};

namespace {
// These must match the colours the gauge paints its needle and face with, since the tests find
// both parts by colour alone.
const QColor needleRed(255, 0, 0);
const QColor faceGrey(192, 192, 192);

// The needle's direction in a gauge drawn at 200 x 200 (dial radius 100 px
// around (100, 100)), in degrees clockwise from straight up, or NaN if no red
// is found on the circle of radius 45 px.
double measuredNeedleAngle(const QImage &image)
{
    const auto red = PixelProbe::isColour(needleRed, 60);
    double sx = 0;
    double sy = 0;
    int hits = 0;
    // Half-degree steps move about 0.4 px along this circle, so the needle cannot slip between two
    // samples. A pixel sampled twice only weighs a little more in the mean. Summing sines and
    // cosines instead of angles gives a proper mean direction even for hits on both sides of the
    // 180 degree seam.
    for (int step = 0; step < 720; ++step) {
        const double a = qDegreesToRadians(step / 2.0);
        const int x = qRound(100 + 45 * std::sin(a));
        const int y = qRound(100 - 45 * std::cos(a));
        if (red(image.pixel(x, y))) {
            sx += std::sin(a);
            sy += std::cos(a);
            ++hits;
        }
    }
    // Without this check atan2(0, 0) would give 0, and a gauge with no needle would pass as one
    // pointing straight up.
    if (hits == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The sine sum goes first, the reverse of the usual y, x order, so that 0 is up and angles
    // grow clockwise: a needle pointing right has sx > 0 and sy near 0, which gives +90.
    return qRadiansToDegrees(std::atan2(sx, sy));
}

// QWidget::resize does not go below the minimum size, so the minimum has to be cleared before
// rendering. Otherwise a small gauge could come out larger than asked and the expected pixel
// positions would no longer fit. The gauge keeps the cleared minimum afterwards.
QImage renderGauge(AnalogGaugeWidget &gauge, const QSize &size)
{
    // On the canvas the item decides the size, down to 80 x 60.
    gauge.setMinimumSize(0, 0);
    return PixelProbe::render(gauge, size);
}
} // namespace

void TestAnalogGaugeWidget::defaults()
{
    AnalogGaugeWidget gauge;
    QCOMPARE(gauge.value(), 0.0);
    QCOMPARE(gauge.minimum(), 0.0);
    QCOMPARE(gauge.maximum(), 100.0);
    gauge.resize(230, 170);
    // The hint is expected to follow the current size rather than a fixed preference.
    QCOMPARE(gauge.sizeHint(), QSize(230, 170));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(gauge.saveConfig(), (QJsonObject{{u"min"_s, 0}, {u"max"_s, 100}}));
    QVERIFY(AnalogGaugeWidget::selfRegistered());

    // The own single name is kept apart from the signal list.
    gauge.setSignalName(u"speed"_s);
    QCOMPARE(gauge.signalName(), u"speed"_s);
    QVERIFY(gauge.signalNames().isEmpty());
}

// The expected angle is -135 + 270 * (value - minimum) / (maximum - minimum), with the value first
// clamped into the range; "shown" is that clamped value. For -25 in -40 to -20 the fraction is 15
// / 20 = 0.75, which gives 67.5.
void TestAnalogGaugeWidget::needleDirection_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("angle");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("minimum") << 0.0 << 100.0 << 0.0 << 0.0 << -135.0;
    QTest::newRow("middle") << 0.0 << 100.0 << 50.0 << 50.0 << 0.0;
    QTest::newRow("maximum") << 0.0 << 100.0 << 100.0 << 100.0 << 135.0;
    QTest::newRow("quarter") << 0.0 << 100.0 << 25.0 << 25.0 << -67.5;
    QTest::newRow("above clamps") << 0.0 << 100.0 << 150.0 << 100.0 << 135.0;
    QTest::newRow("below clamps") << 0.0 << 100.0 << -5.0 << 0.0 << -135.0;
    // NaN compares false with both bounds, so an ordinary clamp need not catch it; the gauge has
    // to turn it into the minimum.
    QTest::newRow("NaN rests at the start") << 0.0 << 100.0 << nan << 0.0 << -135.0;
    QTest::newRow("negative range") << -40.0 << -20.0 << -25.0 << -25.0 << 67.5;
    QTest::newRow("reversed start") << 100.0 << 0.0 << 100.0 << 100.0 << -135.0;
    QTest::newRow("reversed end") << 100.0 << 0.0 << 0.0 << 0.0 << 135.0;
    // The same formula covers a reversed range: (75 - 100) / (0 - 100) = 0.25, a quarter of the
    // sweep from the left. Clamping, however, must sort the ends first, so in the next row -30
    // becomes 0, the end of the sweep.
    QTest::newRow("reversed travels backwards") << 100.0 << 0.0 << 75.0 << 75.0 << -67.5;
    QTest::newRow("reversed clamps") << 100.0 << 0.0 << -30.0 << 0.0 << 135.0;
    // With both ends equal the fraction would divide by zero. The needle is expected at the start
    // of the sweep instead, and the value is pinned to the single number left in the range.
    QTest::newRow("empty range") << 50.0 << 50.0 << 50.0 << 50.0 << -135.0;
    QTest::newRow("empty range, value beyond") << 50.0 << 50.0 << 80.0 << 50.0 << -135.0;
}

// -135 degrees (lower left) at the minimum, straight up in the middle, +135
// (lower right) at the maximum.
void TestAnalogGaugeWidget::needleDirection()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(double, shown);
    QFETCH(double, angle);

    AnalogGaugeWidget gauge;
    // The range goes in before the value, because clamping happens when a value arrives and not
    // when the range changes.
    gauge.loadConfig(QJsonObject{{u"min"_s, minimum}, {u"max"_s, maximum}});
    gauge.setValueForSignalAt(u"speed"_s, value, 12.5);
    QCOMPARE(gauge.value(), shown);
    QVERIFY(!std::isnan(gauge.needleAngle()));
    QCOMPARE(gauge.needleAngle(), angle);

    const double measured = measuredNeedleAngle(renderGauge(gauge, QSize(200, 200)));
    // A plain difference is enough, as the expected angles stay within 135 degrees of straight up,
    // well away from the jump at 180. A measured NaN makes the comparison false, so a missing
    // needle fails here.
    QVERIFY2(qAbs(measured - angle) <= 2.0,
             qPrintable(u"needle at %1 degrees, expected %2"_s.arg(measured).arg(angle)));
}

void TestAnalogGaugeWidget::dialCentred_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("wide") << QSize(300, 150);
    QTest::newRow("tall") << QSize(150, 300);
    QTest::newRow("square") << QSize(200, 200);
    QTest::newRow("smallest item") << QSize(80, 60);
    QTest::newRow("full screen") << QSize(1920, 1080);
}

// The dial is the largest square that fits, centred; the rest is left free.
void TestAnalogGaugeWidget::dialCentred()
{
    QFETCH(QSize, size);

    AnalogGaugeWidget gauge;
    const QImage image = renderGauge(gauge, size);
    const int side = std::min(size.width(), size.height());
    // For 300 x 150 the side is 150 and the square starts at x 75, ending at 224, since
    // QRect::right() is left + width - 1. The tolerance of 2 px below leaves room for the edge of
    // the face.
    const QRect expected((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    const QRect face = PixelProbe::bounds(image, PixelProbe::isColour(faceGrey, 2));
    const QString where =
        u"face at %1,%2 %3x%4"_s.arg(face.x()).arg(face.y()).arg(face.width()).arg(face.height());
    QVERIFY2(qAbs(face.left() - expected.left()) <= 2 && qAbs(face.right() - expected.right()) <= 2,
             qPrintable(where));
    QVERIFY2(qAbs(face.top() - expected.top()) <= 2 && qAbs(face.bottom() - expected.bottom()) <= 2,
             qPrintable(where));

    // The hub sits at the centre of the widget.
    QCOMPARE(QColor(image.pixel(size.width() / 2, size.height() / 2)), QColor(Qt::black));
}

// The shared rows must supply the columns "entries", "labelLine" and "nameLine", which the test
// fetches by name.
void TestAnalogGaugeWidget::caption_data()
{
    CaptionChecks::addRows();
}

// In a 200 x 300 gauge the dial fills y 50 to 250; the label line is centred
// on y 265 and the name line on y 280 below it.
void TestAnalogGaugeWidget::caption()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, labelLine);
    QFETCH(bool, nameLine);

    AnalogGaugeWidget gauge;
    gauge.setSignalNames(entries);
    const QImage image = renderGauge(gauge, QSize(200, 300));

    // The bands cover y 257 to 268 and 274 to 285, with a gap between them so that ink of one line
    // is not counted for the other.
    const QRect labelBand(0, 257, 200, 12);
    const QRect nameBand(0, 274, 200, 12);
    CaptionChecks::verifyLines(image, labelBand, nameBand, labelLine, nameLine);
    // Without entries the whole strip below the dial must stay free of dark pixels. The dial's
    // last row is 249, so the strip starts just clear of it.
    if (entries.isEmpty())
        QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, QRect(0, 251, 200, 49)), 0);
}

// The dial and caption kept between paints follow every change of range,
// size, caption and palette, and survive values unchanged: each rendering
// equals that of a fresh gauge in the same state drawing everything afresh.
void TestAnalogGaugeWidget::dialFollowsRangeAndSize()
{
    using Gauge = KeptDrawing<AnalogGaugeWidget>;
    // The sizes are captured by value because the returned function runs after this call has
    // ended.
    const auto resize = [](int w, int h) {
        return [w, h](AnalogGaugeWidget &gauge) {
            gauge.setMinimumSize(0, 0);
            gauge.resize(w, h);
        };
    };
    Gauge gauge;
    gauge.check("first paint", resize(200, 200));
    const QImage first = Gauge::render(gauge.kept());
    gauge.check("value", [](AnalogGaugeWidget &g) { g.setValue(40); });
    // Guards the comparisons themselves: if the value had no effect on the picture, matching
    // renderings would prove little. Going from 0 to 40 turns the needle from -135 to -27 degrees.
    QVERIFY(Gauge::render(gauge.kept()) != first);
    gauge.check("painted again");
    gauge.check("range", [](AnalogGaugeWidget &g) {
        g.loadConfig(QJsonObject{{u"min"_s, -10}, {u"max"_s, 10}});
        g.setValue(4);
    });
    gauge.check("size", resize(260, 260));
    gauge.check("range from the form", [](AnalogGaugeWidget &g) {
        auto *dialog = new QWidget;
        auto *form = new QFormLayout(dialog);
        g.buildConfigForm(form, dialog);
        FormRows::field<QDoubleSpinBox>(form, u"Min Value:"_s)->setValue(0);
        FormRows::field<QDoubleSpinBox>(form, u"Max Value:"_s)->setValue(100);
        g.applyConfigForm();
        delete dialog;
    });
    // The gauge is still 260 x 260 here, so the dial leaves no strip below it for the caption. The
    // next step makes room, and the caption set earlier has to appear then.
    gauge.check("caption",
                [](AnalogGaugeWidget &g) { g.setSignalNames({u"speed : Vehicle speed"_s}); });
    gauge.check("taller, the caption shows", resize(200, 300));
    gauge.check("another caption",
                [](AnalogGaugeWidget &g) { g.setSignalNames({u"rpm : Engine speed"_s}); });
    gauge.check("value under the caption", [](AnalogGaugeWidget &g) { g.setValue(99); });
    // The dial's side stays 200 but its top moves from y 50 to 60, so a kept drawing reused on the
    // strength of the dial's size alone would land in the wrong place.
    gauge.check("taller still, the dial as large", resize(200, 320));
    gauge.check("window colour", Gauge::windowColour(QColor(230, 240, 200)));
    gauge.check("translucent window", Gauge::windowColour(QColor(200, 40, 40, 120)), false);
    gauge.check(
        "value on a translucent window", [](AnalogGaugeWidget &g) { g.setValue(10); }, false);
    gauge.check("opaque again", Gauge::windowColour(QColor(40, 40, 90)));
}

// Eleven labels run from minimum to maximum in tenths of the range. The number of decimals follows
// the width of the range, not the size of its ends: two at a width of 2, one at 20, none at 30.
void TestAnalogGaugeWidget::tickLabels_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("0 to 100, no decimals")
        << 0.0 << 100.0 << QStringList{u"0"_s,  u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s,
                                       u"60"_s, u"70"_s, u"80"_s, u"90"_s, u"100"_s};
    QTest::newRow("0 to 2, two decimals")
        << 0.0 << 2.0
        << QStringList{u"0.00"_s, u"0.20"_s, u"0.40"_s, u"0.60"_s, u"0.80"_s, u"1.00"_s,
                       u"1.20"_s, u"1.40"_s, u"1.60"_s, u"1.80"_s, u"2.00"_s};
    QTest::newRow("-10 to 10, one decimal")
        << -10.0 << 10.0
        << QStringList{u"-10.0"_s, u"-8.0"_s, u"-6.0"_s, u"-4.0"_s, u"-2.0"_s, u"0.0"_s,
                       u"2.0"_s,   u"4.0"_s,  u"6.0"_s,  u"8.0"_s,  u"10.0"_s};
    QTest::newRow("0 to 0.3") << 0.0 << 0.3
                              << QStringList{u"0.00"_s, u"0.03"_s, u"0.06"_s, u"0.09"_s,
                                             u"0.12"_s, u"0.15"_s, u"0.18"_s, u"0.21"_s,
                                             u"0.24"_s, u"0.27"_s, u"0.30"_s};
    QTest::newRow("-1 to 1, zero without sign")
        << -1.0 << 1.0
        << QStringList{u"-1.00"_s, u"-0.80"_s, u"-0.60"_s, u"-0.40"_s, u"-0.20"_s, u"0.00"_s,
                       u"0.20"_s,  u"0.40"_s,  u"0.60"_s,  u"0.80"_s,  u"1.00"_s};
    // Stepping by 0.06 from -0.3 can leave a tiny remainder instead of an exact zero in the
    // middle, which could print as "-0.00" if it were negative.
    QTest::newRow("-0.3 to 0.3, near-zero middle snaps")
        << -0.3 << 0.3
        << QStringList{u"-0.30"_s, u"-0.24"_s, u"-0.18"_s, u"-0.12"_s, u"-0.06"_s, u"0.00"_s,
                       u"0.06"_s,  u"0.12"_s,  u"0.18"_s,  u"0.24"_s,  u"0.30"_s};
    QTest::newRow("range 20 still one decimal")
        << 0.0 << 20.0
        << QStringList{u"0.0"_s,  u"2.0"_s,  u"4.0"_s,  u"6.0"_s,  u"8.0"_s, u"10.0"_s,
                       u"12.0"_s, u"14.0"_s, u"16.0"_s, u"18.0"_s, u"20.0"_s};
    QTest::newRow("range 30 whole numbers")
        << 0.0 << 30.0 << QStringList{u"0"_s,  u"3"_s,  u"6"_s,  u"9"_s,  u"12"_s, u"15"_s,
                                      u"18"_s, u"21"_s, u"24"_s, u"27"_s, u"30"_s};
    // The step is 0.125, so every second label falls exactly on a half: -1.125 must give -1.13,
    // where rounding halves to even would give -1.12.
    QTest::newRow("halves round away from zero")
        << -1.25 << 0.0
        << QStringList{u"-1.25"_s, u"-1.13"_s, u"-1.00"_s, u"-0.88"_s, u"-0.75"_s, u"-0.63"_s,
                       u"-0.50"_s, u"-0.38"_s, u"-0.25"_s, u"-0.13"_s, u"0.00"_s};
    QTest::newRow("empty range") << 5.0 << 5.0 << QStringList(11, u"5.00"_s);
}

void TestAnalogGaugeWidget::tickLabels()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QStringList, labels);

    QCOMPARE(AnalogGaugeWidget::tickLabels(minimum, maximum), labels);
}

// Labels of a wide negative range shrink to their slots on the dial instead of
// running into each other or past the face.
void TestAnalogGaugeWidget::wideLabelsStayInsideTheDial()
{
    AnalogGaugeWidget gauge;
    // The tenth is 100000, so the sixth label, at the top, is -100000 + 5 * 100000 = 400000.
    gauge.loadConfig(QJsonObject{{u"min"_s, -100000}, {u"max"_s, 900000}});
    const QImage image = renderGauge(gauge, QSize(200, 200));

    // No label ink between the leftmost label and the face's left edge, and
    // the top label ("400000") stays between its neighbours' columns.
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, QRect(0, 95, 12, 10)), 0);
    const QRect topLabel = PixelProbe::bounds(image, PixelProbe::isDark, QRect(60, 24, 80, 9));
    // Its box spans x 85 to 114; a label cut at the box would touch both ends.
    QVERIFY2(topLabel.left() > 85 && topLabel.right() < 114,
             qPrintable(u"top label from %1 to %2"_s.arg(topLabel.left()).arg(topLabel.right())));
    QVERIFY2(qAbs(topLabel.center().x() - 100) <= 2,
             qPrintable(u"top label centred on %1"_s.arg(topLabel.center().x())));
}

// The range is taken over only when both keys are present and both are numbers; otherwise the old
// pair stays whole. "only min" therefore does not end up as 5 to 20, although that would be a
// valid range.
void TestAnalogGaugeWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // Every row starts from 10 to 20 with the value 15.
    QTest::newRow("empty object") << QJsonObject() << 10.0 << 20.0;
    QTest::newRow("both keys") << QJsonObject{{u"min"_s, 0.5}, {u"max"_s, 1.5}} << 0.5 << 1.5;
    QTest::newRow("negative range")
        << QJsonObject{{u"min"_s, -50}, {u"max"_s, -10}} << -50.0 << -10.0;
    QTest::newRow("reversed") << QJsonObject{{u"min"_s, 100}, {u"max"_s, 0}} << 100.0 << 0.0;
    QTest::newRow("only min") << QJsonObject{{u"min"_s, 5}} << 10.0 << 20.0;
    QTest::newRow("only max") << QJsonObject{{u"max"_s, 50}} << 10.0 << 20.0;
    QTest::newRow("min as string")
        << QJsonObject{{u"min"_s, u"0"_s}, {u"max"_s, 50}} << 10.0 << 20.0;
    QTest::newRow("max as boolean") << QJsonObject{{u"min"_s, 0}, {u"max"_s, true}} << 10.0 << 20.0;
    QTest::newRow("unknown keys ignored")
        << QJsonObject{{u"minimum"_s, 0}, {u"maximum"_s, 5}} << 10.0 << 20.0;
}

void TestAnalogGaugeWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    AnalogGaugeWidget gauge;
    gauge.loadConfig(QJsonObject{{u"min"_s, 10}, {u"max"_s, 20}});
    gauge.setValue(15);
    gauge.loadConfig(config);
    QCOMPARE(gauge.minimum(), minimum);
    QCOMPARE(gauge.maximum(), maximum);
    // The value stays 15 even where the new range excludes it, as with 0.5 to 1.5.
    QCOMPARE(gauge.value(), 15.0); // kept until the next value

    const QJsonObject saved = gauge.saveConfig();
    QCOMPARE(saved, (QJsonObject{{u"min"_s, minimum}, {u"max"_s, maximum}}));
    // A fresh gauge starts at 0 to 100, a range none of the rows ends with, so equal output shows
    // that the saved values were really read.
    AnalogGaugeWidget reloaded;
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestAnalogGaugeWidget::configForm()
{
    AnalogGaugeWidget gauge;
    gauge.loadConfig(QJsonObject{{u"min"_s, -5}, {u"max"_s, 2.25}});

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    gauge.buildConfigForm(form, dialog);
    const QStringList rowNames{u"Min Value:"_s, u"Max Value:"_s};
    QCOMPARE(FormRows::labels(form), rowNames);
    QList<QDoubleSpinBox *> edits;
    for (const QString &row : rowNames) {
        auto *edit = FormRows::field<QDoubleSpinBox>(form, row);
        QVERIFY(edit);
        // The dialog owns the editors, so deleting it destroys them while the gauge still exists.
        QCOMPARE(edit->parent(), dialog);
        edits << edit;
    }
    QCOMPARE(edits.at(0)->value(), -5.0);
    QCOMPARE(edits.at(1)->value(), 2.3); // shown with one decimal

    gauge.setValue(1);
    edits.at(0)->setValue(-20);
    edits.at(1)->setValue(40);
    gauge.applyConfigForm();
    QCOMPARE(gauge.minimum(), -20.0);
    QCOMPARE(gauge.maximum(), 40.0);
    QCOMPARE(gauge.value(), 1.0);

    // Without both editors nothing is read back.
    edits.at(0)->setValue(0);
    delete edits.at(1);
    gauge.applyConfigForm();
    QCOMPARE(gauge.minimum(), -20.0);
    delete dialog;
    // Applying once more after the dialog has gone must neither touch the destroyed editors nor
    // change the range.
    gauge.applyConfigForm();
    QCOMPARE(gauge.maximum(), 40.0);
}

QTEST_MAIN(TestAnalogGaugeWidget)
#include "tst_analoggaugewidget.moc"
