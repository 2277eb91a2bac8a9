// Replay at speed through the real main window: the demo project and its
// layout, shown offscreen, replaying a 100 kHz recording of the demo's nine
// signals (every value on every line, a state every 1000th line) at 1x, 10x
// and 100x. For each speed it prints the frames replayed per second of wall
// time, how far the recording's clock got against the speed asked for, and
// the longest wait of the event loop (how late a 10 ms probe timer fired);
// every speed runs several times and ends with the minimum, median and
// maximum of each figure.
//
//   build/benchmarks/replay_bench [--seconds S] [--runs N] [--speeds 1,10,100]
//                                 [--rate HZ] [--length S]
//
// A run stops when the recording ends or after S seconds of wall time.
#include "app/polaxis.h"
#include "playback/signalplaybackengine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProbeIntervalMs = 10;

struct Figures
{
    double framesPerSecond = 0;
    double pace = 0; // recording seconds per wall second, over the speed asked for
    double longestWaitMs = 0;
};

// line i at i / rate seconds, values moving slowly as a bench's would.
bool writeRecording(const QString &path, int rate, double lengthSec)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const qint64 lines = qint64(rate * lengthSec);
    QByteArray block;
    const char *states[] = {"IDLE", "CRANK", "RUN"};
    for (qint64 i = 0; i < lines; ++i) {
        const double t = double(i) / rate;
        block += QByteArray::number(t, 'f', 6);
        if (i % 1000 == 999) {
            block += " ST_ENGINE=";
            block += states[(i / 1000) % 3];
            block += '\n';
            continue;
        }
        const double phase = t * 0.7;
        block += " boost=" + QByteArray::number(int(1000 + 300 * std::sin(phase)))
                 + " coolant=" + QByteArray::number(int(800 + 100 * std::sin(phase / 3)))
                 + " lambda=" + QByteArray::number(int(1000 + 50 * std::cos(phase * 2)))
                 + " oil_press=" + QByteArray::number(int(3000 + 500 * std::cos(phase)))
                 + " oil_temp=" + QByteArray::number(int(900 + 80 * std::sin(phase / 2)))
                 + " rpm=" + QByteArray::number(int(3000 + 2500 * std::sin(phase)))
                 + " throttle=" + QByteArray::number(int(128 + 120 * std::sin(phase * 1.3)))
                 + " torque=" + QByteArray::number(int(200 + 150 * std::cos(phase)))
                 + " vbat=" + QByteArray::number(13800 + int(i % 7)) + '\n';
        if (block.size() > (1 << 20)) {
            if (out.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return out.write(block) == block.size();
}

Figures runOnce(Polaxis &window, double speed, double seconds)
{
    SignalPlaybackEngine *engine = window.playbackEngine();
    window.findChild<QDoubleSpinBox *>()->setValue(speed);
    // Every run starts at the beginning.
    window.stopButton();
    window.stopButton();

    double longestLate = 0;
    QElapsedTimer sinceProbe;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(ProbeIntervalMs);
    QObject::connect(&probe, &QTimer::timeout, &window, [&] {
        longestLate = std::max(longestLate, sinceProbe.nsecsElapsed() / 1e6 - ProbeIntervalMs);
        sinceProbe.start();
    });

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(engine, &SignalPlaybackEngine::playbackFinished, &loop, &QEventLoop::quit);

    const int frames = engine->recording().frameCount();
    QElapsedTimer wall;
    wall.start();
    window.playButton();
    sinceProbe.start();
    probe.start();
    deadline.start(int(seconds * 1000));
    loop.exec();
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const bool finished = window.mode() != Polaxis::Play;
    const int played = finished ? frames : engine->currentIndex();
    const double reached = finished ? engine->recording().maxTimestamp()
                                    : engine->recording().timeSec(std::max(played - 1, 0));
    probe.stop();
    window.stopButton();
    window.stopButton();

    Figures f;
    f.framesPerSecond = played / elapsed;
    f.pace = reached / elapsed / speed;
    f.longestWaitMs = std::max(longestLate, 0.0);
    return f;
}

// A seek outside playback, as a slider release makes one, to the end of the
// recording: the history it re-sends to the widgets is its whole cost.
double seekOnce(Polaxis &window, double seconds)
{
    window.stopButton();
    window.stopButton();
    QElapsedTimer wall;
    wall.start();
    window.seekTo(seconds);
    return wall.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCommandLineParser parser;
    parser.addOptions({{u"seconds"_s, u"Longest run in seconds."_s, u"S"_s, u"4"_s},
                       {u"runs"_s, u"Runs per speed."_s, u"N"_s, u"3"_s},
                       {u"speeds"_s, u"Replay speeds."_s, u"LIST"_s, u"1,10,100"_s},
                       {u"rate"_s, u"Lines per second of the recording."_s, u"HZ"_s, u"100000"_s},
                       {u"length"_s, u"Seconds of recording."_s, u"S"_s, u"10"_s}});
    parser.process(app);

    QTemporaryDir dir;
    const QString project = dir.filePath(u"demo"_s);
    const QString source = QStringLiteral(POLAXIS_SOURCE_DIR) + u"/examples/demo"_s;
    QDir().mkpath(project + u"/layouts"_s);
    QDir().mkpath(project + u"/recordings"_s);
    for (const QString &file : {u"dashboard_signals.def"_s, u"logo.png"_s, u"layouts/demo.json"_s})
        QFile::copy(source + u'/' + file, project + u'/' + file);
    const QString recording = project + u"/recordings/bench.rec"_s;
    if (!writeRecording(recording, parser.value(u"rate"_s).toInt(),
                        parser.value(u"length"_s).toDouble())) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }

    Polaxis window;
    if (!window.applyProjectFolder(project)
        || !window.loadLayoutFile(project + u"/layouts/demo.json"_s)
        || !window.openRecording(recording)) {
        std::fprintf(stderr, "cannot open the demo project, layout or recording\n");
        return 1;
    }
    window.resize(1280, 900);
    window.show();
    QCoreApplication::processEvents();

    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    const double seconds = parser.value(u"seconds"_s).toDouble();
    std::printf("%d frames, %.1f s of recording\n",
                window.playbackEngine()->recording().frameCount(),
                window.playbackEngine()->recording().maxTimestamp());
    std::printf("%7s %4s %14s %8s %12s\n", "speed", "run", "frames/s", "pace", "longest ms");
    for (const QString &text : parser.value(u"speeds"_s).split(u',')) {
        const double speed = text.toDouble();
        std::vector<double> fps, pace, wait;
        for (int run = 1; run <= runs; ++run) {
            const Figures f = runOnce(window, speed, seconds);
            std::printf("%7.0f %4d %14.0f %8.3f %12.1f\n", speed, run, f.framesPerSecond, f.pace,
                        f.longestWaitMs);
            fps.push_back(f.framesPerSecond);
            pace.push_back(f.pace);
            wait.push_back(f.longestWaitMs);
        }
        const auto [fpsMin, fpsMax] = std::minmax_element(fps.begin(), fps.end());
        const auto [paceMin, paceMax] = std::minmax_element(pace.begin(), pace.end());
        const auto [waitMin, waitMax] = std::minmax_element(wait.begin(), wait.end());
        std::printf("%7.0f  min/median/max  frames/s %.0f / %.0f / %.0f   pace %.3f / %.3f / %.3f"
                    "   longest wait ms %.1f / %.1f / %.1f\n",
                    speed, *fpsMin, median(fps), *fpsMax, *paceMin, median(pace), *paceMax,
                    *waitMin, median(wait), *waitMax);
        std::fflush(stdout);
    }
    std::vector<double> seeks;
    const double end = window.playbackEngine()->recording().maxTimestamp();
    for (int run = 1; run <= runs; ++run)
        seeks.push_back(seekOnce(window, end));
    const auto [seekMin, seekMax] = std::minmax_element(seeks.begin(), seeks.end());
    std::printf("seek to the end outside playback  min/median/max ms %.1f / %.1f / %.1f\n",
                *seekMin, median(seeks), *seekMax);
    return 0;
}
