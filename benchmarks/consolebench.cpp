// What an error console costs at device line rates: queueing one line, and
// the flush that brings a batch of queued lines into a full, visible view.

#include "widgets/errorconsolewidget.h"

#include <QApplication>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<ErrorConsoleWidget> fullConsole(int maxLines)
{
    auto console = std::make_unique<ErrorConsoleWidget>();
    console->loadConfig(QJsonObject{{u"maxLines"_s, maxLines}});
    console->resize(500, 300);
    console->show();
    for (int i = 0; i < maxLines; ++i)
        console->appendError(i * 0.001, u"E12"_s, u"Coolant overheat on channel %1"_s.arg(i));
    console->flushLines();
    QApplication::processEvents();
    return console;
}

void BM_QueueError(benchmark::State &state)
{
    const auto console = fullConsole(int(state.range(0)));
    double t = 0;
    for (auto _ : state) {
        console->appendError(t, u"E12"_s, u"Coolant overheat"_s);
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}

// One flush per 50 ms at most: a batch of 100 lines is 2000 lines a second.
void BM_FlushBatch(benchmark::State &state)
{
    const auto console = fullConsole(int(state.range(0)));
    const int batch = int(state.range(1));
    double t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < batch; ++i, t += 0.001)
            console->appendError(t, u"E12"_s, u"Coolant overheat"_s);
        state.ResumeTiming();
        console->flushLines();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
} // namespace

BENCHMARK(BM_QueueError)->Arg(500)->Arg(100000);
BENCHMARK(BM_FlushBatch)
    ->Args({500, 1})
    ->Args({500, 100})
    ->Args({5000, 100})
    ->Args({100000, 100})
    ->Args({100000, 5000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
