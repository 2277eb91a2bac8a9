// Large dashboards: loading a layout of N items onto a shown canvas, empty
// or holding the same N items, and switching design mode on all of them. Both must grow linearly
// with N; the figures are per item, so they stay flat as N grows.
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QGraphicsView>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// N digital displays on a grid, with distinct z-values as a saved file has.
QList<LayoutItemRecord> records(int count)
{
    QList<LayoutItemRecord> result;
    for (int i = 0; i < count; ++i) {
        LayoutItemRecord record;
        record.type = u"DigitalDisplay"_s;
        record.x = 100 * (i % 40);
        record.y = 70 * (i / 40);
        record.width = 100;
        record.height = 70;
        record.z = i;
        result.append(record);
    }
    return result;
}

struct Canvas
{
    Canvas()
    {
        DashboardWidgetFactory::instance().registerBuiltInTypes();
        view.resize(1200, 800);
        view.show();
    }
    DesignScene scene;
    QGraphicsView view{&scene};
};

void perItem(benchmark::State &state)
{
    state.counters["per item"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                       | benchmark::Counter::kInvert);
}

void BM_LoadLayout(benchmark::State &state)
{
    const QList<LayoutItemRecord> items = records(int(state.range(0)));
    Canvas canvas;
    canvas.scene.applyDesignMode(state.range(1) != 0);
    for (auto _ : state) {
        SceneLayout::apply(&canvas.scene, items);
        QCoreApplication::processEvents();
    }
    perItem(state);
}
BENCHMARK(BM_LoadLayout)
    ->ArgsProduct({{1000, 3000}, {0, 1}})
    ->ArgNames({"items", "design"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same layout loaded over itself: the old items go first.
void BM_ReplaceLayout(benchmark::State &state)
{
    const QList<LayoutItemRecord> items = records(int(state.range(0)));
    Canvas canvas;
    SceneLayout::apply(&canvas.scene, items);
    for (auto _ : state) {
        SceneLayout::apply(&canvas.scene, items);
        QCoreApplication::processEvents();
    }
    perItem(state);
}
BENCHMARK(BM_ReplaceLayout)
    ->Arg(1000)
    ->Arg(3000)
    ->ArgName("items")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SwitchDesignMode(benchmark::State &state)
{
    Canvas canvas;
    SceneLayout::apply(&canvas.scene, records(int(state.range(0))));
    bool on = false;
    for (auto _ : state) {
        canvas.scene.applyDesignMode(on = !on);
        QCoreApplication::processEvents();
    }
    perItem(state);
}
BENCHMARK(BM_SwitchDesignMode)
    ->Arg(1000)
    ->Arg(3000)
    ->ArgName("items")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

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
