// Paints a trend plot holding a full window of fast signals into an image:
// drawn anew, and frame by frame as a live plot moves on; and the curves
// alone, drawn anew in the fast form and through every sample for
// comparison. The argument is the noise added to each slow sine
// of amplitude 10: 2 is a mildly noisy sensor, 20 (noise as wide as the wave
// itself) fills most of every pixel column and is the hard case.
#include "plots/trendscale.h"
#include "widgets/plots/trendcurvepainter.h"
#include "widgets/plots/trendplotwidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int signalCount = 8;
constexpr int rateHz = 1000;
constexpr int windowMs = 10000;
constexpr QSize imageSize(800, 400);
// A frame of a live plot at thirty frames a second.
constexpr qint64 frameMs = 33;

// A plot the size of the demo dashboard's, with its three signals at the
// demo device's 100 lines/s: what each frame of a dashboard at rest costs.
constexpr int restingSignals = 3;
constexpr int restingRateHz = 100;
constexpr QSize restingSize(450, 200);

// A plot fed like a live one: each signal a slow sine plus noise, rateHz
// samples a second, on the playback clock so that runs repeat exactly.
struct FedPlot
{
    std::unique_ptr<TrendPlotWidget> plot = std::make_unique<TrendPlotWidget>();
    QStringList names;
    QRandomGenerator random{42};
    double noise = 0;
    int rateHz = 0;
    qint64 fedMs = 0; // samples are stored up to here

    // Stores the samples of the next ms milliseconds and moves the clock on.
    void advance(qint64 ms)
    {
        const qint64 until = fedMs + ms;
        const qint64 first = fedMs * rateHz / 1000;
        const qint64 last = until * rateHz / 1000;
        for (qint64 i = first; i < last; ++i) {
            const double tSec = double(i) / rateHz;
            plot->setExternalTimeMs(qint64(tSec * 1000.0));
            for (int s = 0; s < names.size(); ++s) {
                const double wave = 10.0 * std::sin(tSec * (0.5 + s) + s);
                plot->setValueForSignalAt(names[s],
                                          s * 5.0 + wave + random.bounded(noise) - noise / 2, tSec);
            }
        }
        fedMs = until;
        plot->setExternalTimeMs(fedMs);
    }
};

std::unique_ptr<FedPlot> makePlot(bool stepStyle, double noise, int signalCount = 8,
                                  int rateHz = 1000, QSize size = imageSize)
{
    auto fed = std::make_unique<FedPlot>();
    for (int s = 0; s < signalCount; ++s)
        fed->names.append(u"sig%1"_s.arg(s));
    fed->noise = noise;
    fed->rateHz = rateHz;
    TrendPlotWidget &plot = *fed->plot;
    plot.setSignalNames(fed->names);
    plot.loadConfig(QJsonObject{{u"sampleAndHold"_s, stepStyle}, {u"timeWindowMs"_s, windowMs}});
    plot.resize(size);
    plot.setExternalClock(true);
    plot.suspendRepaint();
    fed->advance(windowMs);
    plot.resumeRepaint();
    return fed;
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

// A shown plot has painted once at its size before the data streams in.
// Moving, each loop is a frame of a live plot: the window moves on by a
// frame's time with the samples of that time, and the plot moves what it
// drew before and draws the new columns. Otherwise each loop draws the whole
// plot anew, as after a resize: its width changes by a pixel each time.
void timeRepaints(benchmark::State &state, FedPlot &fed, bool moving)
{
    TrendPlotWidget &plot = *fed.plot;
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (moving)
            fed.advance(frameMs);
        else
            plot.resize(plot.width() + (++frame % 2 ? -1 : 1), plot.height());
        state.ResumeTiming();
        repaint(plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(storedSamples(plot));
}

void paintWidget(benchmark::State &state, bool stepStyle, bool moving)
{
    timeRepaints(state, *makePlot(stepStyle, double(state.range(0))), moving);
}

void BM_TrendPaintAtRest(benchmark::State &state)
{
    timeRepaints(
        state, *makePlot(false, double(state.range(0)), restingSignals, restingRateHz, restingSize),
        true);
}

// A held plot zoomed in by two wheel notches (64 % of the window) about its
// middle, with the device streaming on behind the view: each loop pans the
// view by one notch, back and forth, so that every paint draws a new view
// while a frame's worth of samples arrives. The figure is what a user sees
// while scrolling through a frozen plot.
void paintZoomed(benchmark::State &state, bool stepStyle)
{
    const auto fed = makePlot(stepStyle, double(state.range(0)));
    TrendPlotWidget &plot = *fed->plot;
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    plot.setHeld(true);
    const QPointF middle = QRectF(plot.plotRect()).center();
    const auto turn = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(middle, plot.mapToGlobal(middle), QPoint(), QPoint(0, angle),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
    };
    turn(240, {});
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fed->advance(frameMs);
        turn(++frame % 2 ? 120 : -120, Qt::ShiftModifier);
        state.ResumeTiming();
        repaint(plot, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(storedSamples(plot));
    state.counters["spanMs"] = plot.viewTools().viewSpanMs(windowMs);
}

// Only the curves, on a plot area of the widget's geometry and autoscaled range.
void paintCurves(benchmark::State &state, bool stepStyle, TrendCurvePainter::Detail detail)
{
    const auto fed = makePlot(stepStyle, double(state.range(0)));
    const TrendPlotWidget *plot = fed->plot.get();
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
    paintWidget(state, false, false);
}
void BM_TrendPaintStep(benchmark::State &state)
{
    paintWidget(state, true, false);
}
void BM_TrendPaintLinearMoving(benchmark::State &state)
{
    paintWidget(state, false, true);
}
void BM_TrendPaintStepMoving(benchmark::State &state)
{
    paintWidget(state, true, true);
}
void BM_TrendPaintLinearZoomed(benchmark::State &state)
{
    paintZoomed(state, false);
}
void BM_TrendPaintStepZoomed(benchmark::State &state)
{
    paintZoomed(state, true);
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
BENCHMARK(BM_TrendPaintLinearMoving)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPaintStepMoving)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPaintLinearZoomed)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendPaintStepZoomed)
    ->ArgName("noise")
    ->Arg(2)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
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
