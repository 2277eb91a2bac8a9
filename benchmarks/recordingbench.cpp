// Recording cost: formatting eight-value frames into recording lines, fast
// beside the plain QString::number reference, and the writer appending them
// to a real file. "budget_30k" is the share of one core the work takes at
// 30,000 lines/s, the dashboard's highest sustained live rate.
#include "playback/recordinglineformat.h"
#include "playback/recordingwriter.h"

#include "common/recordinglinereference.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int LinesPerBatch = 10000;

// Frames like a device sends them: six raw counts and two readings with
// decimals, parsed from short text as the classifier would.
QList<QMap<QString, double>> eightValueFrames()
{
    QList<QMap<QString, double>> frames;
    for (int i = 0; i < LinesPerBatch; ++i)
        frames.append({{QStringLiteral("rpm"), 800.0 + i % 4000},
                       {QStringLiteral("coolant"), 600.0 + i % 300},
                       {QStringLiteral("oil_temp"), 700.0 + i % 97},
                       {QStringLiteral("oil_press"), 380.0 + i % 41},
                       {QStringLiteral("boost"), 1000.0 + i % 200},
                       {QStringLiteral("throttle"), double(i % 256)},
                       {QStringLiteral("lambda"),
                        QByteArray::number(0.85 + (i % 300) / 1000.0, 'f', 3).toDouble()},
                       {QStringLiteral("vbat"),
                        QByteArray::number(12.0 + (i % 2000) / 1000.0, 'f', 3).toDouble()}});
    return frames;
}

void setCounters(benchmark::State &state)
{
    const double lines = double(state.iterations()) * LinesPerBatch;
    state.SetItemsProcessed(qint64(lines));
    state.counters["budget_30k"] = benchmark::Counter(
        lines / 30000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FormatEightValues(benchmark::State &state)
{
    const auto frames = eightValueFrames();
    QByteArray out;
    for (auto _ : state) {
        out.resize(0);
        for (int i = 0; i < LinesPerBatch; ++i)
            RecordingLineFormat::appendValues(out, i * 0.001, frames.at(i));
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state);
}

void BM_FormatEightValues_Reference(benchmark::State &state)
{
    const auto frames = eightValueFrames();
    QByteArray out;
    for (auto _ : state) {
        out.resize(0);
        for (int i = 0; i < LinesPerBatch; ++i)
            out += RecordingLineReference::values(i * 0.001, frames.at(i));
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state);
}

// The whole writer on a real file: formatting, gathering and the writes.
// Without an event loop the lines are written by the time check on the next
// line and by the size cap, as in a busy window.
void BM_WriterEightValues(benchmark::State &state)
{
    const auto frames = eightValueFrames();
    QTemporaryDir dir;
    RecordingWriter writer;
    const QDateTime start = QDateTime::currentDateTime();
    if (!writer.open(dir.path(), QString(), start)) {
        state.SkipWithError("cannot open a recording");
        return;
    }
    double t = 0;
    for (auto _ : state) {
        for (int i = 0; i < LinesPerBatch; ++i)
            writer.writeValues(t += 1.0 / 30000, frames.at(i));
        if (writer.bytesWritten() > 256 * 1024 * 1024) { // keep the temporary file small
            state.PauseTiming();
            writer.close();
            QFile::remove(writer.fileName());
            writer.open(dir.path(), QString(), start);
            state.ResumeTiming();
        }
    }
    writer.close();
    setCounters(state);
}

} // namespace

BENCHMARK(BM_FormatEightValues);
BENCHMARK(BM_FormatEightValues_Reference);
BENCHMARK(BM_WriterEightValues);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
