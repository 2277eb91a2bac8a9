#include "common/formrows.h"
#include "widgets/dashboardwidgetconfigdialog.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/keptdrawing.h"
#include "widgets/pixelprobe.h"
#include "widgets/plots/xyplotwidget.h"
#include "widgets/testdefinitions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QSize plotSize(300, 220);

// A plot of x against y on fixed ranges, so that points land where a test
// puts them.
QJsonObject fixedRanges(double lo, double hi, bool grid = false)
{
    return QJsonObject{{u"xSignal"_s, u"x"_s},   {u"ySignal"_s, u"y"_s}, {u"autoScaleX"_s, false},
                       {u"autoScaleY"_s, false}, {u"xMin"_s, lo},        {u"xMax"_s, hi},
                       {u"yMin"_s, lo},          {u"yMax"_s, hi},        {u"showGrid"_s, grid}};
}

// Stores the point (x, y) in the 20 ms bucket of index, as one line sends
// them, each under the plot's signal names.
void addPoint(XYPlotWidget &plot, int index, double x, double y)
{
    plot.setValueForSignalAt(plot.config().xSignal, x, (index * 20 + 5) / 1000.0);
    plot.setValueForSignalAt(plot.config().ySignal, y, (index * 20 + 5) / 1000.0);
}

// The definitions every test starts from.
bool installPlotDefinitions(const QString &dir)
{
    return installTestDefinitions(dir, "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                       "DASHBOARD_SIGNAL(torque, \"Brake torque\", RAW)\n"
                                       "DASHBOARD_SIGNAL(Alpha, \"First\", RAW)\n");
}

QImage render(XYPlotWidget &plot)
{
    return PixelProbe::render(plot, plotSize);
}

QRgb background(const XYPlotWidget &plot)
{
    return plot.palette().color(QPalette::Window).rgb();
}

// How far a pixel is from the background: 0 where nothing was drawn.
int inkOf(QRgb pixel, QRgb ground)
{
    return std::abs(qRed(pixel) - qRed(ground)) + std::abs(qGreen(pixel) - qGreen(ground))
           + std::abs(qBlue(pixel) - qBlue(ground));
}

const PixelProbe::Predicate isPointColour = PixelProbe::isColour(XYPointPainter::color());
const PixelProbe::Predicate isFrame = PixelProbe::isColour(QColor(160, 160, 160), 3);
const PixelProbe::Predicate isGridLine = PixelProbe::isColour(QColor(210, 210, 210), 3);

// The frame lies on the edges of the plot area: every pixel of its four sides
// has the frame's colour but where a dot covers it, and the pixels just
// outside do not.
bool framed(const QImage &image, const QRect &plot)
{
    const auto side = [&](QPoint from, QPoint step, int length) {
        int frame = 0;
        int outside = 0;
        const QPoint out = step.x() ? QPoint(0, from.y() == plot.top() ? -1 : 1)
                                    : QPoint(from.x() == plot.left() ? -1 : 1, 0);
        for (int i = 0; i < length; ++i, from += step) {
            frame += isFrame(image.pixel(from)) ? 1 : 0;
            outside += isFrame(image.pixel(from + out)) ? 1 : 0;
        }
        return frame >= length - 8 && outside == 0;
    };
    return side(plot.topLeft(), {1, 0}, plot.width())
           && side(plot.bottomLeft(), {1, 0}, plot.width())
           && side(plot.topLeft(), {0, 1}, plot.height())
           && side(plot.topRight(), {0, 1}, plot.height());
}

QPoint centreOf(const XYScale &scale, const QPointF &value)
{
    return QPoint(scale.xOf(value.x()), scale.yOf(value.y()));
}
} // namespace

class TestXYPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signalNames_data();
    void signalNames();
    void valuesBecomePoints();
    void newestPointLargestAndOpaque();
    void olderPointsFade();
    void autoscaleBounds();
    void gridWithLabels_data();
    void gridWithLabels();
    void crowdedLabelsAreLeftOut_data();
    void crowdedLabelsAreLeftOut();
    void wideLabelsFitBesideThePlot_data();
    void wideLabelsFitBesideThePlot();
    void connectPointsLine();
    void title_data();
    void title();
    void longTitleCentredOnTheWidget();
    void tooSmallShowsOnlyBackground_data();
    void tooSmallShowsOnlyBackground();
    void keptBackdropMatchesPlainDrawing();
    void configRoundTripAndTolerantReading();
    void sizesFromALayoutFileStayBounded();
    void formEditsEverySetting();
    void cancelChangesNothing();
    void createdByTheFactoryAtItsMinimumSize();

private:
    QTemporaryDir m_dir;
};

void TestXYPlotWidget::initTestCase()
{
    PixelProbe::useFixedFont();
    QVERIFY(installPlotDefinitions(m_dir.path()));
}

void TestXYPlotWidget::cleanupTestCase()
{
    installProjectDefinitions(nullptr);
}

void TestXYPlotWidget::signalNames_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << QString() << QString() << QStringList{};
    QTest::newRow("both") << u"rpm"_s << u"torque"_s << QStringList{u"rpm"_s, u"torque"_s};
    QTest::newRow("x only") << u"rpm"_s << QString() << QStringList{u"rpm"_s};
    QTest::newRow("y only") << QString() << u"torque"_s << QStringList{u"torque"_s};
    QTest::newRow("same signal") << u"rpm"_s << u"rpm"_s << QStringList{u"rpm"_s};
}

// Routing and playback deliver by the base names of signalNames(), so they
// follow the X and Y settings, whatever list the layout file carried.
void TestXYPlotWidget::signalNames()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QStringList, names);
    XYPlotWidget plot;
    plot.setSignalNames({u"stale"_s});
    plot.loadConfig(QJsonObject{{u"xSignal"_s, x}, {u"ySignal"_s, y}});
    QCOMPARE(plot.signalNames(), names);
    QCOMPARE(plot.signalBaseNames(), names);
}

void TestXYPlotWidget::valuesBecomePoints()
{
    XYPlotWidget plot;
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    plot.setValueForSignalAt(u"rpm"_s, 1, 0.000);
    plot.setValueForSignalAt(u"boost"_s, 9, 0.002);
    QVERIFY(plot.points().isEmpty());
    // Through the interface and the published slot, as well as the virtual.
    auto *consumer = qobject_cast<ITimeStampedConsumer *>(&plot);
    QVERIFY(consumer);
    consumer->setValueForSignalAt(u"torque"_s, 2, 0.005);
    QVERIFY(QMetaObject::invokeMethod(&plot, "setValueForSignalAt", Q_ARG(QString, u"rpm"_s),
                                      Q_ARG(double, 3), Q_ARG(double, 0.010)));
    // An entry carrying its label is matched by its base name.
    plot.setValueForSignalAt(u"torque : Brake torque"_s, 4, 0.025);
    // rpm 3 came in the bucket of the first point, which it changed.
    QCOMPARE(plot.points().size(), 2);
    QCOMPARE(plot.points().at(0), QPointF(3, 2));
    QCOMPARE(plot.points().at(1), QPointF(3, 4));
    QCOMPARE(plot.points().lastX(), 3.0);

    // One signal on both axes only ever moves X, so it pairs nothing.
    XYPlotWidget same;
    same.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"rpm"_s}});
    for (int i = 0; i < 5; ++i)
        same.setValueForSignalAt(u"rpm"_s, i, i * 0.05);
    QVERIFY(same.points().isEmpty());
    QCOMPARE(same.points().lastX(), 4.0);
    QVERIFY(std::isnan(same.points().lastY()));

    // Without a time the wall clock buckets the value.
    XYPlotWidget live;
    live.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    live.setValueForSignal(u"rpm"_s, 5);
    live.setValueForSignal(u"torque"_s, 6);
    QCOMPARE(live.points().size(), 1);
    QVERIFY(std::abs(live.points().lastBucketMs() - QDateTime::currentMSecsSinceEpoch()) < 10000);
}

// Three points: the newest is drawn opaque at radius 3, the middle one half
// faded at radius 1, the oldest not at all.
void TestXYPlotWidget::newestPointLargestAndOpaque()
{
    XYPlotWidget plot;
    plot.loadConfig(fixedRanges(0, 10));
    addPoint(plot, 1, 2, 2);
    addPoint(plot, 2, 5, 5);
    addPoint(plot, 3, 8, 8);
    const QImage image = render(plot);
    const XYScale scale = plot.scale();
    const QRgb ground = background(plot);

    const QPoint newest = centreOf(scale, {8, 8});
    QCOMPARE(image.pixel(newest), XYPointPainter::color().rgb());
    const QRect newestDot =
        PixelProbe::bounds(image, isPointColour, QRect(newest, QSize(1, 1)).adjusted(-6, -6, 6, 6));
    QCOMPARE(newestDot.center(), newest);
    QVERIFY2(newestDot.width() >= 5 && newestDot.width() <= 7,
             qPrintable(QString::number(newestDot.width())));

    const QPoint middle = centreOf(scale, {5, 5});
    const QRect middleArea = QRect(middle, QSize(1, 1)).adjusted(-4, -4, 4, 4);
    QCOMPARE(PixelProbe::count(image, isPointColour, middleArea), 0);
    const int inked = PixelProbe::count(
        image, [&](QRgb c) { return inkOf(c, ground) > 20; }, middleArea);
    QVERIFY2(inked > 0 && inked <= 9, qPrintable(QString::number(inked)));

    const QRect oldestArea = QRect(centreOf(scale, {2, 2}), QSize(1, 1)).adjusted(-4, -4, 4, 4);
    QCOMPARE(PixelProbe::count(
                 image, [&](QRgb c) { return c != ground; }, oldestArea),
             0);
}

// Along a row of points the ink grows from the oldest (none) to the newest.
void TestXYPlotWidget::olderPointsFade()
{
    XYPlotWidget plot;
    plot.loadConfig(fixedRanges(0, 10));
    for (int i = 0; i < 6; ++i)
        addPoint(plot, i + 1, 1 + i * 1.5, 5);
    const QImage image = render(plot);
    const XYScale scale = plot.scale();
    const QRgb ground = background(plot);
    QList<int> ink;
    for (int i = 0; i < 6; ++i)
        ink.append(inkOf(image.pixel(centreOf(scale, {1 + i * 1.5, 5})), ground));
    QCOMPARE(ink.first(), 0);
    for (int i = 1; i < 6; ++i)
        QVERIFY2(ink[i] > ink[i - 1], qPrintable(QString::number(i)));
}

// Autoscaled axes span exactly the finite points: the newest point at the
// largest X and Y sits on the frame's top right corner, a point in the middle
// of both ranges in the middle of the frame. An infinite coordinate changes
// no range and is drawn on the edge.
void TestXYPlotWidget::autoscaleBounds()
{
    XYPlotWidget plot;
    plot.loadConfig(
        QJsonObject{{u"xSignal"_s, u"x"_s}, {u"ySignal"_s, u"y"_s}, {u"showGrid"_s, false}});
    addPoint(plot, 1, -4, 100);
    addPoint(plot, 2, 6, 300);
    QImage image = render(plot);
    const QRect frame = plot.plotRect();
    QVERIFY(frame.width() > 100 && frame.height() > 80);
    QVERIFY(framed(image, frame));
    QRect dot = PixelProbe::bounds(image, isPointColour);
    QCOMPARE(dot.center(), frame.topRight());

    addPoint(plot, 3, 1, 200);
    image = render(plot);
    QCOMPARE(plot.scale().xRange(), (XYScale::Range{-4, 6}));
    QCOMPARE(plot.scale().yRange(), (XYScale::Range{100, 300}));
    dot = PixelProbe::bounds(image, isPointColour);
    QVERIFY2((dot.center() - frame.center()).manhattanLength() <= 1,
             qPrintable(u"%1,%2"_s.arg(dot.center().x()).arg(dot.center().y())));

    addPoint(plot, 4, std::numeric_limits<double>::infinity(), 250);
    image = render(plot);
    QCOMPARE(plot.scale().xRange(), (XYScale::Range{-4, 6}));
    dot = PixelProbe::bounds(image, isPointColour);
    QCOMPARE(dot.center().x(), frame.right());

    // Autoscale on for X only: Y keeps its configured range, raised to 2 .. 3.
    XYPlotWidget half;
    half.loadConfig(QJsonObject{{u"xSignal"_s, u"x"_s},
                                {u"ySignal"_s, u"y"_s},
                                {u"autoScaleY"_s, false},
                                {u"yMin"_s, 2},
                                {u"yMax"_s, 2}});
    addPoint(half, 1, 4, 7);
    QCOMPARE(half.scale().xRange(), (XYScale::Range{4, 5}));
    QCOMPARE(half.scale().yRange(), (XYScale::Range{2, 3}));
    // Without points both axes keep their configured ranges.
    half.clearPoints();
    QCOMPARE(half.scale().xRange(), (XYScale::Range{-1, 1}));
}

void TestXYPlotWidget::gridWithLabels_data()
{
    QTest::addColumn<bool>("grid");
    QTest::newRow("grid") << true;
    QTest::newRow("end labels only") << false;
}

// With the grid: six lines and six labels on each axis. Without: only the
// frame and the four end labels.
void TestXYPlotWidget::gridWithLabels()
{
    QFETCH(bool, grid);
    XYPlotWidget plot;
    plot.loadConfig(fixedRanges(0, 100, grid));
    const QImage image = render(plot);
    const XYScale scale = plot.scale();
    const QRect plotArea = scale.plot();
    QVERIFY(framed(image, plotArea));

    const int inner = PixelProbe::count(image, isGridLine, plotArea.adjusted(1, 1, -1, -1));
    if (!grid)
        QCOMPARE(inner, 0);
    for (int d = 1; d < 5; ++d) {
        const int column = scale.gridX(d, 5);
        const int row = scale.gridY(d, 5);
        QCOMPARE(isGridLine(image.pixel(column, plotArea.center().y() + 3)), grid);
        QCOMPARE(isGridLine(image.pixel(plotArea.center().x() + 3, row)), grid);
    }

    // Label areas: below the plot under each grid column, left of it beside
    // each grid row.
    const int fh = 12;
    for (int d = 0; d <= 5; ++d) {
        const bool end = d == 0 || d == 5;
        const QRect below(scale.gridX(d, 5) - 4, plotArea.bottom() + 3, 9, fh);
        const QRect beside(8, scale.gridY(d, 5) - 4, 34, 9);
        const int belowInk = PixelProbe::count(image, PixelProbe::isDark, below);
        const int besideInk = PixelProbe::count(image, PixelProbe::isDark, beside);
        QVERIFY2((belowInk > 0) == (grid || end), qPrintable(u"x label %1"_s.arg(d)));
        QVERIFY2((besideInk > 0) == (grid || end), qPrintable(u"y label %1"_s.arg(d)));
    }
}

void TestXYPlotWidget::crowdedLabelsAreLeftOut_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("hi");
    QTest::newRow("long numbers on a narrow plot") << QSize(280, 160) << 5462.4;
    QTest::newRow("longer numbers on a narrower plot") << QSize(190, 120) << 98765.4321;
}

// X labels that would overlap leave out the later ones: no two print over
// each other, and both ends are kept.
void TestXYPlotWidget::crowdedLabelsAreLeftOut()
{
    QFETCH(QSize, size);
    QFETCH(double, hi);
    XYPlotWidget plot;
    QJsonObject config = fixedRanges(804, hi, true);
    config.insert(u"yMin"_s, 804);
    plot.loadConfig(config);
    const QImage image = PixelProbe::render(plot, size);
    const QRect area = plot.plotRect();
    QFont font = plot.font();
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int d = 0; d <= 5; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      QString::number(804 + (hi - 804) * (d / 5.0), 'g', 6)));

    // Runs of columns with ink below the plot, split where 4 or more are
    // blank (more than lies between the glyphs of one label): two labels run
    // together would make a run longer than any label.
    const auto runs = [](const QList<bool> &inked) {
        QList<QPair<int, int>> found;
        int gap = 4;
        for (int i = 0; i < inked.size(); ++i) {
            if (inked[i]) {
                if (gap >= 4)
                    found.append({i, i});
                found.last().second = i;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return found;
    };
    QList<bool> columns;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = area.bottom() + 2; y < image.height(); ++y)
            ink = ink || PixelProbe::isDark(image.pixel(x, y));
        columns.append(ink);
    }
    const auto xRuns = runs(columns);
    QVERIFY(xRuns.size() >= 2);
    for (const auto &[from, to] : xRuns)
        QVERIFY2(to - from < widest + 2, qPrintable(u"x label ink %1..%2"_s.arg(from).arg(to)));
    QVERIFY(xRuns.first().first <= area.left() + 2);
    QVERIFY(xRuns.last().second >= area.right() - 2);

    // The Y labels are all there beside their rows.
    for (int i = 0; i <= 5; ++i)
        QVERIFY(PixelProbe::count(image, PixelProbe::isDark,
                                  QRect(8, plot.scale().gridY(i, 5) - 3, area.left() - 16, 6))
                > 0);
}

void TestXYPlotWidget::wideLabelsFitBesideThePlot_data()
{
    QTest::addColumn<bool>("grid");
    QTest::newRow("grid") << true;
    QTest::newRow("end labels only") << false;
}

// Labels wider than the usual 40 pixels push the plot area right instead of
// running off the widget's left edge, where "-1.23457e+06" would lose its
// sign and read as another number.
void TestXYPlotWidget::wideLabelsFitBesideThePlot()
{
    QFETCH(bool, grid);
    XYPlotWidget narrow;
    narrow.loadConfig(fixedRanges(0, 1, grid));
    render(narrow);
    QCOMPARE(narrow.plotRect().left(), 48);

    XYPlotWidget wide;
    QJsonObject config = fixedRanges(0, 1, grid);
    config.insert(u"yMin"_s, -1234567.0);
    wide.loadConfig(config);
    const QImage image = render(wide);
    const QRect plotArea = wide.plotRect();
    QVERIFY(plotArea.left() > 48);
    QVERIFY(framed(image, plotArea));
    const QRect leftMargin(0, 0, 8, image.height());
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, leftMargin), 0);
    const QRect labelColumn(8, plotArea.bottom() - 12, plotArea.left() - 14, 16);
    QVERIFY(PixelProbe::count(image, PixelProbe::isDark, labelColumn.adjusted(0, 0, -40, 0)) > 0);
}

// "Connect points" joins consecutive points, each segment as faded as its
// newer end; without it nothing lies between the dots.
void TestXYPlotWidget::connectPointsLine()
{
    XYPlotWidget plot;
    QJsonObject config = fixedRanges(0, 10);
    plot.loadConfig(config);
    addPoint(plot, 1, 1, 2);
    addPoint(plot, 2, 5, 2);
    addPoint(plot, 3, 9, 2);
    const QImage without = render(plot);
    const XYScale scale = plot.scale();
    const QRgb ground = background(plot);
    const int row = scale.yOf(2);
    const auto inkAt = [&](const QImage &image, double x) {
        int ink = 0;
        for (int dy = -1; dy <= 1; ++dy)
            ink += inkOf(image.pixel(scale.xOf(x), row + dy), ground);
        return ink;
    };
    QCOMPARE(inkAt(without, 3), 0);
    QCOMPARE(inkAt(without, 7), 0);

    config.insert(u"drawLines"_s, true);
    plot.loadConfig(config);
    addPoint(plot, 4, 1, 2);
    addPoint(plot, 5, 5, 2);
    addPoint(plot, 6, 9, 2);
    const QImage with = render(plot);
    const int older = inkAt(with, 3);
    const int newer = inkAt(with, 7);
    QVERIFY2(older > 0 && newer > older, qPrintable(u"%1 %2"_s.arg(older).arg(newer)));
    // Drawn under the dots: the newest still shows its own colour.
    QCOMPARE(with.pixel(centreOf(scale, {9, 2})), XYPointPainter::color().rgb());
}

void TestXYPlotWidget::title_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("title");
    QTest::newRow("labels") << u"rpm"_s << u"torque"_s << u"Engine speed vs Brake torque"_s;
    QTest::newRow("x only, unknown") << u"speed"_s << QString() << u"speed vs "_s;
    QTest::newRow("y only") << QString() << u"rpm"_s << u" vs Engine speed"_s;
    QTest::newRow("none") << QString() << QString() << QString();
}

// The title sits in a band above the plot area, which only a title opens.
void TestXYPlotWidget::title()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, title);
    XYPlotWidget plot;
    // Drawn once before, so that the new title replaces what was drawn.
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"torque"_s}, {u"showGrid"_s, false}});
    render(plot);
    plot.loadConfig(QJsonObject{{u"xSignal"_s, x}, {u"ySignal"_s, y}});
    QCOMPARE(plot.title(), title);
    const QImage image = render(plot);
    const QRect plotArea = plot.plotRect();
    QCOMPARE(plotArea.top() > 8, !title.isEmpty());
    const QRect band(plotArea.left(), 0, plotArea.width(), plotArea.top() - 8);
    QCOMPARE(PixelProbe::count(image, PixelProbe::isDark, band) > 0, !title.trimmed().isEmpty());
}

// Signal labels make long titles: wider than the plot area, the title is
// centred on the whole widget so that it is read in full.
void TestXYPlotWidget::longTitleCentredOnTheWidget()
{
    XYPlotWidget plot;
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    const QImage image = PixelProbe::render(plot, QSize(200, 170));
    const QRect plotArea = plot.plotRect();
    const QRect band(0, 0, image.width(), plotArea.top() - 8);
    const QRect ink = PixelProbe::bounds(image, PixelProbe::isDark, band);
    const int advance = QFontMetrics(plot.titleFont()).horizontalAdvance(plot.title());
    QVERIFY(advance > plotArea.width() && advance < image.width());
    QVERIFY(ink.left() < plotArea.left());
    QVERIFY2(std::abs(ink.width() - advance) <= 3, qPrintable(QString::number(ink.width())));
    QVERIFY(std::abs(ink.center().x() - image.width() / 2) <= 2);
}

void TestXYPlotWidget::tooSmallShowsOnlyBackground_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrow") << QSize(39, 200);
    QTest::newRow("low") << QSize(200, 39);
    QTest::newRow("tiny") << QSize(5, 5);
}

void TestXYPlotWidget::tooSmallShowsOnlyBackground()
{
    QFETCH(QSize, size);
    XYPlotWidget plot;
    plot.setMinimumSize(0, 0);
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    addPoint(plot, 1, 1, 1);
    const QImage image = PixelProbe::render(plot, size);
    QCOMPARE(image.size(), size);
    const QRgb ground = background(plot);
    QCOMPARE(PixelProbe::count(image, [&](QRgb c) { return c != ground; }), 0);
    QVERIFY(plot.plotRect().isEmpty());
}

// The background, grid, labels and title kept between paints, and the plot
// area measured for them, follow every change of ranges, size, settings,
// title and palette: each rendering equals that of a fresh plot in the same
// state drawing everything afresh.
void TestXYPlotWidget::keptBackdropMatchesPlainDrawing()
{
    using Plot = KeptDrawing<XYPlotWidget>;
    const auto points = [](int from, int to, double scale) {
        return [from, to, scale](XYPlotWidget &p) {
            for (int i = from; i < to; ++i)
                addPoint(p, i, scale * std::sin(i * 0.2), scale * i);
        };
    };
    QJsonObject autoscaled{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s},
                           {u"autoScaleX"_s, true},  {u"autoScaleY"_s, true},
                           {u"maxPoints"_s, 50},     {u"showGrid"_s, true}};
    Plot plot;
    plot.check("empty", [](XYPlotWidget &p) { p.resize(plotSize); });
    plot.check("settings", [=](XYPlotWidget &p) { p.loadConfig(autoscaled); });
    plot.check("points", points(1, 30, 10));
    plot.check("ranges grow", points(30, 60, 1000));
    plot.check("ring full, ranges shrink", points(60, 120, 0.5));
    plot.check("size", [](XYPlotWidget &p) { p.resize(220, 160); });
    autoscaled[u"showGrid"_s] = false;
    plot.check("no grid", [=](XYPlotWidget &p) { p.loadConfig(autoscaled); });
    plot.check("points without grid", points(120, 140, 3));
    plot.check("no title", [](XYPlotWidget &p) {
        p.loadConfig(
            QJsonObject{{u"xSignal"_s, u"a"_s}, {u"ySignal"_s, u"b"_s}, {u"showGrid"_s, true}});
    });
    plot.check("title from new definitions", [this](XYPlotWidget &) {
        QVERIFY(installTestDefinitions(m_dir.path(), "DASHBOARD_SIGNAL(a, \"Alpha\", RAW)\n"));
    });
    plot.check("too small", [](XYPlotWidget &p) {
        p.setMinimumSize(0, 0);
        p.resize(30, 30);
    });
    plot.check("back", [](XYPlotWidget &p) { p.resize(plotSize); });
    plot.check("window colour", Plot::windowColour(QColor(230, 240, 200)));
    plot.check("translucent window", Plot::windowColour(QColor(200, 40, 40, 120)), false);
    plot.check("points on a translucent window", points(140, 150, 2), false);
    plot.check("opaque again", Plot::windowColour(QColor(40, 40, 90)));
    QVERIFY(installPlotDefinitions(m_dir.path()));
}

// saveConfig writes every key and loadConfig reads them back; a partial or
// mistyped object keeps the rest; every load drops the points.
void TestXYPlotWidget::configRoundTripAndTolerantReading()
{
    const QJsonObject full{
        {u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}, {u"autoScaleX"_s, false},
        {u"autoScaleY"_s, true},  {u"xMin"_s, 500.0},          {u"xMax"_s, 7000.0},
        {u"yMin"_s, -20.5},       {u"yMax"_s, 300.0},          {u"maxPoints"_s, 120},
        {u"drawLines"_s, true},   {u"showGrid"_s, false}};
    XYPlotWidget plot;
    plot.loadConfig(full);
    QCOMPARE(plot.saveConfig(), full);
    QCOMPARE(plot.points().capacity(), 120);

    XYPlotWidget reloaded;
    reloaded.loadConfig(
        QJsonDocument::fromJson(QJsonDocument(plot.saveConfig()).toJson()).object());
    QCOMPARE(reloaded.saveConfig(), full);

    addPoint(plot, 1, 1000, 10);
    QCOMPARE(plot.points().size(), 1);
    plot.loadConfig(QJsonObject{{u"ySignal"_s, 5},
                                {u"xMax"_s, u"9"_s},
                                {u"maxPoints"_s, 7.5},
                                {u"showGrid"_s, 1},
                                {u"other"_s, true}});
    QCOMPARE(plot.saveConfig(), full);
    QVERIFY(plot.points().isEmpty());
    QCOMPARE(plot.points().lastX(), 1000.0);

    QCOMPARE(XYPlotWidget().saveConfig().keys(), full.keys());
}

// A ring of 0 points or of billions from a hand-written file: the first
// holds one point, the second no more than the form allows. Neither breaks
// painting.
void TestXYPlotWidget::sizesFromALayoutFileStayBounded()
{
    XYPlotWidget plot;
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"x"_s},
                                {u"ySignal"_s, u"y"_s},
                                {u"maxPoints"_s, 0},
                                {u"xMin"_s, -1.7e308},
                                {u"xMax"_s, 1.7e308},
                                {u"autoScaleX"_s, false}});
    QCOMPARE(plot.config().maxPoints, 1);
    for (int i = 1; i <= 4; ++i)
        addPoint(plot, i, i, i);
    QCOMPARE(plot.points().size(), 1);
    QCOMPARE(plot.points().newest(), QPointF(4, 4));
    QImage image = render(plot);
    // 4 lies in the middle of a range from -1.7e308 to 1.7e308.
    QRect dot = PixelProbe::bounds(image, isPointColour);
    QVERIFY(std::abs(dot.center().x() - plot.plotRect().center().x()) <= 1);

    plot.loadConfig(QJsonObject{{u"maxPoints"_s, 4e9}, {u"xMin"_s, 1e300}, {u"xMax"_s, 1e300}});
    QCOMPARE(plot.config().maxPoints, XYPoints::maxCapacity);
    QCOMPARE(plot.points().capacity(), XYPoints::maxCapacity);
    addPoint(plot, 9, 1e300, 1);
    image = render(plot);
    dot = PixelProbe::bounds(image, isPointColour);
    QCOMPARE(dot.center().x(), plot.plotRect().left());

    // An item made huge draws what is shown without images of its whole size.
    plot.resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QImage corner(300, 200, QImage::Format_RGB32);
    corner.fill(Qt::white);
    plot.render(&corner);
    QVERIFY(PixelProbe::count(corner, isFrame) > 100);
}

void TestXYPlotWidget::formEditsEverySetting()
{
    XYPlotWidget plot;
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"torque"_s},
                                {u"ySignal"_s, u"gone"_s},
                                {u"autoScaleY"_s, false},
                                {u"maxPoints"_s, 300}});
    addPoint(plot, 1, 1, 1);
    DashboardWidgetConfigDialog dialog(&plot);
    dialog.show();
    QVERIFY(!dialog.findChild<QListWidget *>());
    auto *form = dialog.findChild<QFormLayout *>();
    QVERIFY(form);
    QCOMPARE(
        FormRows::labels(form),
        (QStringList{u"X Signal:"_s, u"Y Signal:"_s, QString(), u"X Min:"_s, u"X Max:"_s, QString(),
                     u"Y Min:"_s, u"Y Max:"_s, u"Max points:"_s, QString(), QString()}));

    auto *xSignal = FormRows::field<QComboBox>(form, u"X Signal:"_s);
    auto *ySignal = FormRows::field<QComboBox>(form, u"Y Signal:"_s);
    QVERIFY(xSignal && ySignal);
    // Sorted by name, shown with the label as the other choosers show them.
    const QStringList sorted{u"Alpha : First"_s, u"rpm : Engine speed"_s,
                             u"torque : Brake torque"_s};
    QCOMPARE(xSignal->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(xSignal->itemText(i), sorted[i]);
    QCOMPARE(xSignal->currentText(), u"torque : Brake torque"_s);
    // Not among the definitions: the first name is current.
    QCOMPARE(ySignal->currentText(), u"Alpha : First"_s);

    QCheckBox *autoX = FormRows::checkBox(form, u"Auto-scale X"_s);
    QCheckBox *autoY = FormRows::checkBox(form, u"Auto-scale Y"_s);
    QCheckBox *lines = FormRows::checkBox(form, u"Connect points"_s);
    QCheckBox *grid = FormRows::checkBox(form, u"Show grid"_s);
    QVERIFY(autoX && autoY && lines && grid);
    QVERIFY(autoX->isChecked() && !autoY->isChecked() && !lines->isChecked() && grid->isChecked());
    auto *maxPoints = FormRows::field<QSpinBox>(form, u"Max points:"_s);
    QVERIFY(maxPoints);
    QCOMPARE(maxPoints->value(), 300);
    QCOMPARE(maxPoints->minimum(), 1);
    QCOMPARE(maxPoints->maximum(), 200000);
    // A range box is editable only while its axis is not autoscaled.
    const auto editable = [form] {
        QList<bool> enabled;
        for (const QString &label : {u"X Min:"_s, u"X Max:"_s, u"Y Min:"_s, u"Y Max:"_s})
            enabled.append(FormRows::field<QDoubleSpinBox>(form, label)->isEnabled());
        return enabled;
    };
    for (const QString &label : {u"X Min:"_s, u"X Max:"_s, u"Y Min:"_s, u"Y Max:"_s}) {
        auto *bound = FormRows::field<QDoubleSpinBox>(form, label);
        QVERIFY2(bound, qPrintable(label));
        QCOMPARE(bound->minimum(), -1e9);
        QCOMPARE(bound->maximum(), 1e9);
        QCOMPARE(bound->decimals(), 3);
    }
    QCOMPARE(editable(), (QList<bool>{false, false, true, true}));
    // On the box itself: a row-wide check box takes clicks on its box and text.
    const auto click = [](QCheckBox *box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    click(autoY);
    QCOMPARE(editable(), (QList<bool>{false, false, false, false}));
    click(autoY);
    click(autoX);
    QCOMPARE(editable(), (QList<bool>{true, true, true, true}));

    // Chosen by the keyboard, as a user steps through the list.
    xSignal->setFocus();
    QTest::keyClick(xSignal, Qt::Key_Up);
    QCOMPARE(xSignal->currentText(), u"rpm : Engine speed"_s);
    FormRows::field<QDoubleSpinBox>(form, u"X Min:"_s)->setValue(800);
    FormRows::field<QDoubleSpinBox>(form, u"X Max:"_s)->setValue(6500.125);
    FormRows::field<QDoubleSpinBox>(form, u"Y Min:"_s)->setValue(-5);
    FormRows::field<QDoubleSpinBox>(form, u"Y Max:"_s)->setValue(250);
    maxPoints->setValue(5000);
    lines->setChecked(true);
    grid->setChecked(false);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);

    XYPlotConfig expected;
    expected.xSignal = u"rpm"_s;
    expected.ySignal = u"Alpha"_s;
    expected.autoScaleX = false;
    expected.autoScaleY = false;
    expected.xMin = 800;
    expected.xMax = 6500.125;
    expected.yMin = -5;
    expected.yMax = 250;
    expected.maxPoints = 5000;
    expected.drawLines = true;
    expected.showGrid = false;
    QVERIFY(plot.config() == expected);
    QCOMPARE(plot.points().capacity(), 5000);
    QVERIFY(plot.points().isEmpty());
    QCOMPARE(plot.signalBaseNames(), (QStringList{u"rpm"_s, u"Alpha"_s}));
}

void TestXYPlotWidget::cancelChangesNothing()
{
    XYPlotWidget plot;
    plot.loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"torque"_s}});
    addPoint(plot, 1, 1, 1);
    const QJsonObject before = plot.saveConfig();
    {
        DashboardWidgetConfigDialog dialog(&plot);
        dialog.show();
        auto *form = dialog.findChild<QFormLayout *>();
        FormRows::field<QComboBox>(form, u"X Signal:"_s)->setCurrentIndex(0);
        FormRows::checkBox(form, u"Show grid"_s)->setChecked(false);
        FormRows::field<QSpinBox>(form, u"Max points:"_s)->setValue(3);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    }
    QCOMPARE(plot.saveConfig(), before);
    QCOMPARE(plot.points().size(), 1);
    // The editors died with the dialog: a stray apply keeps every setting.
    plot.applyConfigForm();
    QCOMPARE(plot.saveConfig(), before);
}

// Its type name, signal kind and icon are in the factory's registration test.
void TestXYPlotWidget::createdByTheFactoryAtItsMinimumSize()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    std::unique_ptr<DashboardWidget> widget(factory.create(u"XYPlot"_s));
    QVERIFY(qobject_cast<XYPlotWidget *>(widget.get()));
    QCOMPARE(widget->minimumSize(), QSize(140, 120));
}

QTEST_MAIN(TestXYPlotWidget)
#include "tst_xyplotwidget.moc"
