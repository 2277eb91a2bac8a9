// Hostile devices against the real main window: shown offscreen with the
// demo project and its layout, connected over a pseudo-terminal to a writer
// thread that plays one attack for a few seconds and then goes away:
//
//   names       every line invents 100 signal names never sent before
//   lines100k   100 KB message lines, as fast as the terminal takes them
//   lines900k   900 KB message lines at 1 MB/s
//   binary      random bytes, as fast as the terminal takes them
//
// and, for reference in the same run, an ordinary device: 1000 lines a
// second of eight declared values.
//
// Hostile files, when named on the command line: --recording=PATH opens
// PATH as the recording to play (as Open Recording does), --layout=PATH
// loads PATH as the dashboard's layout, and with a recording the window
// exports every signal of it onto a disk that is full after 64 KiB (a file
// size limit), and again cancelling the export as soon as its progress
// shows: how long it takes to notice each. Warnings they raise are closed as
// soon as they show (message boxes only). A file that never finishes opening never ends the
// case: run it under timeout(1).
//
// Each case prints the window's memory (resident set before, highest
// during the attack and after), the longest wait of an event-loop probe (a
// posted event stamped every 10 ms, timed when it is delivered; and the
// longest gap between two 10 ms probe timer ticks), and the CPU the
// process uses in the first and in the third second after the device is
// gone. The window must keep its memory bounded, answer every probe
// within a second and go idle once the device is gone.
//
//   build/benchmarks/hostile_bench [--benchmark_filter=names] [--seconds=S]
//       [--recording=PATH] [--layout=PATH]
#include "app/exportcsvdialog.h"
#include "app/polaxis.h"
#include "common/modaldriver.h"
#include "common/ptypair.h"
#include "serial/serialmanager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProbeIntervalMs = 10;
double attackSeconds = 5.0;
QString recordingPath;
QString layoutPath;
Polaxis *window = nullptr;

double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every 10 ms a timer tick posts an event stamped with its time; the wait
// until the event loop delivers it, and the gap between ticks, are how
// long the loop was held up. The resident set is sampled on each tick.
class Probe : public QObject
{
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(ProbeIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_lastTick >= 0 && double(now - m_lastTick) / 1e6 > m_maxGapMs) {
                m_maxGapMs = double(now - m_lastTick) / 1e6;
                m_maxGapEndS = double(now) / 1e9;
            }
            m_lastTick = now;
            QCoreApplication::postEvent(this, new Stamped(now));
            if (++m_ticks % 10 == 0)
                m_peakMb = std::max(m_peakMb, residentMb());
        });
        m_clock.start();
        m_timer.start();
    }
    double maxWaitMs() const { return m_maxWaitMs; }
    double waitPercentileMs(double p)
    {
        if (m_waitsMs.empty())
            return 0.0;
        std::sort(m_waitsMs.begin(), m_waitsMs.end());
        return m_waitsMs[std::min(m_waitsMs.size() - 1, size_t(p * double(m_waitsMs.size())))];
    }
    double maxGapMs() const { return m_maxGapMs; }
    // When the longest gap ended, in seconds since the probe started.
    double maxGapEndS() const { return m_maxGapEndS; }
    double peakMb() const { return m_peakMb; }

protected:
    void customEvent(QEvent *event) override
    {
        const qint64 stamp = static_cast<Stamped *>(event)->stamp;
        m_waitsMs.push_back(double(m_clock.nsecsElapsed() - stamp) / 1e6);
        m_maxWaitMs = std::max(m_maxWaitMs, m_waitsMs.back());
    }

private:
    struct Stamped : QEvent
    {
        explicit Stamped(qint64 stamp)
            : QEvent(QEvent::User)
            , stamp(stamp)
        {}
        qint64 stamp;
    };

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = -1;
    qint64 m_ticks = 0;
    double m_maxGapMs = 0.0;
    double m_maxGapEndS = 0.0;
    double m_maxWaitMs = 0.0;
    double m_peakMb = 0.0;
    std::vector<double> m_waitsMs;
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes everything unless told to stop; false once stopped.
bool writeAll(int fd, QByteArrayView bytes, const std::atomic<bool> &stop)
{
    while (!bytes.isEmpty()) {
        if (stop)
            return false;
        const ssize_t n = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (n > 0) {
            bytes = bytes.sliced(n);
        } else {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 50);
        }
    }
    return true;
}

// The attacks: each writes until `stop`.
enum Attack { Ordinary, Names, Lines100k, Lines900k, Binary };

void playAttack(Attack attack, int fd, const std::atomic<bool> &stop)
{
    QElapsedTimer clock;
    clock.start();
    qint64 written = 0;
    const auto pace = [&](double bytesPerSecond) {
        const qint64 dueNs = qint64(double(written) / bytesPerSecond * 1e9);
        while (!stop && clock.nsecsElapsed() < dueNs) {
            const timespec pause{0, 2000000};
            ::nanosleep(&pause, nullptr);
        }
    };
    const QByteArray words =
        QByteArray("the quick brown fox jumps over the lazy dog ").repeated(2400);
    QRandomGenerator random(15);
    qint64 name = 0;
    for (;;) {
        QByteArray chunk;
        switch (attack) {
        case Ordinary:
            chunk = "rpm=" + QByteArray::number(800 + name++ % 5000)
                    + " coolant=845 oil_temp=777 oil_press=381 boost=1011 throttle=239 "
                      "torque=120 vbat=12246\n";
            break;
        case Names:
            for (int i = 0; i < 100; ++i)
                chunk += "n" + QByteArray::number(name++) + "=1 ";
            chunk += '\n';
            break;
        case Lines100k:
            chunk = words.left(100 * 1024) + '\n';
            break;
        case Lines900k:
            chunk = words.repeated(9).left(900 * 1024) + '\n';
            break;
        case Binary:
            chunk.resize(64 * 1024);
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            break;
        }
        if (!writeAll(fd, chunk, stop))
            return;
        written += chunk.size();
        if (attack == Lines900k)
            pace(1e6);
        else if (attack == Ordinary)
            pace(double(chunk.size()) * 1000);
    }
}

void runAttack(benchmark::State &state, Attack attack)
{
    for (auto _ : state) {
        spin(500); // what the last case left behind settles
        const double before = residentMb();
        const qint64 lines0 = window->serial()->linesReceived();
        PtyPair pty;
        window->connectTo(pty.devicePath(), 115200);
        if (!window->serial()->isOpen()) {
            state.SkipWithError("cannot open the pseudo-terminal");
            return;
        }

        Probe probe;
        std::atomic<bool> stop = false;
        std::thread writer([&] { playAttack(attack, pty.deviceFd(), stop); });
        spin(int(attackSeconds * 1000));
        stop = true;
        writer.join();
        const qint64 lines = window->serial()->linesReceived() - lines0;

        // The device goes away; the window must notice and go quiet.
        pty.closeDevice();
        QElapsedTimer sinceGone;
        sinceGone.start();
        const double cpu0 = cpuSeconds();
        spin(1000);
        const double cpu1 = cpuSeconds();
        const double wall1 = double(sinceGone.nsecsElapsed()) / 1e9;
        spin(1000);
        const double cpu2 = cpuSeconds();
        const double wall2 = double(sinceGone.nsecsElapsed()) / 1e9;
        spin(1000);
        const double cpu3 = cpuSeconds();
        const double wall3 = double(sinceGone.nsecsElapsed()) / 1e9;
        const bool closed = !window->serial()->isOpen();
        window->serial()->close();

        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = std::max(probe.peakMb(), residentMb());
        state.counters["rss_after_MB"] = residentMb();
        state.counters["probe_p99_ms"] = probe.waitPercentileMs(0.99);
        state.counters["probe_max_ms"] = probe.maxWaitMs();
        state.counters["tick_gap_max_ms"] = probe.maxGapMs();
        state.counters["tick_gap_end_s"] = probe.maxGapEndS();
        state.counters["cpu_1st_s_pct"] = 100.0 * (cpu1 - cpu0) / wall1;
        state.counters["cpu_3rd_s_pct"] = 100.0 * (cpu3 - cpu2) / (wall3 - wall2);
        state.counters["lines"] = double(lines);
        state.counters["port_closed"] = closed ? 1 : 0;
    }
}

void BM_OrdinaryDevice(benchmark::State &state)
{
    runAttack(state, Ordinary);
}
void BM_InventedNames(benchmark::State &state)
{
    runAttack(state, Names);
}
void BM_MessageLines100k(benchmark::State &state)
{
    runAttack(state, Lines100k);
}
void BM_MessageLines900kAt1MBps(benchmark::State &state)
{
    runAttack(state, Lines900k);
}
void BM_BinaryFlood(benchmark::State &state)
{
    runAttack(state, Binary);
}

// Opens a hostile file in the window under the probe.
void runFile(benchmark::State &state, const QString &path, bool (Polaxis::*open)(const QString &))
{
    if (path.isEmpty()) {
        state.SkipWithError("no file named");
        return;
    }
    for (auto _ : state) {
        spin(500);
        const double before = residentMb();
        Probe probe;
        // Warnings are closed as they show, so that the case ends.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, window, [] {
            // Not a progress dialog: closing that would cancel the load.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->close();
        });
        closer.start(100);
        QElapsedTimer clock;
        clock.start();
        const bool opened = (window->*open)(path);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        spin(500);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = std::max(probe.peakMb(), residentMb());
        state.counters["rss_after_MB"] = residentMb();
        state.counters["probe_max_ms"] = probe.maxWaitMs();
        state.counters["tick_gap_max_ms"] = probe.maxGapMs();
        state.counters["open_s"] = seconds;
        state.counters["opened"] = opened ? 1 : 0;
    }
}

void BM_OpenRecording(benchmark::State &state)
{
    runFile(state, recordingPath, &Polaxis::openRecording);
}
void BM_LoadLayout(benchmark::State &state)
{
    runFile(state, layoutPath, &Polaxis::loadLayoutFile);
}

// The window's signals export of the named recording, every signal, at its
// native rows: onto a full disk, or cancelled at once.
void runExport(benchmark::State &state, bool cancel)
{
    if (recordingPath.isEmpty() || !window->openRecording(recordingPath)) {
        state.SkipWithError("no recording named, or it does not open");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"signals.csv"_s);
    for (auto _ : state) {
        spin(500);
        const double before = residentMb();
        QElapsedTimer clock;
        double cancelledAt = -1;
        ModalDriver driver;
        driver.expect<ExportCsvDialog>([](ExportCsvDialog *dialog) {
            dialog->findChild<QListWidget *>()->selectAll();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        driver.expect<QFileDialog>([&path](QFileDialog *dialog) {
            chooseFile(dialog, path);
            static_cast<QDialog *>(dialog)->accept();
        });
        if (cancel) {
            driver.expect<QProgressDialog>([&](QProgressDialog *dialog) {
                cancelledAt = double(clock.nsecsElapsed()) / 1e9;
                dialog->cancel();
            });
        } else {
            driver.expect<QMessageBox>([](QMessageBox *box) { box->close(); });
        }
        Probe probe;
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit full = saved;
        full.rlim_cur = cancel ? RLIM_INFINITY : 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &full);
        clock.start();
        window->exportButton();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        spin(200);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = std::max(probe.peakMb(), residentMb());
        state.counters["probe_max_ms"] = probe.maxWaitMs();
        state.counters["tick_gap_max_ms"] = probe.maxGapMs();
        state.counters["export_s"] = seconds;
        if (cancel)
            state.counters["cancel_to_end_ms"] =
                cancelledAt < 0 ? -1 : (seconds - cancelledAt) * 1000;
        QFile::remove(path);
    }
}

void BM_ExportOntoFullDisk(benchmark::State &state)
{
    runExport(state, false);
}
void BM_ExportCancelled(benchmark::State &state)
{
    runExport(state, true);
}

} // namespace

BENCHMARK(BM_OrdinaryDevice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_InventedNames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MessageLines100k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MessageLines900kAt1MBps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BinaryFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OpenRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LoadLayout)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportOntoFullDisk)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportCancelled)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    std::signal(SIGXFSZ, SIG_IGN); // the full disk of the export cases
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            attackSeconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--recording=", 12) == 0)
            recordingPath = QString::fromLocal8Bit(argv[i] + 12);
        else if (std::strncmp(argv[i], "--layout=", 9) == 0)
            layoutPath = QString::fromLocal8Bit(argv[i] + 9);
    }

    // The project folder is a copy, so that its sub-folders are not created
    // in the source tree.
    QTemporaryDir project;
    if (!QFile::copy(QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/dashboard_signals.def"),
                     project.filePath(u"dashboard_signals.def"_s))) {
        std::fprintf(stderr, "hostile_bench: cannot copy the demo definitions\n");
        return 1;
    }
    Polaxis polaxis;
    if (!polaxis.applyProjectFolder(project.path())
        || !polaxis.loadLayoutFile(
            QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/layouts/demo.json"))) {
        std::fprintf(stderr, "hostile_bench: cannot load the demo project or layout\n");
        return 1;
    }
    polaxis.resize(1280, 900);
    polaxis.show();
    window = &polaxis;
    spin(300);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
