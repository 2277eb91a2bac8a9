// Paints an X/Y plot holding a full ring of points into an image, as the
// widget does on every repaint: the default ring of 2,000 points and the
// largest the form allows, 200,000, at 600 x 400, with and without the
// connecting line. Beside it the points alone, drawn fast and literally
// through QPainter. The points follow a noisy loop, as engine speed against
// torque does on a test bench.
#include "widgets/plots/xyplotwidget.h"
#include "widgets/plots/xypointpainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr QSize imageSize(600, 400);

std::unique_ptr<XYPlotWidget> makePlot(int points, bool lines)
{
    auto plot = std::make_unique<XYPlotWidget>();
    plot->loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s},
                                 {u"ySignal"_s, u"torque"_s},
                                 {u"maxPoints"_s, points},
                                 {u"drawLines"_s, lines}});
    plot->resize(imageSize);
    QRandomGenerator random(7);
    // One more than the ring holds, so that it has wrapped.
    for (int i = 0; i <= points; ++i) {
        const double phase = i * 0.01;
        const double rpm = 3000 + 2000 * std::sin(phase) + random.bounded(200.0);
        const double torque = 150 + 100 * std::cos(phase * 1.3) + random.bounded(20.0);
        plot->setValueForSignalAt(u"rpm"_s, rpm, (i * 20 - 5) / 1000.0);
        plot->setValueForSignalAt(u"torque"_s, torque, (i * 20 + 5) / 1000.0);
    }
    return plot;
}

// Out of line, so that a profiler can count the timed paints alone.
Q_NEVER_INLINE void repaint(XYPlotWidget &plot, QImage &image)
{
    plot.render(&image);
}

void BM_XYPlotPaint(benchmark::State &state)
{
    const auto plot = makePlot(int(state.range(0)), state.range(1) != 0);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    plot->render(&image);
    for (auto _ : state) {
        repaint(*plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = double(plot->points().size());
}
// Only the points, on the widget's plot area and ranges.
void paintPoints(benchmark::State &state, XYPointPainter::Detail detail)
{
    const bool lines = state.range(1) != 0;
    const auto plot = makePlot(int(state.range(0)), lines);
    const XYScale scale = plot->scale();
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    XYPointPainter points;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        points.draw(painter, scale, plot->points(), lines, detail);
    }
    // Every case reports the same counters, as the CSV output needs.
    state.counters["points"] = double(plot->points().size());
}

void BM_XYPointsFast(benchmark::State &state)
{
    paintPoints(state, XYPointPainter::Detail::Fast);
}
void BM_XYPointsLiteral(benchmark::State &state)
{
    paintPoints(state, XYPointPainter::Detail::Literal);
}
// The default ring and the largest, each without and with lines.
void ringCases(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"points", "lines"});
    for (int points : {2000, 200000})
        for (int lines : {0, 1})
            benchmark->Args({points, lines});
}
} // namespace

BENCHMARK(BM_XYPointsFast)->Apply(ringCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYPointsLiteral)->Apply(ringCases)->Unit(benchmark::kMillisecond)->Iterations(1);
// One point as well: the paint without the ring's cost.
BENCHMARK(BM_XYPlotPaint)->Args({1, 0})->Apply(ringCases)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(u"DejaVu Sans"_s));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
