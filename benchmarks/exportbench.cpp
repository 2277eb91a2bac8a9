// The CSV exports at the size of a long run: a recording of one million
// lines with eight values each, exported natively and at 100 Hz from the
// file to a file, as the window and polaxis-cli do it. Beside it the same
// job done with pandas (read the lines into a frame per line with carried
// values, forward-fill, resample with hold, write CSV), when python3-pandas
// is installed, and the cell formatting beside the toolkit's own.

#include "export/csvfile.h"
#include "export/csvwriter.h"
#include "export/signalscsvexport.h"
#include "playback/recordingreader.h"
#include "protocol/numbertext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int lineCount = 1000000;
constexpr int valueCount = 8;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Lines as the recorder writes them: 1 ms apart, eight values that change
// on every line, 12 significant digits at most.
QString recordingPath()
{
    static const QString path = [] {
        const QString file = workDir().filePath(u"run.rec"_s);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        QByteArray chunk;
        char text[64];
        for (int line = 0; line < lineCount; ++line) {
            const double t = line * 0.001;
            chunk += QByteArray::number(t, 'f', 6);
            for (int s = 0; s < valueCount; ++s) {
                const double value = 1000.0 * std::sin(t * (s + 1)) / (s + 1);
                const auto end =
                    std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
                chunk += " s" + QByteArray::number(s) + '=' + QByteArray(text, end.ptr - text);
            }
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
                out.write(chunk);
                chunk.clear();
            }
        }
        out.write(chunk);
        return file;
    }();
    return path;
}

SignalsCsvExport::Options everySignal(const Recording &recording, double rateHz)
{
    SignalsCsvExport::Options options;
    options.signalNames = recording.signalNames();
    options.rateHz = rateHz;
    return options;
}

// File to file, the whole job: read the recording, write the table.
void BM_ExportFile(benchmark::State &state)
{
    const double rateHz = double(state.range(0));
    const QString source = recordingPath();
    const QString target = workDir().filePath(u"signals.csv"_s);
    for (auto _ : state) {
        const std::optional<Recording> recording = RecordingReader::readFile(source);
        const bool saved =
            recording && CsvFile::save(target, [&](QIODevice &device) {
                return SignalsCsvExport::write(*recording, everySignal(*recording, rateHz), device);
            });
        if (!saved)
            state.SkipWithError("export failed");
    }
    state.counters["MB/s"] = benchmark::Counter(double(QFile(source).size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The table alone, from a recording already loaded (the window's case).
void BM_WriteTable(benchmark::State &state)
{
    const double rateHz = double(state.range(0));
    const std::optional<Recording> recording = RecordingReader::readFile(recordingPath());
    const QString target = workDir().filePath(u"table.csv"_s);
    for (auto _ : state) {
        const bool saved = CsvFile::save(target, [&](QIODevice &device) {
            return SignalsCsvExport::write(*recording, everySignal(*recording, rateHz), device);
        });
        if (!saved)
            state.SkipWithError("export failed");
    }
}

// Why the writer formats cells itself: the toolkit's formatting of the
// same nine million cells of a native table.
void BM_FormatCells(benchmark::State &state)
{
    const bool reference = state.range(0) != 0;
    std::vector<double> values(valueCount * 100000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 1000.0 * std::sin(i * 0.001) / (i % valueCount + 1);
    QFile sink(u"/dev/null"_s);
    sink.open(QIODevice::WriteOnly);
    for (auto _ : state) {
        CsvWriter writer(sink);
        for (double value : values) {
            if (reference)
                writer.append(NumberText::referenceValue(value));
            else
                writer.appendNumber(value);
            writer.append(',');
        }
        writer.finish();
    }
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}

double minOf(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

double maxOf(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

const char pandasJob[] = R"(
import sys, time
import numpy as np
import pandas as pd

source, target, rate = sys.argv[1], sys.argv[2], float(sys.argv[3])
start = time.perf_counter()
# One frame per line: the time, then name=value tokens. Every line of this
# recording holds the same names in the same order, which spares pandas the
# general key lookup the dashboard's reader does.
lines = pd.read_csv(source, sep=' ', header=None, engine='c', dtype=str)
frame = pd.DataFrame({'time': lines[0].astype(float)})
for column in lines.columns[1:]:
    name = lines[column].iloc[0].split('=', 1)[0]
    frame[name] = pd.to_numeric(lines[column].str.slice(len(name) + 1))
frame = frame.ffill()
if rate > 0:
    # Sample times from the first frame's by repeated addition of the step
    # (a cumulative sum adds in order), up to the first at or after the
    # latest frame, each holding the last frame at or before it.
    times = frame['time'].to_numpy()
    count = int(np.ceil((times.max() - times[0]) * rate)) + 2
    samples = np.cumsum(np.concatenate(([times[0]], np.full(count, 1.0 / rate))))
    samples = samples[:np.argmax(samples >= times.max()) + 1]
    rows = np.searchsorted(times, samples, side='right') - 1
    frame = frame.iloc[rows].reset_index(drop=True)
    frame['time'] = samples
frame['time'] = frame['time'].map('{:.6f}'.format)
frame.to_csv(target, index=False, float_format='%.12g', na_rep='nan')
print(time.perf_counter() - start)
)";

// Runs the pandas job a few times per rate and prints its figures beside
// the dashboard's own, taken the same way (wall time of the whole job).
// A Python that has pandas: the one on the PATH, else Debian's own (a
// python3 of another installation may come first on the PATH).
QString pythonWithPandas()
{
    for (const QString &python : {u"python3"_s, u"/usr/bin/python3"_s}) {
        QProcess probe;
        probe.start(python, {u"-c"_s, u"import pandas"_s});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

void comparePandas()
{
    const QString python = pythonWithPandas();
    if (python.isEmpty()) {
        std::printf("\npandas comparison skipped: python3 with pandas is not installed "
                    "(Debian: python3-pandas).\n");
        return;
    }
    const QString script = workDir().filePath(u"pandas_export.py"_s);
    QFile scriptFile(script);
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write(pandasJob);
    scriptFile.close();

    const QString source = recordingPath();
    const QString target = workDir().filePath(u"pandas.csv"_s);
    const QString ours = workDir().filePath(u"ours.csv"_s);
    constexpr int runs = 3;
    std::printf("\nThe whole job, file to file, %d runs each (seconds: min / median / max):\n",
                runs);
    for (const double rateHz : {0.0, 100.0}) {
        std::vector<double> pandas;
        std::vector<double> dashboard;
        for (int run = 0; run < runs; ++run) {
            QProcess job;
            job.start(python, {script, source, target, QString::number(rateHz)});
            if (!job.waitForFinished(600000) || job.exitCode() != 0) {
                std::printf("pandas job failed: %s\n", job.readAllStandardError().constData());
                return;
            }
            pandas.push_back(job.readAllStandardOutput().trimmed().toDouble());

            QElapsedTimer timer;
            timer.start();
            const std::optional<Recording> recording = RecordingReader::readFile(source);
            CsvFile::save(ours, [&](QIODevice &device) {
                return SignalsCsvExport::write(*recording, everySignal(*recording, rateHz), device);
            });
            dashboard.push_back(timer.nsecsElapsed() / 1e9);
        }
        std::sort(pandas.begin(), pandas.end());
        std::sort(dashboard.begin(), dashboard.end());
        const char *name = rateHz > 0 ? "100 Hz" : "native";
        std::printf("  %-7s pandas %.2f / %.2f / %.2f   dashboard %.2f / %.2f / %.2f   "
                    "ratio (median) %.1fx\n",
                    name, minOf(pandas), pandas[runs / 2], maxOf(pandas), minOf(dashboard),
                    dashboard[runs / 2], maxOf(dashboard), pandas[runs / 2] / dashboard[runs / 2]);
        QFile a(target);
        QFile b(ours);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        std::printf("          tables %s\n", a.readAll() == b.readAll() ? "identical" : "differ");
    }
}

const auto statistics = [](benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", minOf)
        ->ComputeStatistics("max", maxOf)
        ->ReportAggregatesOnly(true);
};

} // namespace

BENCHMARK(BM_ExportFile)->Arg(0)->Arg(100)->Apply(statistics)->Iterations(1);
BENCHMARK(BM_WriteTable)->Arg(0)->Arg(100)->Apply(statistics)->Iterations(1);
BENCHMARK(BM_FormatCells)->Arg(0)->Arg(1)->Apply(statistics);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    comparePandas();
    return 0;
}
