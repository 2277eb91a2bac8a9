// Recordings of a million lines: parsing alone (the reader's own loop and
// line rules, building nothing) beside reading into a Recording, the
// memory a loaded recording costs, and seeks with their history.
#include "playback/recordinglineparser.h"
#include "playback/recordinglinesink.h"
#include "playback/recordingreader.h"
#include "playback/signalplaybackengine.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Each pass of the generator loop writes exactly one line, so this is also the frame count that
// the benchmarks check for and the item count behind their lines-per-second figures.
constexpr int Lines = 1000000;

// Eight values per line as the recorder writes them: times with six
// decimals, one line per millisecond, every value changing on every line.
// Every 1000th line is a state, every 5000th an error, every 10000th a
// message.
const QString &recordingPath()
{
    // Both statics are set up on the first call, so the file is written once per process and
    // shared by the benchmarks. The directory is declared first because the lambda needs it; it
    // lives until exit and then removes the file.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(u"log_bench.rec"_s);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write the benchmark recording");
        // The fixed seed gives the same file contents in every process, so timings from separate
        // runs compare like with like.
        QRandomGenerator random(1);
        QByteArray block;
        double rpm = 1500, temp = 21.5;
        for (int i = 0; i < Lines; ++i) {
            const QByteArray time = QByteArray::number(i * 0.001, 'f', 6);
            if (i % 1000 == 999) {
                block += time + " ST_motor=" + (i % 2000 == 999 ? "RUN" : "IDLE") + '\n';
                continue;
            }
            if (i % 5000 == 4998) {
                block += time + " ERR=E" + QByteArray::number(i % 7) + '\n';
                continue;
            }
            if (i % 10000 == 9997) {
                block += time + " RAW boot complete ready " + QByteArray::number(i) + '\n';
                continue;
            }
            // bounded(21) gives 0 to 20, so rpm moves by -10 to +10 per line and temp by -0.10 to
            // +0.10.
            rpm += random.bounded(21) - 10;
            temp += (random.bounded(21) - 10) * 0.01;
            // Rounding before printing keeps the accumulated floating-point error of the walk out
            // of the text. With temp at 21.5, cool is round(752.5) / 10 = 75.3.
            block +=
                time + " boost=" + QByteArray::number(1.0 + random.bounded(1000) * 0.001, 'g', 12)
                + " cool=" + QByteArray::number(std::round(temp * 35) / 10, 'g', 12)
                + " oil=" + QByteArray::number(100 + random.bounded(100))
                + " press=" + QByteArray::number(380 + random.bounded(41))
                + " rpm=" + QByteArray::number(rpm, 'g', 12)
                + " temp=" + QByteArray::number(std::round(temp * 100) / 100, 'g', 12)
                + " thr=" + QByteArray::number(random.bounded(256))
                + " vbat=" + QByteArray::number(12 + random.bounded(200) * 0.01, 'g', 12) + '\n';
            // Writing in blocks of about 1 MiB keeps the whole text from being held in memory; the
            // write after the loop stores the remainder.
            if (block.size() > (1 << 20)) {
                out.write(block);
                block.clear();
            }
        }
        out.write(block);
        return file;
    }();
    return path;
}

double fileMegabytes()
{
    return QFileInfo(recordingPath()).size() / 1e6;
}

// Counts what the parser hands out and keeps nothing.
struct CountingSink : RecordingLineSink
{
    void addFrame(double t, bool) override
    {
        ++frames;
        // The sum depends on every parsed time and value, so handing it to DoNotOptimize keeps the
        // compiler from dropping the number parsing.
        sum += t;
    }
    void setValue(const QString &, double v) override
    {
        ++values;
        sum += v;
    }
    void addState(const QString &, const QString &) override { ++events; }
    void addError(const QString &) override { ++events; }
    void addMessage(const QString &) override { ++events; }
    qint64 frames = 0, values = 0, events = 0;
    double sum = 0;
};

void BM_ParseOnly(benchmark::State &state)
{
    // The first call generates the file; making it here keeps that work out of the timed loop,
    // whichever benchmark runs first.
    recordingPath();
    for (auto _ : state) {
        // A new sink per iteration starts the counts at zero, which the comparison with Lines
        // below relies on.
        CountingSink sink;
        RecordingLineParser parser(sink);
        QFile file(recordingPath());
        if (!RecordingReader::readLines(file, {}, [&](QByteArrayView l) { parser.parseLine(l); }))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(sink.sum);
        if (sink.frames != Lines)
            state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    state.counters["file_MB"] = fileMegabytes();
}

// The rules the plain way, for comparison: QString, regular-expression
// split, QString::toDouble.
void BM_ParseOnlyPlainRules(benchmark::State &state)
{
    recordingPath();
    for (auto _ : state) {
        CountingSink sink;
        QFile file(recordingPath());
        // The same readLines loop as in BM_ParseOnly, so the difference between the two timings
        // comes from the line rules and not from the file access.
        if (!RecordingReader::readLines(file, {}, [&](QByteArrayView l) {
                RecordingLineParser::parseText(QString::fromUtf8(l), sink);
            }))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_ReadFile(benchmark::State &state)
{
    recordingPath();
    for (auto _ : state) {
        // The recording is destroyed at the end of each iteration, so the time covers freeing it
        // as well as building it.
        const std::optional<Recording> recording = RecordingReader::readFile(recordingPath());
        if (!recording || recording->frameCount() != Lines)
            state.SkipWithError("frames lost");
        benchmark::DoNotOptimize(recording->frameCount());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// kB of a /proc/self/status field.
double statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match, not just its beginning. For "VmRSS:   51200 kB",
    // stod skips the blanks and stops at the unit, giving 51200. A missing field or file gives 0.
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stod(line.substr(prefix.size()));
    }
    return 0;
}

// Resident memory a read costs at its peak and what the loaded recording
// keeps, against the file's size. Writing 5 to clear_refs sets the peak
// (VmHWM) back to the current resident size.
void BM_ReadFileMemory(benchmark::State &state)
{
    recordingPath();
    for (auto _ : state) {
        {
            // The inner scope closes the stream, so the 5 has reached the kernel before the
            // baseline is read.
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const double before = statusKb("VmRSS");
        const std::optional<Recording> recording = RecordingReader::readFile(recordingPath());
        // Read while the recording is still alive. With 50,000 kB before, 250,000 after and a peak
        // of 300,000, kept is 200 MB and peak 250 MB.
        const double kept = statusKb("VmRSS") - before;
        const double peak = statusKb("VmHWM") - before;
        state.counters["file_MB"] = fileMegabytes();
        state.counters["peak_MB"] = peak / 1000;
        state.counters["kept_MB"] = kept / 1000;
        state.counters["peak_per_file"] = peak / 1000 / fileMegabytes();
        benchmark::DoNotOptimize(recording->frameCount());
    }
}

// A stopped seek as a slider drag does it: history, latest values, states,
// errors and messages, to receivers that look at every emission.
void BM_SeekWithHistory(benchmark::State &state)
{
    const std::optional<Recording> recording = RecordingReader::readFile(recordingPath());
    SignalPlaybackEngine engine;
    engine.setRecording(*recording);
    engine.setHistoryWindow(double(state.range(0)));
    // The file has states for motor only, so pump stands for a group without events.
    engine.setStateGroups({u"motor"_s, u"pump"_s});
    qint64 seen = 0;
    // Sender and receiver share a thread, so the lambdas run directly inside seek() and count
    // towards its time. Declared after seen, the receiver is destroyed first, which ends the
    // connections before the captured counter goes away.
    QObject receiver;
    using E = SignalPlaybackEngine;
    QObject::connect(&engine, &E::signalValuesUpdatedAt, &receiver,
                     [&](double, const QMap<QString, double> &v) { seen += v.size(); });
    QObject::connect(&engine, &E::signalValuesUpdated, &receiver,
                     [&](const QMap<QString, double> &v) { seen += v.size(); });
    QObject::connect(&engine, &E::stateEvent, &receiver,
                     [&](double, const QString &, const QString &) { ++seen; });
    QObject::connect(&engine, &E::errorEvent, &receiver, [&](double, const QString &) { ++seen; });
    QObject::connect(&engine, &E::messageEvent, &receiver,
                     [&](double, const QString &) { ++seen; });
    // A fixed seed again, so every run visits the same series of unrelated positions, from 0 up to
    // but not including the last timestamp.
    QRandomGenerator random(7);
    for (auto _ : state)
        engine.seek(random.bounded(engine.maxTimestamp()));
    benchmark::DoNotOptimize(seen);
}

// The vector holds one figure per repetition, so these statistics appear only when the benchmark
// is run with more than one repetition.
void addMinMax(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics(
        "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics(
        "max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

} // namespace

// One iteration is already a pass over a million lines, so the count is fixed instead of letting
// the library search for one.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(addMinMax);
BENCHMARK(BM_ParseOnlyPlainRules)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(addMinMax);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(addMinMax);
BENCHMARK(BM_ReadFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SeekWithHistory)
    ->ArgName("history_s")
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Apply(addMinMax);

BENCHMARK_MAIN();
