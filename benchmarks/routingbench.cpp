// Live routing: device lines of eight values delivered by the main window to
// a canvas of ten widgets, mapped through the definitions. Reports values
// routed per second.
#include "app/dashboardrouter.h"
#include "app/polaxis.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "serial/serialmanager.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList signalNames = {u"rpm"_s,   u"coolant"_s,  u"oil_temp"_s, u"oil_press"_s,
                                 u"boost"_s, u"throttle"_s, u"torque"_s,   u"vbat"_s};

// Counts what it is given and draws nothing: isolates the cost of routing.
class CountingWidget : public DashboardWidget
{
public:
    explicit CountingWidget(const QStringList &entries) { setSignalNames(entries); }
    void setValue(double) override {}
    QString typeName() const override { return u"Counting"_s; }
    bool supportsMultipleSignals() const override { return true; }
    void setValueForSignalAt(const QString &, double value, double) override { sum += value; }
    double sum = 0;
};

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Polaxis> window;

    Fixture()
    {
        QFile def(dir.filePath(u"dashboard_signals.def"_s));
        def.open(QIODevice::WriteOnly);
        def.write("DASHBOARD_MAPPING(T, -40, 0.1)\n");
        for (const QString &name : signalNames)
            def.write(u"DASHBOARD_SIGNAL(%1, \"%1 label\", T)\n"_s.arg(name).toUtf8());
        def.close();
        window = std::make_unique<Polaxis>();
        window->applyProjectFolder(dir.path());
    }

    void place(DashboardWidget *widget)
    {
        window->designScene()->addItem(new DashboardItem(widget));
    }
};

void routeLines(benchmark::State &state, Fixture &fixture)
{
    QMap<QString, double> frame;
    qint64 values = 0;
    double raw = 0;
    for (auto _ : state) {
        for (const QString &name : signalNames)
            frame.insert(name, raw += 1.0);
        emit fixture.window->serial()->lineParsed(0.0, frame);
        values += frame.size();
    }
    state.counters["values/s"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Ten widgets that only count: gauges and displays bound to one signal each,
// two multi-signal widgets bound to four.
void BM_RouteToTenCountingWidgets(benchmark::State &state)
{
    Fixture fixture;
    for (int i = 0; i < 8; ++i)
        fixture.place(new CountingWidget({signalNames[i] + u" : label"_s}));
    fixture.place(new CountingWidget(signalNames.mid(0, 4)));
    fixture.place(new CountingWidget(signalNames.mid(4, 4)));
    routeLines(state, fixture);
}
BENCHMARK(BM_RouteToTenCountingWidgets);

// The dashboard's own widgets: repaints are only scheduled while routing,
// so this measures what a value costs before the event loop draws.
void BM_RouteToTenDashboardWidgets(benchmark::State &state)
{
    Fixture fixture;
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    const QStringList singles = {u"AnalogGauge"_s, u"DigitalDisplay"_s};
    for (int i = 0; i < 8; ++i) {
        DashboardWidget *widget = factory.create(singles[i % 2]);
        widget->setSignalNames({signalNames[i] + u" : label"_s});
        fixture.place(widget);
    }
    for (int i = 0; i < 2; ++i) {
        DashboardWidget *plot = factory.create(u"TrendPlot"_s);
        plot->setSignalNames(signalNames.mid(i * 4, 4));
        fixture.place(plot);
    }
    routeLines(state, fixture);
}
BENCHMARK(BM_RouteToTenDashboardWidgets);

// One kind of widget, ten of it, each bound to one signal: shows which
// widget dominates the cost of a value.
void BM_RouteToTenOfOneKind(benchmark::State &state, const QString &type)
{
    Fixture fixture;
    for (int i = 0; i < 10; ++i) {
        DashboardWidget *widget = DashboardWidgetFactory::instance().create(type);
        widget->setSignalNames({signalNames[i % 8]});
        fixture.place(widget);
    }
    routeLines(state, fixture);
}
BENCHMARK_CAPTURE(BM_RouteToTenOfOneKind, AnalogGauge, u"AnalogGauge"_s);
BENCHMARK_CAPTURE(BM_RouteToTenOfOneKind, DigitalDisplay, u"DigitalDisplay"_s);
BENCHMARK_CAPTURE(BM_RouteToTenOfOneKind, TrendPlot, u"TrendPlot"_s);

// The router's table beside the walk over the canvas and every signal list
// it stands in for: the widgets of each value of a line, looked up and
// given the value, on the ten counting widgets above.
void BM_ValueTargets(benchmark::State &state, bool byScan)
{
    DesignScene scene;
    for (int i = 0; i < 8; ++i)
        scene.addItem(new DashboardItem(new CountingWidget({signalNames[i] + u" : label"_s})));
    scene.addItem(new DashboardItem(new CountingWidget(signalNames.mid(0, 4))));
    scene.addItem(new DashboardItem(new CountingWidget(signalNames.mid(4, 4))));
    const DashboardRouter router(&scene);
    qint64 values = 0;
    for (auto _ : state) {
        for (const QString &name : signalNames) {
            const QList<DashboardWidget *> targets =
                byScan ? router.valueTargetsByScan(name) : router.valueTargets(name);
            for (DashboardWidget *widget : targets)
                widget->setValueForSignalAt(name, 1.0, 0.0);
        }
        values += signalNames.size();
    }
    state.counters["values/s"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ValueTargets, table, false);
BENCHMARK_CAPTURE(BM_ValueTargets, scan, true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
