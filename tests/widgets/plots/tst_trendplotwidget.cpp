#include "canvas/dashboarditem.h"
#include "common/formrows.h"
#include "plots/trendcurve.h"
#include "plots/trendscale.h"
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendplotwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <memory>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {
QImage render(TrendPlotWidget &plot)
{
    QImage image(plot.size(), QImage::Format_ARGB32);
    plot.render(&image);
    return image;
}

bool isCurveColour(QRgb pixel, const QColor &colour, int tolerance = 60)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
           && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Rows in column x whose pixel is close to the colour.
QList<int> rowsOf(const QImage &image, int x, const QColor &colour, int top, int bottom)
{
    QList<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (isCurveColour(image.pixel(x, y), colour))
            rows.append(y);
    return rows;
}

// The column lines of TrendCurve::columnLinearLines, built plainly from the
// literal points of every sample: per run of points on one column a vertical
// line over their extent, and a join from the last point of a column to the
// first of the next unless both ends lie strictly inside both columns' spans.
QList<QLine> linearColumnsOf(const QList<QPoint> &points)
{
    QList<QLine> lines;
    const qsizetype n = points.size();
    int previousLow = 0;
    int previousHigh = 0;
    for (qsizetype i = 0; i < n;) {
        const int x = points[i].x();
        int low = points[i].y();
        int high = low;
        qsizetype j = i;
        while (j + 1 < n && points[j + 1].x() == x) {
            ++j;
            low = std::min(low, points[j].y());
            high = std::max(high, points[j].y());
        }
        if (i > 0) {
            const QPoint &from = points[i - 1];
            const QPoint &to = points[i];
            const int shareLow = std::max(low, previousLow);
            const int shareHigh = std::min(high, previousHigh);
            const bool covered = std::abs(to.x() - from.x()) <= 1 && from.y() > shareLow
                                 && from.y() < shareHigh && to.y() > shareLow && to.y() < shareHigh;
            if (!covered)
                lines.append(QLine(from, to));
        }
        if (low < high)
            lines.append(QLine(x, low, x, high));
        previousLow = low;
        previousHigh = high;
        i = j + 1;
    }
    return lines;
}

// The column lines of TrendCurve::columnStepLines, walked sample by sample:
// the pen starts at the last sample before the window (or the first), holds
// its height only when it moves right, and the jumps of each stay on one
// column merge into one vertical line.
QList<QLine> stepColumnsOf(const TrendHistory::Buffer &buffer, const TrendScale &scale)
{
    QList<QLine> lines;
    // Infinities are not drawn: the walk is over the other samples.
    QList<TrendHistory::Sample> drawn;
    for (const TrendHistory::Sample &sample : buffer)
        if (!std::isinf(sample.value))
            drawn.append(sample);
    if (drawn.isEmpty())
        return lines;
    const qint64 start = scale.windowStartMs();
    const qsizetype count = drawn.size();
    qsizetype j = 0;
    while (j < count && drawn[j].tMs < start)
        ++j;
    j = j == 0 ? 0 : j - 1;
    int cx = scale.xOfTime(std::max(drawn[j].tMs, start));
    int cy = scale.yOfValue(drawn[j].value);
    int low = cy;
    int high = cy;
    const auto flushColumn = [&] {
        if (low < high)
            lines.append(QLine(cx, low, cx, high));
    };
    for (qsizetype m = j + 1; m < count && drawn[m].tMs <= scale.windowEndMs(); ++m) {
        if (drawn[m].tMs < start)
            continue;
        const int x = scale.xOfTime(drawn[m].tMs);
        const int y = scale.yOfValue(drawn[m].value);
        if (x != cx) {
            flushColumn();
            if (x > cx)
                lines.append(QLine(cx, cy, x, cy));
            cx = x;
            low = high = cy;
        }
        low = std::min(low, y);
        high = std::max(high, y);
        cy = y;
    }
    flushColumn();
    if (cx < scale.plot().right())
        lines.append(QLine(cx, cy, scale.plot().right(), cy));
    return lines;
}

// The column form of a curve against the reference built from every sample.
void compareColumnsWithEverySample(const TrendHistory::Buffer &buffer, const TrendScale &scale,
                                   bool stepStyle, qsizetype leastLines)
{
    QList<QLine> expected;
    QList<QLine> lines;
    if (stepStyle) {
        expected = stepColumnsOf(buffer, scale);
        TrendCurve::columnStepLines(buffer, scale, lines);
    } else {
        QList<QPoint> points;
        TrendCurve::linearPoints(buffer, scale, points);
        expected = linearColumnsOf(points);
        TrendCurve::columnLinearLines(buffer, scale, lines);
    }
    QVERIFY2(expected.size() >= leastLines, qPrintable(QString::number(expected.size())));
    QCOMPARE(lines, expected);
}

// Times of the samples: in order, with the wall clock set back twice by 2.5 s
// (as a time server does), or with a stretch of a recording whose times run
// backwards.
// Zoomed: forward, drawn on a view of 2.5 s that ends 3 s before the last
// sample, as a frozen plot zoomed in shows it.
enum class Timeline { Forward, SetBack, RunningBackwards, Zoomed };

std::unique_ptr<TrendPlotWidget> externalPlot(const QStringList &names,
                                              const QJsonObject &config = {})
{
    auto plot = std::make_unique<TrendPlotWidget>();
    plot->setSignalNames(names);
    plot->loadConfig(config);
    plot->resize(400, 300);
    plot->setExternalClock(true);
    return plot;
}
} // namespace

class TestTrendPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setFont(QFont(u"DejaVu Sans"_s, 9)); }

    // Its type name and signal kind are in the factory's registration test.
    void timeStampedConsumerWithDefaultWindow()
    {
        TrendPlotWidget plot;
        QCOMPARE(static_cast<ITimeStampedConsumer *>(&plot),
                 qobject_cast<ITimeStampedConsumer *>(&plot));
        QVERIFY(qobject_cast<ITimeStampedConsumer *>(static_cast<QObject *>(&plot)));
        QCOMPARE(plot.timeWindowMs(), 10000);
    }

    void acceptsConfiguredSignalsOnly_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("delivered");
        QTest::addColumn<bool>("stored");
        QTest::newRow("bare name") << QStringList{u"rpm"_s} << u"rpm"_s << true;
        QTest::newRow("other signal") << QStringList{u"rpm"_s} << u"boost"_s << false;
        QTest::newRow("case differs") << QStringList{u"RPM"_s} << u"rpm"_s << false;
        QTest::newRow("labelled entry plots its signal")
            << QStringList{u"rpm : Engine speed"_s} << u"rpm"_s << true;
        QTest::newRow("padded entry") << QStringList{u"  rpm "_s} << u"rpm"_s << true;
    }
    void acceptsConfiguredSignalsOnly()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, delivered);
        QFETCH(bool, stored);
        const auto plot = externalPlot(entries);
        plot->setValueForSignalAt(delivered, 1.0, 1.0);
        QCOMPARE(plot->history().buffer(delivered) != nullptr, stored);
    }

    void stampsByClock()
    {
        TrendPlotWidget plot;
        plot.setSignalNames({u"a"_s});
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        plot.setValueForSignalAt(u"a"_s, 1.0, 5.0); // wall clock: tSec is not used
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const qint64 live = plot.history().buffer(u"a"_s)->back().tMs;
        QVERIFY(live >= before && live <= after);

        plot.clearData();
        QCOMPARE(plot.history().bufferCount(), 0);
        plot.setExternalClock(true);
        QCOMPARE(plot.nowMs(), qint64(0)); // never set: now is 0
        plot.setExternalTimeMs(7000);
        plot.setValueForSignalAt(u"a"_s, 2.0, 6.9999);
        plot.setValueForSignalAt(u"a"_s, 2.0, 6.9999); // playback delivers twice
        QCOMPARE(plot.history().buffer(u"a"_s)->size(), size_t(1));
        QCOMPARE(plot.history().buffer(u"a"_s)->back().tMs, qint64(6999));
    }

    void rewindAndMarkers()
    {
        auto plot = externalPlot(
            {u"a"_s}, {{u"sampleAndHold"_s, false},
                       {u"markers"_s,
                        QJsonArray{QJsonObject{{u"kind"_s, u"data"_s}, {u"t"_s, 1}},
                                   QJsonObject{{u"kind"_s, u"screen"_s}, {u"label"_s, u"s1"_s}},
                                   QJsonObject{{u"kind"_s, u"data"_s}, {u"t"_s, 2}},
                                   QJsonObject{{u"kind"_s, u"screen"_s}, {u"label"_s, u"s2"_s}}}}});
        for (qint64 t : {0, 5000, 9000, 12000, 20000}) {
            plot->setExternalTimeMs(t);
            plot->setValueForSignalAt(u"a"_s, double(t), double(t) / 1000.0);
        }
        plot->rewindTo(16000);
        // Pruned to 9000, 12000, 20000 while storing; the rewind drops 20000.
        QCOMPARE(plot->history().buffer(u"a"_s)->size(), size_t(2));
        QCOMPARE(plot->history().buffer(u"a"_s)->back().tMs, qint64(12000));
        QCOMPARE(plot->nowMs(), qint64(20000)); // rewinding does not move now

        plot->clearDataMarkers();
        QCOMPARE(plot->config().markers.size(), 2);
        QCOMPARE(plot->config().markers[0].label, u"s1"_s);
        QCOMPARE(plot->config().markers[1].label, u"s2"_s);
        QCOMPARE(plot->saveConfig().value(u"markers"_s).toArray().size(), 2);
    }

    // On the wall clock an idle plot moves on by itself: samples that left
    // the window are dropped without new values arriving. On the external
    // clock only the clock's owner moves it.
    void idlePlotFollowsTheWallClock()
    {
        TrendPlotWidget plot;
        plot.setSignalNames({u"a"_s});
        plot.loadConfig({{u"timeWindowMs"_s, 50}, {u"sampleAndHold"_s, false}});
        for (double v : {1.0, 2.0, 3.0})
            plot.setValueForSignalAt(u"a"_s, v, 0.0);
        QCOMPARE(plot.history().buffer(u"a"_s)->size(), size_t(3));
        QTRY_COMPARE(plot.history().buffer(u"a"_s)->size(), size_t(1));

        auto *timer = plot.findChild<QTimer *>();
        QVERIFY(timer);
        plot.setExternalClock(true);
        QVERIFY(!timer->isActive());
        plot.setExternalClock(false);
        QVERIFY(timer->isActive());
    }

    void emptyStates()
    {
        TrendPlotWidget plot;
        plot.resize(300, 200);
        const QImage empty = render(plot);
        const QRgb background = plot.palette().color(QPalette::Window).rgb();
        // "No signals" is drawn in the middle, nothing at the plot edges.
        QVERIFY(empty.pixel(46, 30) == background);
        bool textInMiddle = false;
        for (int x = 100; x < 200 && !textInMiddle; ++x)
            for (int y = 90; y < 110; ++y)
                textInMiddle |= empty.pixel(x, y) != background;
        QVERIFY(textInMiddle);

        plot.setSignalNames({u"a"_s});
        const QImage axes = render(plot);
        const QRgb axis = axes.pixel(46, 60); // left axis, antialiased across the pixel edge
        QVERIFY(axis != background && qRed(axis) == qGreen(axis) && qGreen(axis) == qBlue(axis));
        QVERIFY(plot.legendHits().isEmpty());

        plot.setMinimumSize(0, 0); // as when hosted: the item sets the minimum
        plot.resize(52, 56);       // no plot area left
        const QImage tiny = render(plot);
        for (int y = 0; y < tiny.height(); ++y)
            for (int x = 0; x < tiny.width(); ++x)
                QCOMPARE(tiny.pixel(x, y), background);
    }

    void gridAndWindowBelowOneDraw()
    {
        auto plot = externalPlot(
            {u"a"_s}, {{u"gridLines"_s, 0}, {u"timeWindowMs"_s, -5}, {u"sampleAndHold"_s, false}});
        plot->setExternalTimeMs(1000);
        plot->setValueForSignalAt(u"a"_s, 0.5, 1.0);
        const QImage image = render(*plot);
        // The right edge of the grid is drawn at the right edge of the plot.
        const QRect area = plot->plotRect();
        const QRgb grid = image.pixel(area.right(), area.top() + 40);
        QVERIFY(grid != plot->palette().color(QPalette::Window).rgb() && qRed(grid) == qBlue(grid));
        QCOMPARE(plot->saveConfig().value(u"timeWindowMs"_s).toInt(), -5);
    }

    // Grid lines by the hundred thousand from a layout file: the plot draws
    // as many as it can show, each where the loaded division puts it, and
    // saves the loaded value unchanged.
    void hugeGridLinesDrawWhatThePlotShows_data()
    {
        QTest::addColumn<int>("gridLines");
        QTest::newRow("100,000") << 100000;
        QTest::newRow("INT_MAX") << std::numeric_limits<int>::max();
    }
    void hugeGridLinesDrawWhatThePlotShows()
    {
        QFETCH(int, gridLines);
        auto plot = externalPlot({u"a"_s}, {{u"gridLines"_s, gridLines}});
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, 0.5, 1.0);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        const QRgb background = plot->palette().color(QPalette::Window).rgb();
        // Along a row through the plot, the grid's vertical lines stand
        // apart, with background between them.
        const int y = area.top() + area.height() / 3 + 1;
        QList<int> lines;
        for (int x = area.left() + 1; x < area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != background && qRed(pixel) == qBlue(pixel) && qRed(pixel) > 150)
                lines.append(x);
        }
        QVERIFY2(lines.size() > 10, qPrintable(QString::number(lines.size())));
        int backgroundRuns = 0;
        for (qsizetype k = 1; k < lines.size(); ++k)
            backgroundRuns += lines[k] - lines[k - 1] > 1;
        QVERIFY2(backgroundRuns > lines.size() / 3, qPrintable(QString::number(backgroundRuns)));
        QCOMPARE(plot->saveConfig().value(u"gridLines"_s).toInt(), gridLines);
    }

    void linearCurvePixels()
    {
        // Range 0..10 manual, 10 s window ending at 10 s: one ramp from 0 to 10.
        auto plot = externalPlot({u"a"_s}, {{u"sampleAndHold"_s, false},
                                            {u"autoscale"_s, false},
                                            {u"yMin"_s, 0.0},
                                            {u"yMax"_s, 10.0},
                                            {u"showGrid"_s, false}});
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, 0.0, 0.0);
        plot->setValueForSignalAt(u"a"_s, 10.0, 10.0);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        const TrendScale scale(area, 10000, 10000, 0, 10);
        for (double f : {0.25, 0.5, 0.75}) {
            const int x = scale.xForFraction(f);
            const QList<int> rows = rowsOf(image, x, Qt::black, area.top() + 30, area.bottom() - 2);
            QVERIFY2(!rows.isEmpty(), qPrintable(u"no curve at x=%1"_s.arg(x)));
            const int expected = scale.yOfValue(10.0 * f);
            QVERIFY2(std::abs(rows.first() - expected) <= 2
                         && std::abs(rows.last() - expected) <= 2,
                     qPrintable(u"x=%1 rows %2..%3 expected %4"_s.arg(x)
                                    .arg(rows.first())
                                    .arg(rows.last())
                                    .arg(expected)));
        }
    }

    void stepCurvePixels()
    {
        // Step 0 -> 8 at 5 s; palette entry 1 is red.
        auto plot = externalPlot(
            {u"x"_s, u"a"_s},
            {{u"autoscale"_s, false}, {u"yMin"_s, 0.0}, {u"yMax"_s, 10.0}, {u"showGrid"_s, false}});
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, 0.0, 0.0);
        plot->setValueForSignalAt(u"a"_s, 8.0, 5.0);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        const TrendScale scale(area, 10000, 10000, 0, 10);
        const QColor red(200, 0, 0);
        const int jumpX = scale.xOfTime(5000);
        const int low = scale.yOfValue(0.0);
        const int high = scale.yOfValue(8.0);
        // Before the jump: held at 0; after: held at 8; the jump is vertical.
        QVERIFY(rowsOf(image, scale.xOfTime(4000), red, high - 3, high + 3).isEmpty());
        QVERIFY(!rowsOf(image, scale.xOfTime(4000), red, low - 2, low).isEmpty());
        QVERIFY(!rowsOf(image, scale.xOfTime(6000), red, high - 2, high + 2).isEmpty());
        QVERIFY(rowsOf(image, scale.xOfTime(6000), red, low - 10, low).isEmpty());
        const QList<int> jump = rowsOf(image, jumpX, red, area.top(), area.bottom());
        QVERIFY(jump.first() <= high + 1 && jump.last() >= low - 1);
        QVERIFY(
            rowsOf(image, jumpX + 3, red, (high + low) / 2 - 5, (high + low) / 2 + 5).isEmpty());
        // Held to the right edge.
        QVERIFY(!rowsOf(image, area.right() - 1, red, high - 2, high + 2).isEmpty());
    }

    // A value held for longer than the window keeps its place on the
    // autoscaled range: the one stored sample lies before the window (step
    // style), or all samples do (a single old one, linear style), and the
    // curve stays in the middle instead of on the edge of -1 to 1.
    void heldValueKeepsItsPlaceOnTheScale_data()
    {
        QTest::addColumn<bool>("stepStyle");
        QTest::addColumn<int>("everyMs"); // 0: one sample only
        QTest::newRow("step, constant every 300 ms") << true << 300;
        QTest::newRow("linear, one old sample") << false << 0;
        QTest::newRow("step, one old sample") << true << 0;
    }
    void heldValueKeepsItsPlaceOnTheScale()
    {
        QFETCH(bool, stepStyle);
        QFETCH(int, everyMs);
        auto plot =
            externalPlot({u"a"_s}, {{u"sampleAndHold"_s, stepStyle}, {u"showGrid"_s, false}});
        for (qint64 t = 1000; t <= 15000; t += everyMs > 0 ? everyMs : 15000) {
            plot->setExternalTimeMs(t);
            plot->setValueForSignalAt(u"a"_s, 5.0, double(t) / 1000.0);
        }
        plot->setExternalTimeMs(everyMs > 0 ? 15000 : 60000);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        const int middle = area.center().y();
        for (int x : {area.left() + 2, area.center().x(), area.right() - 2}) {
            QVERIFY(!rowsOf(image, x, Qt::black, middle - 2, middle + 2).isEmpty());
            QVERIFY(rowsOf(image, x, Qt::black, area.top() - 1, area.top() + 3).isEmpty());
        }
    }

    // An infinity has no height: it is left out of the curve and of the
    // autoscaled range, which the finite values 0 and 10 make -1 to 11.
    void infinitiesDrawNoStroke_data()
    {
        QTest::addColumn<bool>("stepStyle");
        QTest::newRow("linear") << false;
        QTest::newRow("step") << true;
    }
    void infinitiesDrawNoStroke()
    {
        QFETCH(bool, stepStyle);
        constexpr double inf = std::numeric_limits<double>::infinity();
        auto plot =
            externalPlot({u"a"_s}, {{u"sampleAndHold"_s, stepStyle}, {u"showGrid"_s, false}});
        plot->setExternalTimeMs(10000);
        const QList<QPair<double, double>> deliveries{
            {1.0, 0.0}, {3.0, inf}, {5.0, 10.0}, {7.0, -inf}, {7.5, inf}};
        for (const auto &[tSec, value] : deliveries)
            plot->setValueForSignalAt(u"a"_s, value, tSec);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        const TrendScale scale(area, 10000, 10000, -1, 11);
        // Held at 10 after 5 s, through both infinities.
        for (const qint64 t : {6000, 8000, 9900}) {
            const int y = scale.yOfValue(10.0);
            QVERIFY2(!rowsOf(image, scale.xOfTime(t), Qt::black, y - 2, y + 2).isEmpty(),
                     qPrintable(QString::number(t)));
        }
        QVERIFY(!rowsOf(image, scale.xOfTime(2000), Qt::black, scale.yOfValue(0.0) - 2,
                        scale.yOfValue(0.0) + 2)
                     .isEmpty());
        // Nothing reaches the edges of the range.
        for (int x = area.left() + 2; x < area.right() - 2; ++x) {
            QVERIFY2(rowsOf(image, x, Qt::black, area.top() + 1, area.top() + 4).isEmpty(),
                     qPrintable(QString::number(x)));
            QVERIFY2(rowsOf(image, x, Qt::black, area.bottom() - 4, area.bottom() - 1).isEmpty(),
                     qPrintable(QString::number(x)));
        }
    }

    // Values near the largest double and layout integers at the ends of int
    // paint a sound picture: a finite range with its zero line, or only the
    // background where no plot area is left.
    void extremeValuesAndLayoutIntegers_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("expect");
        constexpr double largest = std::numeric_limits<double>::max();
        constexpr int intMax = std::numeric_limits<int>::max();
        constexpr int intMin = std::numeric_limits<int>::min();
        QTest::newRow("values -1e308 and 1e308") << QJsonObject() << -1e308 << 1e308 << u"zero"_s;
        QTest::newRow("largest doubles") << QJsonObject() << -largest << largest << u"zero"_s;
        QTest::newRow("manual range of the largest doubles")
            << QJsonObject{{u"autoscale"_s, false}, {u"yMin"_s, -largest}, {u"yMax"_s, largest}}
            << -1e308 << 1e308 << u"zero"_s;
        QTest::newRow("margin INT_MAX")
            << QJsonObject{{u"margin"_s, intMax}} << 0.0 << 10.0 << u"background"_s;
        QTest::newRow("bottomPad INT_MAX")
            << QJsonObject{{u"bottomPad"_s, intMax}} << 0.0 << 10.0 << u"background"_s;
        QTest::newRow("leftAxis INT_MAX")
            << QJsonObject{{u"leftAxis"_s, intMax}} << 0.0 << 10.0 << u"background"_s;
        QTest::newRow("leftAxis INT_MIN")
            << QJsonObject{{u"leftAxis"_s, intMin}} << 0.0 << 10.0 << u"held at right"_s;
        // The plot area reaches far beyond the widget at the top and bottom;
        // the axis band widens so that the labels start inside the widget.
        QTest::newRow("margin INT_MIN")
            << QJsonObject{{u"margin"_s, intMin}} << 0.0 << 10.0 << u"axis in view"_s;
        QTest::newRow("bottomPad INT_MIN")
            << QJsonObject{{u"bottomPad"_s, intMin}} << 0.0 << 10.0 << u"held at right"_s;
    }
    void extremeValuesAndLayoutIntegers()
    {
        QFETCH(QJsonObject, config);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, expect);
        auto plot = externalPlot({u"a"_s}, config);
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, low, 2.0);
        plot->setValueForSignalAt(u"a"_s, high, 6.0);
        const QImage image = render(*plot);
        const QRgb background = plot->palette().color(QPalette::Window).rgb();
        const QRect area = plot->plotRect();
        const auto [lo, hi] = TrendScale::valueRange(plot->config().autoscale, plot->config().yMin,
                                                     plot->config().yMax, {{low, high}});
        const TrendScale scale(area, 10000, 10000, lo, hi);
        if (expect == u"background"_s) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QCOMPARE(image.pixel(x, y), background);
        } else if (expect == u"axis in view"_s) {
            QVERIFY2(area.left() > 0 && area.left() < image.width() / 2,
                     qPrintable(u"%1 %2"_s.arg(area.left()).arg(area.width())));
            const QRgb axis = image.pixel(area.left(), image.height() / 2);
            QVERIFY(axis != background && qRed(axis) == qBlue(axis));
        } else if (expect == u"held at right"_s) {
            const int y = scale.yOfValue(high);
            QVERIFY(!rowsOf(image, image.width() - 12, Qt::black, y - 2, y + 2).isEmpty());
        } else {
            // The dashed zero line across the middle, the curve above it.
            const int y0 = scale.yOfValue(0.0);
            QVERIFY(std::abs(y0 - area.center().y()) <= 2);
            int dashes = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                dashes += isCurveColour(image.pixel(x, y0), QColor(60, 60, 60), 30);
            QVERIFY2(dashes > area.width() / 4, qPrintable(QString::number(dashes)));
            const int y = scale.yOfValue(high);
            QVERIFY(y < y0 - area.height() / 4);
            QVERIFY(!rowsOf(image, scale.xOfTime(8000), Qt::black, y - 2, y + 2).isEmpty());
        }
    }

    // Value labels of every width and sign show whole: none runs past the
    // widget's left edge, where the edge would cut its leading digits or its
    // minus sign. Where they fit, the plot area is where leftAxis puts it.
    void valueLabelsShowWhole_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("fitsDefaultAxis");
        QTest::newRow("-1 to 1") << -0.5 << 0.5 << true;
        QTest::newRow("0 to 10") << 0.0 << 10.0 << true;
        QTest::newRow("oil pressure") << 252.788 << 438.74 << false;
        QTest::newRow("-1.2 to 1.2") << -1.2 << 1.2 << false;
        QTest::newRow("millions of both signs") << -1234567.0 << 7654321.0 << false;
        QTest::newRow("small fractions") << 1e-7 << 3e-7 << false;
        QTest::newRow("small negative values") << -0.000123 << -0.000122 << false;
        QTest::newRow("largest doubles")
            << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max() << false;
    }
    void valueLabelsShowWhole()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, fitsDefaultAxis);
        auto plot = externalPlot({u"a"_s}, {{u"showGrid"_s, false}});
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, low, 2.0);
        plot->setValueForSignalAt(u"a"_s, high, 6.0);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        int labelInk = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The margin left of the labels stays clear.
            for (int x = 0; x < 5; ++x)
                QVERIFY2(qGray(image.pixel(x, y)) > 160, qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            for (int x = 5; x < area.left() - 5; ++x)
                labelInk += qGray(image.pixel(x, y)) < 128;
            // Nothing of them reaches into the gap before the plot area.
            for (int x = area.left() - 5; x < area.left() - 1; ++x)
                QVERIFY2(qGray(image.pixel(x, y)) > 160, qPrintable(u"%1,%2"_s.arg(x).arg(y)));
        }
        QVERIFY(labelInk > 50);
        if (fitsDefaultAxis)
            QCOMPARE(area, QRect(46, 30, 348, 244));
        else
            QVERIFY2(area.left() > 46, qPrintable(QString::number(area.left())));
    }

    // A label that would overlap one drawn before it is left out: the value
    // labels stand apart as separate rows of ink, each no taller than one
    // line of digits, and the time labels as separate words, each no wider
    // than the widest of them.
    void overlappingLabelsAreSkipped_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("gridLines");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("default size") << QSize(300, 200) << 5 << 0.0 << 10.0;
        QTest::newRow("narrowest") << QSize(220, 140) << 5 << 0.0 << 10.0;
        QTest::newRow("zero beside a value label") << QSize(400, 300) << 5 << -1.2 << 10.0;
        QTest::newRow("twelve divisions on a short plot") << QSize(400, 160) << 12 << -3.0 << 3.0;
        QTest::newRow("forty divisions from a layout") << QSize(600, 300) << 40 << -3.0 << 7.0;
    }
    void overlappingLabelsAreSkipped()
    {
        QFETCH(QSize, size);
        QFETCH(int, gridLines);
        QFETCH(double, low);
        QFETCH(double, high);
        auto plot = externalPlot({u"a"_s}, {{u"gridLines"_s, gridLines}, {u"showGrid"_s, false}});
        plot->resize(size);
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, low, 2.0);
        plot->setValueForSignalAt(u"a"_s, high, 6.0);
        const QImage image = render(*plot);
        const QRect area = plot->plotRect();
        QFont font = QApplication::font();
        font.setPointSize(9);
        const QFontMetrics metrics(font);
        const auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };

        // Rows with ink left of the plot area, in runs of neighbouring rows.
        QList<int> rowRuns;
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            bool any = false;
            for (int x = 0; x < area.left() - 3 && !any; ++x)
                any = inked(x, y);
            if (any) {
                ++run;
            } else if (run > 0) {
                rowRuns.append(run);
                run = 0;
            }
        }
        QVERIFY2(rowRuns.size() >= 3, qPrintable(QString::number(rowRuns.size())));
        for (const int rows : std::as_const(rowRuns))
            QVERIFY2(rows <= metrics.capHeight() + 2, qPrintable(QString::number(rows)));

        // Columns with ink below the plot area, in runs split at gaps of three
        // or more blank columns (the gaps inside a label are narrower).
        int widestLabel = 0;
        for (int i = 0; i <= gridLines; ++i)
            widestLabel =
                std::max(widestLabel,
                         metrics.horizontalAdvance(TrendScale::timeTickLabel(10000, i, gridLines)));
        QList<int> columnRuns;
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            bool any = false;
            for (int y = area.bottom() + 6; y < image.height() && !any; ++y)
                any = inked(x, y);
            if (!any)
                continue;
            if (first >= 0 && x - last > 3) {
                columnRuns.append(last - first + 1);
                first = -1;
            }
            if (first < 0)
                first = x;
            last = x;
        }
        columnRuns.append(last - first + 1);
        QVERIFY2(columnRuns.size() >= 2, qPrintable(QString::number(columnRuns.size())));
        for (const int columns : std::as_const(columnRuns))
            QVERIFY2(columns <= widestLabel + 2, qPrintable(QString::number(columns)));
    }

    void hoverReadOut()
    {
        auto plot = externalPlot({u"a"_s}, {{u"showGrid"_s, false}});
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, 1.0, 9.0);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        const QRect area = plot->plotRect();
        const QRgb background = plot->palette().color(QPalette::Window).rgb();
        const auto boxFill = [&](const QImage &image, int x, int y) {
            return QColor(image.pixel(x, y)) != QColor(background)
                   && std::abs(qRed(image.pixel(x, y)) - 255) < 30
                   && std::abs(qBlue(image.pixel(x, y)) - 255) < 30;
        };
        const int leftX = area.left() + 60;
        QTest::mouseMove(plot.get(), QPoint(leftX, area.center().y()));
        QEnterEvent enter(QPointF(leftX, area.center().y()), QPointF(), QPointF());
        QApplication::sendEvent(plot.get(), &enter);
        QImage image = render(*plot);
        // Box to the right of the cursor.
        QVERIFY(boxFill(image, leftX + 12, area.top() + 12));
        // Near the right edge it flips to the left of the cursor.
        const int rightX = area.right() - 5;
        QTest::mouseMove(plot.get(), QPoint(rightX, area.center().y()));
        image = render(*plot);
        QVERIFY(!boxFill(image, rightX + 3, area.top() + 12));
        QVERIFY(boxFill(image, rightX - 20, area.top() + 12));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(plot.get(), &leave);
        image = render(*plot);
        QVERIFY(!boxFill(image, rightX - 20, area.top() + 12));
    }

    void legendHits()
    {
        auto plot = externalPlot({u"a"_s, u"silent"_s, u"b"_s, u"a"_s});
        plot->setExternalTimeMs(1000);
        plot->setValueForSignalAt(u"a"_s, 1.0, 1.0);
        plot->setValueForSignalAt(u"b"_s, 2.0, 1.0);
        const QImage image = render(*plot);
        const QList<QPair<QRect, QString>> &hits = plot->legendHits();
        QCOMPARE(hits.size(), 3); // the silent signal has no entry; the duplicate has its own
        QCOMPARE(hits[0].second, u"a"_s);
        QCOMPARE(hits[1].second, u"b"_s);
        QCOMPARE(hits[2].second, u"a"_s);
        // Entries run down from the plot's top left corner, one below the
        // other. Each covers its swatch, in the palette colour of the entry's
        // position in the signal list (black, and (0, 0, 180) for index 3),
        // and its label to the right of it.
        const QRect area = plot->plotRect();
        const QList<QColor> swatchColours{QColor(0, 0, 0), QColor(0, 120, 0), QColor(0, 0, 180)};
        for (int i = 0; i < hits.size(); ++i) {
            const QRect entry = hits[i].first;
            QVERIFY(area.contains(entry.topLeft()));
            QCOMPARE(entry.left(), hits[0].first.left());
            if (i > 0)
                QVERIFY(entry.top() > hits[i - 1].first.bottom());
            // The swatch: the columns from the left that are mostly its colour.
            const auto swatchRows = [&](int x) {
                int n = 0;
                for (int y = entry.top(); y <= entry.bottom(); ++y)
                    n += QColor(image.pixel(x, y)) == swatchColours[i];
                return n;
            };
            int x = entry.left();
            while (x <= entry.right() && swatchRows(x) < 8)
                ++x;
            const int swatchLeft = x;
            while (x <= entry.right() && swatchRows(x) >= 8)
                ++x;
            QVERIFY2(x - swatchLeft >= 8, qPrintable(QString::number(i)));
            int label = 0;
            for (int y = entry.top(); y <= entry.bottom(); ++y) {
                for (int lx = x + 1; lx <= entry.right(); ++lx)
                    label += qGray(image.pixel(lx, y)) < 110;
            }
            QVERIFY2(label > 5, qPrintable(QString::number(i)));
        }
    }

    // The fast curve drawing must look like a path through every sample.
    void fastDrawingMatchesEverySample_data()
    {
        QTest::addColumn<bool>("stepStyle");
        QTest::addColumn<double>("noise");
        QTest::addColumn<int>("timeline");
        // Milliseconds between samples: 1 for a fast device, 10 and 40 for
        // one at 100 and 25 lines a second, a few samples per pixel column
        // or fewer than one.
        QTest::addColumn<int>("spacingMs");
        const int forward = int(Timeline::Forward);
        QTest::newRow("linear noisy") << false << 4.0 << forward << 1;
        QTest::newRow("linear smooth") << false << 0.0 << forward << 1;
        QTest::newRow("linear noise as wide as the wave") << false << 20.0 << forward << 1;
        QTest::newRow("step noisy") << true << 4.0 << forward << 1;
        QTest::newRow("step noise as wide as the wave") << true << 20.0 << forward << 1;
        for (const bool step : {false, true}) {
            const QByteArray style = step ? "step" : "linear";
            QTest::newRow(style + ", clock set back") << step << 4.0 << int(Timeline::SetBack) << 1;
            QTest::newRow(style + ", smooth, clock set back")
                << step << 0.0 << int(Timeline::SetBack) << 1;
            QTest::newRow(style + ", times running backwards")
                << step << 4.0 << int(Timeline::RunningBackwards) << 1;
            QTest::newRow(style + ", zoomed into the middle")
                << step << 4.0 << int(Timeline::Zoomed) << 1;
            QTest::newRow(style + ", smooth, zoomed into the middle")
                << step << 0.0 << int(Timeline::Zoomed) << 1;
            QTest::newRow(style + ", every 40 ms, zoomed into the middle")
                << step << 4.0 << int(Timeline::Zoomed) << 40;
            for (const int spacing : {10, 40}) {
                QTest::newRow(style + ", noisy, every " + QByteArray::number(spacing) + " ms")
                    << step << 4.0 << forward << spacing;
                QTest::newRow(style + ", smooth, every " + QByteArray::number(spacing) + " ms")
                    << step << 0.0 << forward << spacing;
            }
        }
    }
    void fastDrawingMatchesEverySample()
    {
        QFETCH(bool, stepStyle);
        QFETCH(double, noise);
        QFETCH(int, timeline);
        QFETCH(int, spacingMs);
        const auto timeOf = [&](int i) {
            switch (Timeline(timeline)) {
            case Timeline::Forward:
            case Timeline::Zoomed:
                break;
            case Timeline::SetBack:
                return i - 2500 * (int(i >= 3000) + int(i >= 6500));
            case Timeline::RunningBackwards:
                return i < 4000 ? i : (i < 6000 ? 8000 - i : i - 4000);
            }
            return i;
        };
        TrendHistory history;
        QRandomGenerator random(7);
        for (int i = 0; i < 10000; i += spacingMs) {
            const double v =
                10.0 * std::sin(i / 700.0) + (noise > 0 ? random.bounded(noise) - noise / 2 : 0.0);
            history.store(u"a"_s, timeOf(i), std::round(v * 2) / 2, stepStyle);
        }
        const bool zoomed = Timeline(timeline) == Timeline::Zoomed;
        const TrendScale scale(QRect(46, 30, 748, 344), zoomed ? 7000 : 10000,
                               zoomed ? 2500 : 10000, -12 - noise / 2, 16 + noise / 2);
        const auto draw = [&](TrendCurvePainter::Detail detail) {
            QImage image(800, 400, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            const QPen pen(QColor(0, 0, 180), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            TrendCurvePainter curves;
            curves.begin(painter, scale.plot());
            if (stepStyle)
                curves.drawStep(*history.buffer(u"a"_s), scale, pen, detail);
            else
                curves.drawLinear(*history.buffer(u"a"_s), scale, pen, detail);
            curves.end();
            return image;
        };
        const QImage fast = draw(TrendCurvePainter::Detail::Fast);
        const QImage literal = draw(TrendCurvePainter::Detail::EverySample);
        qint64 inked = 0;
        qint64 differing = 0;
        int worst = 0;
        for (int y = 0; y < fast.height(); ++y) {
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y);
                const QRgb b = literal.pixel(x, y);
                inked += (a != 0xffffffff || b != 0xffffffff);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                differing += d > 64;
            }
        }
        QVERIFY(inked > 1000);
        // Only antialiased edge pixels may differ, and only a little of them:
        // 1% of the inked pixels. A noisy signal with about one sample per
        // pixel column joins every column to the next by a short steep
        // stroke, whose ends the fast drawing cuts along the rows where a
        // path bevels them; there about 3% differ by more than 64, though the
        // curves look alike.
        const bool shortSteepJoins = !stepStyle && noise > 0 && spacingMs == 10;
        QVERIFY2(differing * 100 <= (shortSteepJoins ? 4 : 1) * inked,
                 qPrintable(u"%1 of %2 inked pixels differ by more than 64, the worst by %3"_s
                                .arg(differing)
                                .arg(inked)
                                .arg(worst)));
    }

    // A fast device puts many samples on each millisecond stamp; curves walk
    // them as runs and must give exactly the strokes of walking every sample.
    void runsGiveTheStrokesOfEverySample_data()
    {
        QTest::addColumn<bool>("stepStyle");
        QTest::addColumn<int>("perMs");
        QTest::addColumn<bool>("withNaN");
        QTest::addColumn<bool>("withInfinities");
        QTest::addColumn<int>("stepBackMs"); // every 700 ms; 0: none
        QTest::addColumn<qint64>("rewind");  // 0: none
        for (const bool step : {false, true}) {
            const QByteArray style = step ? "step" : "linear";
            QTest::newRow(style + ", 20 per ms") << step << 20 << false << false << 0 << qint64(0);
            QTest::newRow(style + ", 3 per ms with NaN")
                << step << 3 << true << false << 0 << qint64(0);
            QTest::newRow(style + ", 3 per ms with infinities")
                << step << 3 << false << true << 0 << qint64(0);
            QTest::newRow(style + ", 2 per ms with infinities and NaN")
                << step << 2 << true << true << 0 << qint64(0);
            QTest::newRow(style + ", stamps stepping back")
                << step << 5 << false << false << 3 << qint64(0);
            QTest::newRow(style + ", clock set back by 400 ms")
                << step << 5 << false << false << 400 << qint64(0);
            QTest::newRow(style + ", rewound") << step << 8 << true << true << 0 << qint64(4321);
        }
    }
    void runsGiveTheStrokesOfEverySample()
    {
        QFETCH(bool, stepStyle);
        QFETCH(int, perMs);
        QFETCH(bool, withNaN);
        QFETCH(bool, withInfinities);
        QFETCH(int, stepBackMs);
        QFETCH(qint64, rewind);
        const QString a = u"a"_s;
        TrendHistory history;
        QRandomGenerator random(11);
        qint64 t = 0;
        for (int ms = 0; ms < 6000; ++ms) {
            t = stepBackMs && ms % 700 == 699 ? t - stepBackMs : t + 1;
            for (int k = 0; k < perMs; ++k) {
                double v = 10.0 * std::sin(ms / 300.0) + random.bounded(4.0);
                if (withNaN && random.bounded(50) == 0)
                    v = std::nan("");
                // Scattered infinities, and a stretch of them across the
                // window start.
                constexpr double inf = std::numeric_limits<double>::infinity();
                if (withInfinities && (random.bounded(40) == 0 || (ms > 1900 && ms < 2100)))
                    v = random.bounded(2) ? inf : -inf;
                history.store(a, t, std::round(v * 2) / 2, stepStyle);
            }
        }
        // The window starts inside a run, which pruning cuts to its last sample.
        const qint64 now = rewind ? rewind : t;
        const int window = 4000;
        if (rewind)
            history.rewindTo(rewind, window);
        else
            history.prune(now, window);

        const TrendHistory::Buffer &buffer = *history.buffer(a);
        QVERIFY(buffer.runs().size() < buffer.size());

        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (auto it = buffer.begin() + TrendHistory::firstAtOrAfter(buffer, now - window);
             it != buffer.end(); ++it) {
            if (std::isfinite(it->value))
                lo = std::min(lo, it->value), hi = std::max(hi, it->value);
        }
        const auto extent = history.visibleExtent({a}, {}, now - window);
        QVERIFY(extent);
        QCOMPARE(extent->first, lo);
        QCOMPARE(extent->second, hi);

        const TrendScale scale(QRect(46, 30, 748, 344), now, window, lo - 1, hi + 1);
        compareColumnsWithEverySample(buffer, scale, stepStyle, 100);
    }

    // Column by column gathering against every sample, for windows with
    // many, few and less than one millisecond per column, sparse samples, and
    // value ranges that put every value on one row.
    void columnsGiveTheLinesOfEverySample_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("stepStyle");
        constexpr double inf = std::numeric_limits<double>::infinity();
        for (const bool step : {false, true}) {
            const QByteArray style = step ? "step, " : "linear, ";
            QTest::newRow(style + "13 ms per column") << 10000 << 1 << 748 << -8.0 << 18.0 << step;
            QTest::newRow(style + "less than a ms per column")
                << 300 << 1 << 748 << -8.0 << 18.0 << step;
            QTest::newRow(style + "sparse samples") << 4000 << 23 << 748 << -8.0 << 18.0 << step;
            QTest::newRow(style + "odd width, window not a multiple")
                << 7777 << 3 << 333 << -8.0 << 18.0 << step;
            QTest::newRow(style + "one column") << 1000 << 1 << 1 << -8.0 << 18.0 << step;
            QTest::newRow(style + "range cut through the values")
                << 4000 << 1 << 748 << 2.0 << 6.0 << step;
            QTest::newRow(style + "infinite range") << 4000 << 1 << 748 << -inf << inf << step;
            QTest::newRow(style + "range too wide for a double")
                << 4000 << 1 << 748 << -1e308 << 1e308 << step;
        }
    }
    void columnsGiveTheLinesOfEverySample()
    {
        QFETCH(int, window);
        QFETCH(int, stepMs);
        QFETCH(int, width);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, stepStyle);
        TrendHistory history;
        QRandomGenerator random(5);
        for (qint64 t = 0; t < 12000; t += stepMs) {
            // Steps store a repeated value only on a new stamp, so each stamp
            // gets two values to form runs.
            for (int k = 0; k < (stepStyle ? 2 : 1); ++k)
                history.store(u"a"_s, t, 10.0 * std::sin(t / 400.0) + random.bounded(6.0),
                              stepStyle);
        }
        history.prune(12000, window);
        const TrendScale scale(QRect(46, 30, width, 344), 12000, window, lo, hi);
        // A range vastly wider than the values puts them all on one row: the
        // curve is a single hold.
        const bool flat = !(hi - lo < 1e300);
        compareColumnsWithEverySample(*history.buffer(u"a"_s), scale, stepStyle,
                                      width == 1 ? 0 : (flat ? 1 : 50));
    }

    // A layout may store any size; a trend plot's images cover only what the
    // view shows of it, so a huge item costs no more than a small one.
    // A plot painted again and again keeps its axes and curves between
    // paints; whatever its range, labels and data did meanwhile, it shows
    // what it shows once a change of size has made it draw everything anew.
    void repaintedPlotEqualsPlotDrawnAnew_data()
    {
        QTest::addColumn<bool>("steps");
        QTest::newRow("linear") << false;
        QTest::newRow("step") << true;
    }
    void repaintedPlotEqualsPlotDrawnAnew()
    {
        QFETCH(bool, steps);
        const auto plot = externalPlot({u"a"_s, u"b"_s}, {{u"sampleAndHold"_s, steps}});
        const auto valueAt = [](int i) {
            // A range that grows, falls back when its peak leaves the window,
            // crosses zero and needs wider labels for a while.
            double v = 5 * std::sin(i / 9.0) + (i % 17 == 0 ? 8 : 0);
            if (i > 140 && i < 200)
                v -= 12;
            if (i > 260 && i < 300)
                v *= 1e5;
            return v;
        };
        for (int i = 0; i < 360; ++i) {
            const double t = i * 0.05;
            plot->setExternalTimeMs(qint64(t * 1000) + 3);
            plot->setValueForSignalAt(u"a"_s, valueAt(i), t);
            plot->setValueForSignalAt(u"b"_s, -valueAt(i) / 2, t);
            const QImage kept = render(*plot);
            if (i % 7 != 0)
                continue;
            // One pixel wider: another backdrop, other columns.
            plot->resize(plot->width() + 1, plot->height());
            render(*plot);
            plot->resize(plot->width() - 1, plot->height());
            QVERIFY2(render(*plot) == kept, qPrintable(QString::number(i)));
        }
    }

    // Held, a plot keeps what arrives beyond its window, but no more than
    // ten minutes and heldSamples of a signal, the oldest going first; let
    // go, it is back to its window.
    void heldGatheringIsBounded()
    {
        const auto plot = externalPlot({u"a"_s});
        plot->setHeld(true);
        qint64 t = 0;
        const auto feed = [&](qint64 count, qint64 stepMs) {
            for (qint64 i = 0; i < count; ++i, t += stepMs) {
                plot->setExternalTimeMs(t);
                plot->setValueForSignalAt(u"a"_s, double(i % 1000), t / 1000.0);
            }
        };
        feed(TrendPlotWidget::heldSamples + 50000, 1);
        const TrendHistory::Buffer *buffer = plot->history().buffer(u"a"_s);
        // Trimmed in batches of 50 ms: here 50 samples at most beyond.
        QVERIFY(qsizetype(buffer->size()) <= TrendPlotWidget::heldSamples + 50);
        QVERIFY(qsizetype(buffer->size()) > TrendPlotWidget::heldSamples - 1000);
        QCOMPARE(buffer->back().tMs, t - 1);
        // A sample a second for twenty minutes: only the last ten stay.
        feed(1200, 1000);
        QVERIFY(buffer->front().tMs >= t - 1000 - TrendPlotWidget::heldGatheringMs - 1000);
        QVERIFY(buffer->size() > 500);
        plot->setHeld(false);
        QVERIFY(buffer->front().tMs >= t - 1000 - plot->timeWindowMs() - 1000);
    }

    // A view that ends between two samples (a frozen plot zoomed in) meets
    // its right edge on the line to the next sample, as the left edge is
    // met from an older one; live, with nothing past the end, the last
    // value is held as before.
    void linearCurveRunsOnPastTheViewsEnd_data()
    {
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<double>("atEdge");
        QTest::newRow("between samples") << qint64(4500) << 4.5;
        QTest::newRow("after the last sample") << qint64(12000) << 10.0;
    }
    void linearCurveRunsOnPastTheViewsEnd()
    {
        QFETCH(qint64, endMs);
        QFETCH(double, atEdge);
        TrendHistory history;
        for (qint64 t = 0; t <= 10000; t += 1000)
            history.store(u"r"_s, t, t / 1000.0, false);
        const TrendScale scale(QRect(46, 30, 300, 200), endMs, 2000, 0.0, 12.0);
        QList<QPoint> points;
        TrendCurve::linearPoints(*history.buffer(u"r"_s), scale, points);
        QCOMPARE(points.last(), QPoint(scale.plot().right(), scale.yOfValue(atEdge)));
        QList<QLine> lines;
        TrendCurve::columnLinearLines(*history.buffer(u"r"_s), scale, lines);
        int edgeY = -1;
        for (const QLine &line : std::as_const(lines))
            if (line.x2() == scale.plot().right())
                edgeY = line.y2();
        QCOMPARE(edgeY, scale.yOfValue(atEdge));
    }

    // A held plot zoomed and panned step by step keeps its images between
    // paints; each step shows what a plot given the same steps at once
    // draws from nothing. And a held plot that is never zoomed draws as it
    // did live at that moment.
    void heldZoomedPlotRepaintsAsDrawnAnew()
    {
        const auto make = [] {
            auto plot = externalPlot({u"a"_s, u"b"_s});
            for (int t = 0; t <= 12000; t += 10) {
                plot->setExternalTimeMs(t);
                plot->setValueForSignalAt(u"a"_s, 5 * std::sin(t / 500.0) + (t % 700 == 0 ? 4 : 0),
                                          t / 1000.0);
                plot->setValueForSignalAt(u"b"_s, t / 1000.0, t / 1000.0);
            }
            return plot;
        };
        struct Step
        {
            int angle;
            Qt::KeyboardModifiers modifiers;
        };
        const QList<Step> steps{{240, {}},
                                {120, Qt::ShiftModifier},
                                {120, Qt::ShiftModifier},
                                {120, Qt::ControlModifier},
                                {-120, Qt::ControlModifier | Qt::ShiftModifier},
                                {-120, {}}};
        const auto turn = [](TrendPlotWidget &plot, const Step &step) {
            const QPointF at(plot.plotRect().left() + plot.plotRect().width() / 3,
                             plot.plotRect().center().y());
            QWheelEvent wheel(at, plot.mapToGlobal(at), QPoint(), QPoint(0, step.angle),
                              Qt::NoButton, step.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&plot, &wheel);
            QVERIFY(wheel.isAccepted());
        };
        const auto kept = make();
        const QImage live = render(*kept);
        kept->setHeld(true);
        QCOMPARE(render(*kept), live);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            turn(*kept, steps[i]);
            const QImage shown = render(*kept);
            const auto fresh = make();
            fresh->setHeld(true);
            for (qsizetype j = 0; j <= i; ++j)
                turn(*fresh, steps[j]);
            QVERIFY2(render(*fresh) == shown, qPrintable(QString::number(i)));
            QVERIFY(shown != live);
        }
        // Not held, the wheel is the container's.
        const auto free = make();
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(free.get(), &wheel);
        QVERIFY(!wheel.isAccepted());
    }

    void hugeItemPaintsOnlyWhatIsShown()
    {
        const auto peakResidentBytes = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return qint64(usage.ru_maxrss) * 1024;
        };
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        view.resize(400, 300);
        auto *plot = new TrendPlotWidget;
        plot->setSignalNames({u"a"_s});
        plot->setExternalClock(true);
        plot->setExternalTimeMs(10000);
        plot->setValueForSignalAt(u"a"_s, 1.0, 5.0);
        plot->setValueForSignalAt(u"a"_s, 2.0, 9.0);
        auto *item = new DashboardItem(plot);
        scene.addItem(item);
        item->setSize(QSizeF(12000, 12000));
        QCOMPARE(item->itemSize(), QSizeF(12000, 12000));
        QCOMPARE(plot->size(), item->shownSize().toSize());
        const qint64 before = peakResidentBytes();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shown = view.viewport()->grab().toImage();
        const qint64 grown = peakResidentBytes() - before;
        QVERIFY2(grown < 200 * 1024 * 1024, qPrintable(QString::number(grown)));
        // What is shown is the plot's top left corner: the top border of the
        // plot area runs across the view.
        const QPoint corner = view.mapFromScene(item->mapToScene(plot->plotRect().topLeft()));
        const QRgb border = shown.pixel(corner.x() + 100, corner.y());
        QVERIFY(qRed(border) == qGreen(border) && qRed(border) < 230);
    }

    void configForm()
    {
        TrendPlotWidget plot;
        plot.loadConfig({{u"timeWindowMs"_s, 50}, {u"gridLines"_s, 20}, {u"autoscale"_s, true}});
        QWidget dialog;
        auto *form = new QFormLayout(&dialog);
        plot.buildConfigForm(form, &dialog);
        QCOMPARE(FormRows::labels(form),
                 (QStringList{u"Time window (ms):"_s, u"Autoscale Y:"_s, u"Y min:"_s, u"Y max:"_s,
                              u"Show grid:"_s, u"Grid lines:"_s, u"Step plot style:"_s}));
        auto *window = FormRows::field<QSpinBox>(form, u"Time window (ms):"_s);
        auto *autoscale = FormRows::field<QCheckBox>(form, u"Autoscale Y:"_s);
        auto *yMin = FormRows::field<QDoubleSpinBox>(form, u"Y min:"_s);
        auto *yMax = FormRows::field<QDoubleSpinBox>(form, u"Y max:"_s);
        auto *grid = FormRows::field<QSpinBox>(form, u"Grid lines:"_s);
        auto *step = FormRows::field<QCheckBox>(form, u"Step plot style:"_s);
        QVERIFY(window && autoscale && yMin && yMax && grid && step);
        QCOMPARE(window->value(), 200); // clamped when filled
        QCOMPARE(grid->value(), 12);
        QVERIFY(!yMin->isEnabled() && !yMax->isEnabled());
        autoscale->setChecked(false);
        QVERIFY(yMin->isEnabled() && yMax->isEnabled());
        autoscale->setChecked(true);
        QVERIFY(!yMin->isEnabled() && !yMax->isEnabled());
        autoscale->setChecked(false);

        yMin->setValue(-2.5);
        yMax->setValue(7.125);
        step->setChecked(false);
        delete grid; // an editor already gone is not read back
        plot.applyConfigForm();
        const QJsonObject saved = plot.saveConfig();
        QCOMPARE(saved.value(u"timeWindowMs"_s).toInt(), 200);
        QCOMPARE(saved.value(u"autoscale"_s).toBool(), false);
        QCOMPARE(saved.value(u"yMin"_s).toDouble(), -2.5);
        QCOMPARE(saved.value(u"yMax"_s).toDouble(), 7.125);
        QCOMPARE(saved.value(u"gridLines"_s).toInt(), 20);
        QCOMPARE(saved.value(u"sampleAndHold"_s).toBool(), false);
    }
};

QTEST_MAIN(TestTrendPlotWidget)
#include "tst_trendplotwidget.moc"
