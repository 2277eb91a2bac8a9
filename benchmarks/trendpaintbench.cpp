// Paints a trend plot holding a full window of fast signals into an image, as
// the widget does on every repaint, and the same curves drawn through every
// sample for comparison. The argument is the noise added to each slow sine
// of amplitude 10: 2 is a mildly noisy sensor, 20 (noise as wide as the wave
// itself) fills most of every pixel column and is the hard case.
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendplotwidget.h"
#include "plots/trendscale.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int signalCount = 8;
constexpr int rateHz = 1000;
constexpr int windowMs = 10000;
constexpr QSize imageSize(800, 400);

// A plot the size of the demo dashboard's, with its three signals at the
// demo device's 100 lines/s: what each frame of a dashboard at rest costs.
constexpr int restingSignals = 3;
constexpr int restingRateHz = 100;
constexpr QSize restingSize(450, 200);

std::unique_ptr<TrendPlotWidget> makePlot(bool stepStyle, double noise, int signalCount = 8,
                                          int rateHz = 1000, QSize size = imageSize)
{
    auto plot = std::make_unique<TrendPlotWidget>();
    QStringList names;
    for (int s = 0; s < signalCount; ++s)
        names.append(u"sig%1"_s.arg(s));
    plot->setSignalNames(names);
    plot->loadConfig(QJsonObject{{u"sampleAndHold"_s, stepStyle}, {u"timeWindowMs"_s, windowMs}});
    plot->resize(size);
    plot->setExternalClock(true);
    plot->suspendRepaint();
    QRandomGenerator random(42);
    const int samples = rateHz * windowMs / 1000;
    for (int i = 0; i < samples; ++i) {
        const double tSec = double(i) / rateHz;
        plot->setExternalTimeMs(qint64(tSec * 1000.0));
        for (int s = 0; s < signalCount; ++s) {
            const double wave = 10.0 * std::sin(tSec * (0.5 + s) + s);
            plot->setValueForSignalAt(names[s], s * 5.0 + wave + random.bounded(noise) - noise / 2,
                                      tSec);
        }
    }
    plot->resumeRepaint();
    return plot;
}

qsizetype storedSamples(const TrendPlotWidget &plot)
{
    qsizetype total = 0;
    for (const QString &base : plot.signalBaseNames())
        total += qsizetype(plot.history().buffer(base)->size());
    return total;
}

// Out of line, so that a profiler can count the timed paints alone.
Q_NEVER_INLINE void repaint(TrendPlotWidget &plot, QImage &image)
{
    plot.render(&image);
}

// A shown plot has painted once at its size before the data streams in;
// the loop times the repaints that follow.
void timeRepaints(benchmark::State &state, TrendPlotWidget &plot)
{
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    for (auto _ : state) {
        repaint(plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(storedSamples(plot));
}

void paintWidget(benchmark::State &state, bool stepStyle)
{
    timeRepaints(state, *makePlot(stepStyle, double(state.range(0))));
}

void BM_TrendPaintAtRest(benchmark::State &state)
{
    timeRepaints(state, *makePlot(false, double(state.range(0)), restingSignals, restingRateHz,
                                  restingSize));
}

// Only the curves, on a plot area of the widget's geometry and autoscaled range.
void paintCurves(benchmark::State &state, bool stepStyle, TrendCurvePainter::Detail detail)
{
    const auto plot = makePlot(stepStyle, double(state.range(0)));
    const QRect area = plot->plotRect();
    const auto [lo, hi] = TrendScale::valueRange(
        true, 0, 0,
        plot->history().visibleExtent(plot->signalBaseNames(), {}, plot->nowMs() - windowMs));
    const TrendScale scale(area, plot->nowMs(), windowMs, lo, hi);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    TrendCurvePainter curves;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        curves.begin(painter, area);
        for (int s = 0; s < signalCount; ++s) {
            const QPen pen(TrendPlotWidget::seriesColor(s), 1.5, Qt::SolidLine, Qt::SquareCap,
                           Qt::BevelJoin);
            const TrendHistory::Buffer &buffer =
                *plot->history().buffer(plot->signalBaseNames()[s]);
            if (stepStyle)
                curves.drawStep(buffer, scale, pen, detail);
            else
                curves.drawLinear(buffer, scale, pen, detail);
        }
        curves.end();
    }
}

void BM_TrendPaintLinear(benchmark::State &state)
{
    paintWidget(state, false);
}
void BM_TrendPaintStep(benchmark::State &state)
{
    paintWidget(state, true);
}
void BM_TrendCurvesLinearFast(benchmark::State &state)
{
    paintCurves(state, false, TrendCurvePainter::Detail::Fast);
}
void BM_TrendCurvesLinearEverySample(benchmark::State &state)
{
    paintCurves(state, false, TrendCurvePainter::Detail::EverySample);
}
void BM_TrendCurvesStepFast(benchmark::State &state)
{
    paintCurves(state, true, TrendCurvePainter::Detail::Fast);
}
void BM_TrendCurvesStepEverySample(benchmark::State &state)
{
    paintCurves(state, true, TrendCurvePainter::Detail::EverySample);
}
} // namespace

BENCHMARK(BM_TrendPaintLinear)->ArgName("noise")->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPaintStep)->ArgName("noise")->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPaintAtRest)->ArgName("noise")->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendCurvesLinearFast)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendCurvesLinearEverySample)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TrendCurvesStepFast)->ArgName("noise")->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendCurvesStepEverySample)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
