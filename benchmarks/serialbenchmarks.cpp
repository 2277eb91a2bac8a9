// Line protocol throughput: the byte classifier beside the plain QString and
// regular-expression classification, and ingest through a pseudo-terminal,
// without and with a recording being written.
#include "common/ptypair.h"

#include "playback/recordingwriter.h"

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"
#include "serial/serialmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <poll.h>
#include <thread>

namespace {

// Adds up sizes and counts and keeps nothing else, so the time measured is mostly that of framing
// and classifying. The same sink serves both sides of the comparison.
struct CountingSink : LineSink
{
    void rawLine(double, const QString &raw) override { bytes += raw.size(); }
    void state(double, const QString &, const QString &) override { ++events; }
    void error(double, const QString &) override { ++events; }
    void values(double, const QMap<QString, double> &v) override { samples += v.size(); }
    void message(double, const QString &) override { ++events; }
    qint64 bytes = 0, events = 0, samples = 0;
};

// About 90 bytes: a time stamp and eight name=value pairs.
QByteArray eightValueLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(i * 0.01, 'f', 3) + " rpm=" + QByteArray::number(800 + i % 4000)
               + " coolant=" + QByteArray::number(600 + i % 300) + " oil_temp="
               + QByteArray::number(700 + i % 97) + " oil_press=" + QByteArray::number(380 + i % 41)
               + " boost=" + QByteArray::number(1000 + i % 200) + " throttle="
               + QByteArray::number(i % 256) + " torque=" + QByteArray::number(1400 + i % 333)
               + " vbat=" + QByteArray::number(12000 + i % 2000) + "\r\n";
    return out;
}

// Each line mixes an ST_ field, an ERR field followed by words, and one number, and ends in a bare
// newline where eightValueLines ends in a carriage return and newline.
QByteArray mixedLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(i * 0.01, 'f', 3)
               + " ST_ENGINE=RUN ERR=E_OVERTEMP coolant limit reached rpm="
               + QByteArray::number(800 + i % 4000) + "\n";
    return out;
}

// Both the generators' argument and the factor behind the items rate in runFramed, so an input
// built with another count would give a wrong rate.
constexpr int LinesPerBatch = 10000;

template<typename Classify>
void runFramed(benchmark::State &state, const QByteArray &input, Classify &&classify)
{
    // One framer serves all iterations. Both generators end every line with a newline, so each
    // pass over the input begins at a line start.
    LineFramer framer;
    for (auto _ : state)
        framer.feed(input, classify);
    state.SetItemsProcessed(state.iterations() * LinesPerBatch);
    state.SetBytesProcessed(state.iterations() * input.size());
}

void classifyBytes(benchmark::State &state, const QByteArray &input)
{
    CountingSink sink;
    LineClassifier classifier(&sink);
    runFramed(state, input, [&](QByteArrayView line) { classifier.classifyLine(line); });
    benchmark::DoNotOptimize(sink.samples);
}

void classifyReference(benchmark::State &state, const QByteArray &input)
{
    CountingSink sink;
    runFramed(state, input, [&](QByteArrayView line) {
        // Decoding to QString and trimming are part of the time measured for the reference.
        LineClassifier::classifyText(QString::fromUtf8(line).trimmed(), 0.0, sink);
    });
    benchmark::DoNotOptimize(sink.samples);
}

void BM_EightValues_Classifier(benchmark::State &state)
{
    classifyBytes(state, eightValueLines(LinesPerBatch));
}
void BM_EightValues_Reference(benchmark::State &state)
{
    classifyReference(state, eightValueLines(LinesPerBatch));
}
void BM_Mixed_Classifier(benchmark::State &state)
{
    classifyBytes(state, mixedLines(LinesPerBatch));
}
void BM_Mixed_Reference(benchmark::State &state)
{
    classifyReference(state, mixedLines(LinesPerBatch));
}

// A writer thread sends numbered lines as fast as the terminal takes them;
// SerialManager reads them on this thread's event loop. Every number must
// arrive, in order. With a second argument of 1 every event is also
// recorded, as in Record mode.
void BM_PtyIngest(benchmark::State &state)
{
    const qint64 lines = state.range(0);
    const bool record = state.range(1) != 0;
    QTemporaryDir recordings;
    QByteArray payload;
    // Built once before the timed loop; a million lines come to about 94 MB.
    for (qint64 i = 0; i < lines; ++i)
        payload += "seq=" + QByteArray::number(i)
                   + " rpm=3012 coolant=845 oil_temp=777 oil_press=381 boost=1011 throttle=239 "
                     "vbat=12246\n";
    for (auto _ : state) {
        PtyPair pty;
        SerialManager manager;
        RecordingWriter recorder;
        if (record) {
            // Connected before the counting lambda below, so the recorder gets the last line
            // before that lambda quits the loop.
            QObject::connect(&manager, &SerialManager::lineParsed, &recorder,
                             &RecordingWriter::writeValues);
            if (!recorder.open(recordings.path(), QString(), QDateTime::currentDateTime())) {
                state.SkipWithError("cannot open a recording");
                return;
            }
        }
        qint64 expected = 0;
        qint64 lost = 0;
        QEventLoop loop;
        QObject::connect(&manager, &SerialManager::lineParsed, &loop,
                         [&](double, const QMap<QString, double> &values) {
                             // A line without seq yields -1, which never matches and so counts as
                             // lost.
                             if (qint64(values.value(QStringLiteral("seq"), -1)) != expected)
                                 ++lost;
                             if (++expected == lines)
                                 loop.quit();
                         });
        SerialSettings settings;
        settings.portName = pty.devicePath();
        if (!manager.open(settings)) {
            state.SkipWithError("cannot open the pseudo-terminal");
            return;
        }
        // Sending needs its own thread because the reader runs on this thread's event loop, and
        // the terminal holds far less than the payload.
        std::thread writer([&] {
            const char *p = payload.constData();
            qsizetype left = payload.size();
            while (left > 0) {
                const ssize_t n = ::write(pty.deviceFd(), p, size_t(left));
                if (n > 0) {
                    // A write may take only part of what is left, so the next one resumes after
                    // the bytes accepted.
                    p += n;
                    left -= n;
                } else {
                    // Waits up to 100 ms for room instead of spinning on a full terminal.
                    pollfd fd{pty.deviceFd(), POLLOUT, 0};
                    ::poll(&fd, 1, 100);
                }
            }
        });
        // Ends the wait when missing lines keep the count below the total.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        // The thread uses payload and pty by reference, so it must end before pty is destroyed
        // with this iteration.
        writer.join();
        recorder.close();
        if (record)
            QFile::remove(recorder.fileName());
        if (expected != lines || lost != 0) {
            state.SkipWithError("lines were lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

} // namespace

BENCHMARK(BM_EightValues_Classifier);
BENCHMARK(BM_EightValues_Reference);
BENCHMARK(BM_Mixed_Classifier);
BENCHMARK(BM_Mixed_Reference);
// Wall time is used because the writer thread and waiting for data don't show in this thread's CPU
// time. The product gives two runs, without and with recording.
BENCHMARK(BM_PtyIngest)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->ArgNames({"lines", "record"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, since BM_PtyIngest needs it for its event loop and
    // timer.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
