#include "widgets/bargraphwidget.h"

#include "keptdrawing.h"
#include "pixelprobe.h"
#include "testdefinitions.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using Rects = QList<QRect>;

class TestBarGraphWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PixelProbe::useFixedFont(); }
    // Qt Test calls cleanup() after each test function and each data row. Without it the last row
    // of captions(), which expects no definitions, would still find the labels installed by the
    // rows before it.
    void cleanup() { installProjectDefinitions(nullptr); }

    void defaults();
    void noSignals();
    void bars_data();
    void bars();
    void belowTheScaleIsOnePixelAtTheBase();
    void zeroLine_data();
    void zeroLine();
    void barWidth_data();
    void barWidth();
    void manyBarsInANarrowWidget();
    void captions_data();
    void captions();
    void captionsFitTheirBars();
    void numbersAreShownWhole_data();
    void numbersAreShownWhole();
    void valuesByBaseName();
    void notANumberDrawsNoBar();
    void hostileConfigPaintsPromptly();
    void keptScaleMatchesPlainDrawing();
    void loadConfig_data();
    void loadConfig();
    void configForm();
};

namespace {
// Bars and the zero line are found by these exact colours, so they have to match what the widget
// paints.
const QColor barColour(40, 140, 160);
const QColor zeroColour(60, 60, 60);
const QSize widgetSize(300, 200);
// With the default margins in a 300 x 200 widget the plot spans x 48..292
// and y 8..170.
constexpr int plotLeft = 48;
// The plot is 292 - 48 = 244 pixels wide; bar widths and gaps in the expected values are worked
// out from that number.
constexpr int plotRight = 292;

// The bar's inside: its outline straddles the rectangle's edges, so the
// pure fill starts one pixel in on every side.
QRect solidFill(const QRect &bar)
{
    // For example, a bar at (48, 89) of 244 x 81 has pure fill from (49, 90) in 242 x 79 pixels. A
    // bar one or two pixels high has none.
    return bar.adjusted(1, 1, -1, -1);
}

// The runs of bar colour along row y, as [first, last] column pairs.
QList<QPair<int, int>> barRuns(const QImage &image, int y)
{
    QList<QPair<int, int>> runs;
    const auto fill = PixelProbe::isColour(barColour, 4);
    for (int x = 0; x < image.width(); ++x) {
        if (!fill(image.pixel(x, y)))
            continue;
        // A pixel directly after the last run extends it, and a gap of even one pixel starts a new
        // one: columns 49, 50, 61 and 62 give [49, 50] and [61, 62].
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// The columns of row y holding exactly colour, between the given columns.
int countInRow(const QImage &image, const QColor &colour, int y, int from, int to)
{
    // The column from is included and to is not, so a full row counts to - from pixels.
    return PixelProbe::count(image, PixelProbe::isColour(colour, 2), QRect(from, y, to - from, 1));
}

QImage renderGraph(const QStringList &entries, const QJsonObject &config,
                   const QList<double> &values, const QSize &size = widgetSize)
{
    BarGraphWidget graph;
    // The entries are set first, because a value for a signal that is not on the list has no
    // effect.
    graph.setSignalNames(entries);
    graph.loadConfig(config);
    // Values go to the entries in list order. With fewer values than entries the remaining entries
    // never receive one, which some tests rely on; there must not be more values than entries,
    // since entries.at(i) needs a valid index.
    for (int i = 0; i < values.size(); ++i)
        graph.setValueForSignalAt(entries.at(i), values.at(i), 1.0);
    return PixelProbe::render(graph, size);
}
} // namespace

void TestBarGraphWidget::defaults()
{
    BarGraphWidget graph;
    QCOMPARE(graph.minimumSize(), QSize(120, 80));
    QCOMPARE(graph.saveConfig(), (QJsonObject{{u"margin"_s, 8},
                                              {u"barSpacing"_s, 8},
                                              {u"minHeight"_s, 0},
                                              {u"maxHeight"_s, 100},
                                              {u"min"_s, 0},
                                              {u"max"_s, 100}}));
}

// "No signals" in grey in the middle, and nothing else.
void TestBarGraphWidget::noSignals()
{
    BarGraphWidget graph;
    const QImage image = PixelProbe::render(graph, widgetSize);
    const auto grey = PixelProbe::isColour(QColor(160, 160, 164), 30);
    const QRect ink = PixelProbe::bounds(image, grey);
    // The count makes sure that text was drawn at all, so that the position check below has real
    // ink to measure.
    QVERIFY(PixelProbe::count(image, grey) > 30);
    QVERIFY2(qAbs(ink.center().x() - 150) <= 2 && qAbs(ink.center().y() - 100) <= 2,
             qPrintable(u"ink %1,%2"_s.arg(ink.center().x()).arg(ink.center().y())));
    // No dark pixel means that no zero line and no scale labels are drawn either.
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark), 0);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isColour(barColour, 10)), 0);
}

void TestBarGraphWidget::bars_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<Rects>("expected");

    // Plot rows 8..170 (162 pixels); a value's row is 8 + trunc((1 - f) * 162).
    QTest::newRow("half of 0..100 fills the lower half")
        << 0.0 << 100.0 << QList<double>{50} << Rects{QRect(48, 89, 244, 81)};
    // 150 is clamped to 100, so f is 1 and the bar starts in the plot's top row, 8.
    QTest::newRow("above the scale fills the plot")
        << 0.0 << 100.0 << QList<double>{150} << Rects{QRect(48, 8, 244, 162)};
    // -25 has f = 0.25 and lands in row 8 + trunc(121.5) = 129; zero has f = 0.5 and lands in row
    // 89. The bar spans the two rows and is 129 - 89 = 40 high.
    QTest::newRow("-50..50: downward from the middle")
        << -50.0 << 50.0 << QList<double>{-25} << Rects{QRect(48, 89, 244, 40)};
    // 100 has f = 0.6, row 8 + trunc(64.8) = 72, and zero has f = 0.2, row 8 + trunc(129.6) = 137.
    // The height is the difference of the truncated rows, 65, and not a truncated height of its
    // own, which would be 64.
    QTest::newRow("-50..200: upward from the zero line")
        << -50.0 << 200.0 << QList<double>{100} << Rects{QRect(48, 72, 244, 65)};
    QTest::newRow("-100..0: hanging from the top")
        << -100.0 << 0.0 << QList<double>{-50} << Rects{QRect(48, 8, 244, 81)};
    // Zero lies below this scale, so the base is the plot's bottom row, 170, and the bar shows the
    // distance from 20.
    QTest::newRow("20..80: zero outside, bars stand on the bottom")
        << 20.0 << 80.0 << QList<double>{50} << Rects{QRect(48, 89, 244, 81)};
    // A span of zero would leave f undefined. With the upper end moved to 11, the value 10.5 is
    // halfway up, in row 89.
    QTest::newRow("equal ends become 10..11")
        << 10.0 << 10.0 << QList<double>{10.5} << Rects{QRect(48, 89, 244, 81)};
    QTest::newRow("infinity is clamped to the top")
        << 0.0 << 100.0 << QList<double>{std::numeric_limits<double>::infinity()}
        << Rects{QRect(48, 8, 244, 162)};
    // Two gaps of 8 leave 244 - 16 = 228 pixels, 76 for each bar, so the bars start 84 apart at
    // 48, 132 and 216.
    QTest::newRow("three bars of 76 pixels")
        << 0.0 << 100.0 << QList<double>{100, 50, 25}
        << Rects{QRect(48, 8, 76, 162), QRect(132, 89, 76, 81), QRect(216, 129, 76, 41)};
}

void TestBarGraphWidget::bars()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QList<double>, values);
    QFETCH(Rects, expected);

    QStringList entries;
    for (int i = 0; i < values.size(); ++i)
        entries << u"s%1"_s.arg(i);
    const QImage image =
        renderGraph(entries, QJsonObject{{u"min"_s, minimum}, {u"max"_s, maximum}}, values);
    for (const QRect &bar : expected) {
        // The column covers the widget's full height, so stray bar colour above or below the
        // expected bar enlarges the bounds and fails the comparison.
        const QRect column(bar.left(), 0, bar.width(), widgetSize.height());
        QCOMPARE(PixelProbe::bounds(image, PixelProbe::isColour(barColour, 4), column),
                 solidFill(bar));
    }
    // Nothing of the bar colour outside the bars.
    int inside = 0;
    // Since the total over the whole image must equal the sum over the expected bars, colour in
    // the gaps or the margins is caught as well.
    for (const QRect &bar : expected)
        inside += PixelProbe::count(image, PixelProbe::isColour(barColour, 4), bar);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isColour(barColour, 4)), inside);
}

// A value below the scale, or a signal that never had one, sits at the
// scale's minimum: a bar one pixel high on the base, with its value under it.
void TestBarGraphWidget::belowTheScaleIsOnePixelAtTheBase()
{
    const QStringList entries{u"low"_s, u"never"_s};
    // One value for two entries: "low" gets -10, and "never" stays without a value.
    const QImage image = renderGraph(entries, QJsonObject(), {-10});
    // A bar one pixel high consists of nothing but its outline, so there is no pure fill to find.
    QCOMPARE(PixelProbe::count(image, PixelProbe::isColour(barColour, 4)), 0);
    // The outline of each one-pixel bar darkens rows 169..170 across its width.
    for (int x : {60, 160, 250}) {
        QVERIFY2(PixelProbe::isDark(image.pixel(x, 170)), qPrintable(QString::number(x)));
        QVERIFY(!PixelProbe::isDark(image.pixel(x, 166)));
    }

    // The value line says "-10" under the first bar and "0" under the second:
    // the minus sign makes the first one wider.
    const int valueTop = 170 + 2 + QFontMetrics(QApplication::font()).height();
    auto inkWidth = [&image, valueTop](int left, int right) {
        return PixelProbe::bounds(image, PixelProbe::isDark,
                                  QRect(left, valueTop, right - left, 200 - valueTop))
            .width();
    };
    const int low = inkWidth(plotLeft, 166);
    const int never = inkWidth(174, plotRight);
    // "-10" has three characters against one, so its ink must be more than twice as wide. The
    // lower limit on the second width rules out a "0" that was not drawn.
    QVERIFY2(low > never * 2 && never > 2, qPrintable(u"%1 vs %2"_s.arg(low).arg(never)));
}

void TestBarGraphWidget::zeroLine_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("zeroY"); // -1: no zero line
    QTest::addColumn<QList<int>>("gridRows");

    // The two bars leave a gap from x 120 to 220 where the lines show.
    QTest::newRow("-50..50: in the middle")
        << -50.0 << 50.0 << 89 << QList<int>{8, 40, 72, 105, 137, 170};
    // The grid lines divide the 162 rows into fifths: 8 + trunc(k * 32.4) gives 8, 40, 72, 105,
    // 137 and 170. On this scale they are 50 apart, from 200 at the top down to -50, so the fifth
    // one is the line of 0 and is left to the zero line in row 137.
    QTest::newRow("-50..200: replaces the grid line of 0")
        << -50.0 << 200.0 << 137 << QList<int>{8, 40, 72, 105, 170};
    // Zero is the scale's minimum here, so the zero line takes the place of the lowest grid line.
    QTest::newRow("0..100: at the bottom")
        << 0.0 << 100.0 << 170 << QList<int>{8, 40, 72, 105, 137};
    QTest::newRow("20..80: none") << 20.0 << 80.0 << -1 << QList<int>{8, 40, 72, 105, 137, 170};
}

// The zero line is dashed (4 on, 4 off), 2 pixels wide, just above zero's
// row; grid lines are light and 1 pixel wide, spread over the two rows around
// theirs; no grid line is drawn under the zero line.
void TestBarGraphWidget::zeroLine()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, zeroY);
    QFETCH(QList<int>, gridRows);

    // A spacing of 100 leaves (244 - 100) / 2 = 72 pixels for each bar, which puts them at 48 to
    // 120 and 220 to 292. No values are sent, as only the lines matter.
    const QImage image = renderGraph(
        {u"a"_s, u"b"_s},
        QJsonObject{{u"min"_s, minimum}, {u"max"_s, maximum}, {u"barSpacing"_s, 100}}, {});
    // The sampled columns stay five pixels away from either bar, so the bars' outlines are not
    // counted as part of a line.
    const int gapLeft = 125;
    const int gapRight = 215;

    int dashRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int dashed = countInRow(image, zeroColour, y, gapLeft, gapRight);
        if (dashed == 0)
            continue;
        ++dashRows;
        QVERIFY2(y == zeroY || y == zeroY - 1, qPrintable(QString::number(y)));
        // Dashes and gaps alternate along the row, nothing else between them.
        QCOMPARE(countInRow(image, QColor(239, 239, 239), y, gapLeft, gapRight) + dashed,
                 gapRight - gapLeft);
        int changes = 0;
        for (int x = gapLeft + 1; x < gapRight; ++x)
            changes += (image.pixel(x, y) != image.pixel(x - 1, y)) ? 1 : 0;
        // A pattern of 4 on and 4 off changes about 22 times within 90 pixels. The limit of 8 is
        // loose, but a solid line, with no changes, cannot reach it.
        QVERIFY2(changes >= 8, qPrintable(QString::number(changes)));
    }
    QCOMPARE(dashRows, zeroY < 0 ? 0 : 2);

    const auto gridGrey = [](QRgb c) {
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 210 && qRed(c) <= 230;
    };
    for (int y = 0; y < image.height(); ++y) {
        // A row counts as grid only if the whole width of the gap is light grey. The limits 210
        // and 230 exclude both the background, 239, and the dashes, 60.
        const bool grid =
            PixelProbe::count(image, gridGrey, QRect(gapLeft, y, gapRight - gapLeft, 1))
            == gapRight - gapLeft;
        // A line at 40 tints rows 39 and 40; row 39 is accepted through y + 1.
        const bool expected = gridRows.contains(y) || gridRows.contains(y + 1);
        QVERIFY2(grid == expected, qPrintable(u"row %1"_s.arg(y)));
    }
}

void TestBarGraphWidget::barWidth_data()
{
    QTest::addColumn<int>("availWidth");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("width");

    // The width is (availWidth - (count - 1) * spacing) / count, here (244 - 16) / 3 = 76.
    QTest::newRow("three in 300 px") << 244 << 3 << 8 << 76;
    QTest::newRow("one takes it all") << 244 << 1 << 8 << 244;
    QTest::newRow("integer division") << 100 << 3 << 8 << 28;
    // 29 gaps of 8 need 232 pixels, more than the 144 there are, so the result would be negative
    // without the lower limit of 4.
    QTest::newRow("never below 4") << 144 << 30 << 8 << 4;
    QTest::newRow("no room at all") << 0 << 2 << 8 << 4;
    // 999 gaps of this size do not fit in an int; an overflowing product could wrap round to any
    // width instead of ending at the limit.
    QTest::newRow("huge spacing") << 244 << 1000 << std::numeric_limits<int>::max() << 4;
    // Taken literally, the spacing of -50 would widen the bars to (244 + 50) / 2 = 147 and make
    // them overlap.
    QTest::newRow("negative spacing counts as none") << 244 << 2 << -50 << 122;
}

void TestBarGraphWidget::barWidth()
{
    QFETCH(int, availWidth);
    QFETCH(int, count);
    QFETCH(int, spacing);
    QFETCH(int, width);

    QCOMPARE(BarGraphWidget::barWidth(availWidth, count, spacing), width);
}

// Thirty bars in a 200 pixel wide widget are 4 pixels wide, 12 apart, and
// run past the right edge: the thirteenth is the last one that shows.
void TestBarGraphWidget::manyBarsInANarrowWidget()
{
    QStringList entries;
    QList<double> values;
    for (int i = 0; i < 30; ++i) {
        entries << u"s%1"_s.arg(i);
        values << 100;
    }
    const QImage image = renderGraph(entries, QJsonObject(), values, QSize(200, 200));
    // All bars are at full height, rows 8 to 170, so row 100 cuts through each one that is
    // visible.
    const QList<QPair<int, int>> runs = barRuns(image, 100);
    QCOMPARE(runs.size(), 13);
    for (int i = 0; i < runs.size(); ++i) {
        // The thirteenth bar starts at 48 + 12 * 12 = 192 and the next would start at 204, outside
        // the image. Of a bar's 4 columns the outline takes the outer ones, which leaves x + 1 and
        // x + 2 as pure fill.
        const int x = plotLeft + i * 12;
        QCOMPARE(runs.at(i).first, x + 1);
        QCOMPARE(runs.at(i).second, std::min(x + 2, 199));
    }
}

void TestBarGraphWidget::captions_data()
{
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("label from the definitions") << true << u"rpm"_s << u"Engine speed"_s;
    // The label from the definitions wins over the one written in the entry.
    QTest::newRow("entry with a label of its own") << true << u"rpm : Motor"_s << u"Engine speed"_s;
    // An empty label counts as none; otherwise the bar would have no caption at all.
    QTest::newRow("empty label shows the entry") << true << u"flag"_s << u"flag"_s;
    QTest::newRow("unknown signal shows the entry") << true << u"other"_s << u"other"_s;
    QTest::newRow("names are case-sensitive") << true << u"RPM"_s << u"RPM"_s;
    QTest::newRow("no definitions loaded") << false << u"rpm"_s << u"rpm"_s;
}

void TestBarGraphWidget::captions()
{
    QFETCH(bool, definitions);
    QFETCH(QString, entry);
    QFETCH(QString, caption);

    QTemporaryDir dir;
    if (definitions) {
        // The rpm label serves the rows that find one, and flag has an entry with an empty label.
        // The names "other" and "RPM" are missing from this text on purpose.
        QVERIFY(installTestDefinitions(dir.path(), "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                                   "DASHBOARD_SIGNAL(flag, \"\", RAW)\n"));
    }
    QCOMPARE(BarGraphWidget::captionFor(entry), caption);
}

// Under each bar its caption and value are centred; a caption wider than
// its bar is elided to the bar's width instead of spilling onto the next.
void TestBarGraphWidget::captionsFitTheirBars()
{
    QTemporaryDir dir;
    QVERIFY(installTestDefinitions(dir.path(),
                                   "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                   "DASHBOARD_SIGNAL(coolant, \"Coolant temperature of the "
                                   "cylinder head [degC]\", RAW)\n"));
    const QImage image = renderGraph({u"rpm"_s, u"coolant"_s}, QJsonObject(), {10, 20});
    // Two bars of 118 pixels: 48..166 and 174..292.
    const int fontHeight = QFontMetrics(QApplication::font()).height();
    const QRect firstCaption(48, 172, 118, fontHeight);
    const QRect secondCaption(174, 172, 118, fontHeight);
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark, firstCaption);
    QVERIFY(!ink.isEmpty());
    // Equal space to the left and right of the ink means that the caption is centred in its bar.
    QVERIFY2(qAbs((ink.left() - firstCaption.left()) - (firstCaption.right() - ink.right())) <= 2,
             qPrintable(u"%1..%2"_s.arg(ink.left()).arg(ink.right())));
    const QRect longInk = PixelProbe::bounds(image, PixelProbe::isDark, secondCaption);
    // The elided caption still has to use most of its 118 pixels, so cutting it to a few letters
    // would fail.
    QVERIFY(longInk.width() > 90);
    // Nothing of the long caption in the gap between the bars or past the edge.
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, QRect(167, 172, 6, fontHeight)), 0);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, QRect(293, 172, 7, fontHeight)), 0);
}

// A number under a narrow bar or on the value axis is never cut or elided
// into something that reads as another number: it ends in its last digit
// and, when it fits at a smaller size, stays inside its box.
void TestBarGraphWidget::numbersAreShownWhole_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("value under a narrow bar") << u"value"_s;
    QTest::newRow("axis label wider than its box") << u"axis"_s;
}

void TestBarGraphWidget::numbersAreShownWhole()
{
    QFETCH(QString, where);
    const int fontHeight = QFontMetrics(QApplication::font()).height();
    QRect band;
    QImage image;
    if (where == u"value") {
        // Four bars of 55 pixels; the value reads "1.2346e+05".
        QStringList entries;
        for (int i = 0; i < 4; ++i)
            entries.append(u"s%1"_s.arg(i));
        image = renderGraph(entries, {{u"max"_s, 200000}}, {123456});
        band = QRect(plotLeft, 172 + fontHeight + 1, 55, fontHeight);
    } else {
        image = renderGraph({u"s"_s}, {{u"min"_s, -200000}, {u"max"_s, 0}}, {});
        // The bottom label "-200000", right-aligned to x 42 at the plot's
        // bottom (y 170).
        band = QRect(0, 162, 43, 17);
    }
    // Antialiasing may reach a pixel past the box.
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark, band.adjusted(-4, 0, 4, 0));
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() >= band.left() - 1 && ink.right() <= band.right() + 1,
             qPrintable(u"%1..%2"_s.arg(ink.left()).arg(ink.right())));
    // The last glyph is a digit as tall as the text, not an ellipsis's dots.
    const QRect last = PixelProbe::bounds(image, PixelProbe::isDark,
                                          QRect(ink.right() - 2, ink.top(), 3, ink.height()));
    QVERIFY2(last.height() * 10 >= ink.height() * 6,
             qPrintable(u"%1 of %2"_s.arg(last.height()).arg(ink.height())));
    if (where == u"axis") {
        // The sign and all six digits: as wide as the text needs in the
        // font that fits it into the band left of the axis.
        QFont font = QApplication::font();
        font.setPointSize(9);
        const QString text = u"-200000"_s;
        const int whole =
            QFontMetrics(BarGraphWidget::fittedFont(font, text, 42)).horizontalAdvance(text);
        QVERIFY2(ink.width() >= whole - 2, qPrintable(u"%1 of %2"_s.arg(ink.width()).arg(whole)));
    }
}

// Routing delivers a signal's values to every widget with an entry of that
// base name; each entry shows its own signal's latest value, and values of
// signals not on the list change nothing.
void TestBarGraphWidget::valuesByBaseName()
{
    BarGraphWidget graph;
    graph.setSignalNames({u"rpm : Engine speed"_s, u" boost "_s, u"Speed"_s});
    // Drawn before any value arrives, as the reference for values that must have no effect.
    const QImage empty = PixelProbe::render(graph, widgetSize);
    // "speed" does not match the entry "Speed", because names are case-sensitive, and "throttle"
    // is not on the list.
    graph.setValueForSignalAt(u"speed"_s, 80, 1.0);
    graph.setValueForSignalAt(u"throttle"_s, 80, 1.0);
    QCOMPARE(PixelProbe::render(graph, widgetSize), empty);

    graph.setValueForSignalAt(u"rpm"_s, 20, 1.0);
    // The entry is written with spaces around it, so it matches only if they are trimmed away.
    graph.setValueForSignalAt(u"boost"_s, 90, 2.0);
    // The second value for rpm replaces 20, so the bar has to stand at 50, in row 89.
    graph.setValueForSignalAt(u"rpm"_s, 50, 3.0);
    const QImage image = PixelProbe::render(graph, widgetSize);
    // Bars of 76 pixels at 48, 132 and 216.
    const auto fill = PixelProbe::isColour(barColour, 4);
    QCOMPARE(PixelProbe::bounds(image, fill, QRect(48, 0, 76, 200)),
             solidFill(QRect(48, 89, 76, 81)));
    // 90 has f = 0.9 and lands in row 8 + trunc(16.2) = 24, which makes the bar 170 - 24 = 146
    // high.
    QCOMPARE(PixelProbe::bounds(image, fill, QRect(132, 0, 76, 200)),
             solidFill(QRect(132, 24, 76, 146)));
    QCOMPARE(PixelProbe::count(image, fill, QRect(216, 0, 76, 200)), 0);
}

// A value that is not a number has no height: its bar is left out, and the
// rest of the graph is drawn as usual.
void TestBarGraphWidget::notANumberDrawsNoBar()
{
    const QImage image = renderGraph({u"a"_s, u"b"_s}, QJsonObject(),
                                     {std::numeric_limits<double>::quiet_NaN(), 50});
    const auto fill = PixelProbe::isColour(barColour, 4);
    QCOMPARE(PixelProbe::count(image, fill, QRect(0, 0, 170, 200)), 0);
    // The missing bar must not leave an outline either. The area ends at row 167, above the dashed
    // zero line in rows 169 and 170.
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, QRect(48, 8, 118, 160)), 0);
    QCOMPARE(PixelProbe::bounds(image, fill, QRect(170, 0, 130, 200)),
             solidFill(QRect(174, 89, 118, 81)));
}

// A layout file may hold any numbers and any number of signals; painting
// must neither overflow nor take long, and the widget stays usable.
void TestBarGraphWidget::hostileConfigPaintsPromptly()
{
    QStringList many;
    // Only a handful of these bars fit into 300 pixels, so the time limit below fails if the work
    // for bars past the right edge becomes expensive.
    for (int i = 0; i < 200000; ++i)
        many << u"s%1"_s.arg(i);
    const double huge = std::numeric_limits<double>::max();
    // Each object strains a different calculation. The extreme margins and spacings overflow int
    // arithmetic; -huge to huge has a span beyond the largest double, so the difference becomes
    // infinity; equal huge ends stay equal even after adding 1, because doubles of that size lie
    // much further apart; and dividing by the last span, 1e-300, can turn ordinary numbers into
    // infinity.
    const QList<QJsonObject> configs{
        {{u"margin"_s, std::numeric_limits<int>::max()}},
        {{u"margin"_s, std::numeric_limits<int>::min()}},
        {{u"barSpacing"_s, std::numeric_limits<int>::min()}},
        {{u"barSpacing"_s, std::numeric_limits<int>::max()}},
        {{u"min"_s, -huge}, {u"max"_s, huge}},
        {{u"min"_s, huge}, {u"max"_s, huge}},
        {{u"min"_s, 1e-300}, {u"max"_s, 2e-300}},
    };
    for (const QJsonObject &config : configs) {
        BarGraphWidget graph;
        graph.setSignalNames(many);
        graph.loadConfig(config);
        // The largest values of both signs go in as well, so that scaling and the value text meet
        // extremes together with the settings.
        graph.setValueForSignalAt(u"s0"_s, huge, 1.0);
        graph.setValueForSignalAt(u"s1"_s, -huge, 1.0);
        QElapsedTimer timer;
        timer.start();
        const QImage image = PixelProbe::render(graph, widgetSize);

        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(image.size(), widgetSize);
    }
}

// The background, grid, labels, zero line and captions kept between paints
// follow every change of size, margin, spacing, scale, signals, labels and
// palette under bars that move: each rendering equals that of a fresh graph
// in the same state drawing everything afresh.
void TestBarGraphWidget::keptScaleMatchesPlainDrawing()
{
    using Graph = KeptDrawing<BarGraphWidget>;
    const auto values = [](double a, double b) {
        return [a, b](BarGraphWidget &g) {
            g.setValueForSignalAt(u"a"_s, a, 1.0);
            g.setValueForSignalAt(u"b"_s, b, 1.0);
        };
    };
    QTemporaryDir dir;
    QVERIFY(installTestDefinitions(dir.path(), "DASHBOARD_SIGNAL(a, \"Oil pressure\", RAW)\n"
                                               "DASHBOARD_SIGNAL(b, \"Boost pressure of the "
                                               "turbocharger\", RAW)\n"));
    Graph graph;
    graph.check("no signals", [](BarGraphWidget &g) { g.resize(widgetSize); });
    graph.check("signals", [](BarGraphWidget &g) { g.setSignalNames({u"a"_s, u"b"_s}); });
    graph.check("values", values(30, 70));
    graph.check("other values", values(55, -5));
    graph.check("one value not a number", values(std::nan(""), 20));
    graph.check("scale across zero", [](BarGraphWidget &g) {
        g.loadConfig(QJsonObject{{u"min"_s, -50}, {u"max"_s, 150}});
    });
    graph.check("values around zero", values(-20, 120));
    graph.check("margin", [](BarGraphWidget &g) { g.loadConfig(QJsonObject{{u"margin"_s, 20}}); });
    graph.check("bar spacing", [](BarGraphWidget &g) {
        g.loadConfig(QJsonObject{{u"barSpacing"_s, 30}});
    });
    graph.check("size", [](BarGraphWidget &g) { g.resize(160, 170); });
    graph.check("too low for a plot", [](BarGraphWidget &g) { g.resize(160, 50); });
    graph.check("back to a plot", [](BarGraphWidget &g) { g.resize(220, 180); });
    graph.check("another signal", [](BarGraphWidget &g) {
        g.setSignalNames({u"a"_s, u"b"_s, u"c : Third"_s});
    });
    graph.check("labels from new definitions", [&dir](BarGraphWidget &) {
        QVERIFY(installTestDefinitions(dir.path(), "DASHBOARD_SIGNAL(a, \"Oil\", RAW)\n"));
    });
    graph.check("window colour", Graph::windowColour(QColor(230, 240, 200)));
    graph.check("translucent window", Graph::windowColour(QColor(200, 40, 40, 120)), false);
    graph.check("values on a translucent window", values(10, 90), false);
    graph.check("opaque again", Graph::windowColour(QColor(40, 40, 90)));
}

void TestBarGraphWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    const QJsonObject start{{u"margin"_s, 4},     {u"barSpacing"_s, 12}, {u"minHeight"_s, 5},
                            {u"maxHeight"_s, 50}, {u"min"_s, -20},       {u"max"_s, 80}};
    // Gives the starting settings with one key replaced, so a row states just the key that it
    // expects to change.
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps everything") << QJsonObject() << start;
    QTest::newRow("all keys") << QJsonObject{{u"margin"_s, 10},   {u"barSpacing"_s, 2},
                                             {u"minHeight"_s, 1}, {u"maxHeight"_s, 2},
                                             {u"min"_s, -1.5},    {u"max"_s, 2.5}}
                              << QJsonObject{{u"margin"_s, 10},   {u"barSpacing"_s, 2},
                                             {u"minHeight"_s, 1}, {u"maxHeight"_s, 2},
                                             {u"min"_s, -1.5},    {u"max"_s, 2.5}};
    // Margin and spacing accept only whole numbers; a fraction is ignored and not rounded, so 2.5
    // leaves the margin at 4.
    QTest::newRow("margin fractional") << QJsonObject{{u"margin"_s, 2.5}} << start;
    QTest::newRow("margin as string") << QJsonObject{{u"margin"_s, u"3"_s}} << start;
    QTest::newRow("spacing fractional") << QJsonObject{{u"barSpacing"_s, 0.5}} << start;
    // A negative spacing is stored and saved as it is; barWidth() is what treats it as none.
    QTest::newRow("spacing negative")
        << QJsonObject{{u"barSpacing"_s, -3}} << with(u"barSpacing"_s, -3);
    QTest::newRow("minHeight fractional")
        << QJsonObject{{u"minHeight"_s, 0.25}} << with(u"minHeight"_s, 0.25);
    QTest::newRow("maxHeight not a number") << QJsonObject{{u"maxHeight"_s, true}} << start;
    // Unlike the other keys, min and max do not keep their old value when the entry has the wrong
    // type: they become 0.
    QTest::newRow("min not a number reads as 0")
        << QJsonObject{{u"min"_s, u"-5"_s}} << with(u"min"_s, 0);
    QTest::newRow("max not a number reads as 0")
        << QJsonObject{{u"max"_s, QJsonValue()}} << with(u"max"_s, 0);
}

void TestBarGraphWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    BarGraphWidget graph;
    // These settings have to stay equal to start in loadConfig_data(), because the expected
    // results are built from it.
    graph.loadConfig(QJsonObject{{u"margin"_s, 4},
                                 {u"barSpacing"_s, 12},
                                 {u"minHeight"_s, 5},
                                 {u"maxHeight"_s, 50},
                                 {u"min"_s, -20},
                                 {u"max"_s, 80}});
    graph.loadConfig(config);
    QCOMPARE(graph.saveConfig(), saved);
    QVERIFY(graph.saveConfig().value(u"margin"_s).toDouble()
            == std::trunc(graph.saveConfig().value(u"margin"_s).toDouble()));

    BarGraphWidget reloaded;
    // What was saved must load back unchanged, including values such as the negative spacing.
    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

void TestBarGraphWidget::configForm()
{
    BarGraphWidget graph;
    graph.loadConfig(QJsonObject{{u"min"_s, -20.25}, {u"max"_s, 5e9}});

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    graph.buildConfigForm(form, dialog);
    QCOMPARE(form->rowCount(), 2);
    auto field = [form](int row) {
        return qobject_cast<QDoubleSpinBox *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
    };
    auto rowLabel = [form](int row) {
        auto *text = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        return text ? text->text() : QString();
    };
    QCOMPARE(rowLabel(0), u"Min Value:"_s);
    QCOMPARE(rowLabel(1), u"Max Value:"_s);
    QDoubleSpinBox *minimum = field(0);
    QDoubleSpinBox *maximum = field(1);
    QVERIFY(minimum && maximum);
    QCOMPARE(minimum->parent(), dialog);
    QCOMPARE(maximum->parent(), dialog);
    QCOMPARE(minimum->minimum(), -1e9);
    QCOMPARE(minimum->maximum(), 1e9);
    QCOMPARE(minimum->decimals(), 1);
    // With one decimal -20.25 is rounded to -20.3, and 5e9 is cut to the editor's upper limit of
    // 1e9.
    QCOMPARE(minimum->value(), -20.3);
    QCOMPARE(maximum->value(), 1e9);

    minimum->setValue(-5);
    maximum->setValue(250);
    graph.applyConfigForm();
    QCOMPARE(graph.scaleMinimum(), -5.0);
    QCOMPARE(graph.scaleMaximum(), 250.0);
    // Applying the form writes the two ends of the scale and leaves settings without an editor,
    // such as the margin, alone.
    QCOMPARE(graph.saveConfig().value(u"margin"_s).toInt(), 8);

    // One editor gone: neither end changes.
    delete maximum;
    // If the remaining editor were read on its own, the minimum would become 1.
    minimum->setValue(1);
    graph.applyConfigForm();
    QCOMPARE(graph.scaleMinimum(), -5.0);
    // The dialog takes the remaining editor with it, so applying the form now must not touch
    // either pointer.
    delete dialog;
    graph.applyConfigForm();
    QCOMPARE(graph.scaleMaximum(), 250.0);
}

QTEST_MAIN(TestBarGraphWidget)
#include "tst_bargraphwidget.moc"
