// The live dashboard at speed and at rest: the real main window, shown
// offscreen with the demo project and its layout, connected to polaxis-sim
// over a pseudo-terminal at rising line rates. For each rate it prints the
// lines handled per second, the lines lost, how far the dashboard lags
// behind the device, the event loop's latency, the CPU the process used and
// how often the dashboard painted; every rate runs several times and ends
// with the minimum, median and maximum of each figure.
//
//   build/benchmarks/live_bench [--seconds S] [--runs N]
//                               [--rates 100,1000,...] [--layout FILE]
//                               [--defs FILE]
//
// Lost lines are counted by sequence number. The simulator stamps every line
// with its device time, line index / rate, printed with enough decimals to
// give the index back; when the terminal is full it skips ahead, and the
// skipped indices are the lines lost. Every line, free text included, is
// seen through rawLineReceived, so a gap in the indices is a line that never
// reached the dashboard. The device time of the latest handled line against
// the time since the simulator started gives how far the dashboard lags
// behind; the bytes waiting in the terminal's input queue give what is still
// unread.
#include "app/polaxis.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "serial/serialmanager.h"
#include "widgets/dashboardwidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProbeIntervalMs = 10;
constexpr double LatencyLimitMs = 50.0;

// Counts paint events of the objects it watches and times them: the event
// is handed on from inside the filter, so the clock runs exactly while the
// object paints.
class PaintCounter : public QObject
{
public:
    qint64 paints() const { return m_paints; }
    qint64 paintNs() const { return m_paintNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return QObject::eventFilter(watched, event);
        ++m_paints;
        m_inside = true;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(watched, event);
        m_paintNs += clock.nsecsElapsed();
        m_inside = false;
        return true;
    }

private:
    qint64 m_paints = 0;
    qint64 m_paintNs = 0;
    bool m_inside = false;
};

// A precise 10 ms timer; the spread of its actual intervals is the event
// loop's latency.
class LatencyProbe : public QObject
{
public:
    LatencyProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(ProbeIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_intervalsMs.push_back(double(now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_intervalsMs.clear();
        m_last = -1;
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double maxMs() const
    {
        return m_intervalsMs.empty()
                   ? 0.0
                   : *std::max_element(m_intervalsMs.begin(), m_intervalsMs.end());
    }
    double percentileMs(double p) const
    {
        if (m_intervalsMs.empty())
            return 0.0;
        std::vector<double> sorted = m_intervalsMs;
        std::sort(sorted.begin(), sorted.end());
        const auto index =
            std::min(sorted.size() - 1, size_t(std::ceil(p * double(sorted.size())) - 1));
        return sorted[index];
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::vector<double> m_intervalsMs;
};

// Paint counters of the canvas view and of each kind of widget on it.
struct PaintStats
{
    PaintCounter view;
    std::map<QString, std::unique_ptr<PaintCounter>> byType;

    std::map<QString, std::pair<qint64, qint64>> snapshot() const
    {
        std::map<QString, std::pair<qint64, qint64>> counts;
        for (const auto &[type, counter] : byType)
            counts[type] = {counter->paints(), counter->paintNs()};
        return counts;
    }
};

// Process CPU time (user and system) in nanoseconds.
qint64 cpuNs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_usec * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Follows the sequence numbers of the lines handled: a jump by more than one
// is that many lines lost.
class SequenceCounter
{
public:
    void see(qint64 sequence)
    {
        if (m_last >= 0 && sequence > m_last + 1)
            m_lost += sequence - m_last - 1;
        if (sequence > m_last)
            m_last = sequence;
        ++m_handled;
    }
    qint64 last() const { return m_last; }
    qint64 lost() const { return m_lost; }
    qint64 handled() const { return m_handled; }

private:
    qint64 m_last = -1;
    qint64 m_lost = 0;
    qint64 m_handled = 0;
};

struct RateResult
{
    double rate = 0;
    double handledPerSecond = 0;
    qint64 produced = 0; // sequence numbers the device went through in the window
    qint64 handled = 0;  // lines the dashboard handled in the same window
    qint64 lost = 0;     // sequence numbers skipped in the window
    double lagMs = 0;    // device time not yet handled at the window's end
    int pendingBytes = 0;
    double cpuPercent = 0; // of one core, the whole process
    double p99Ms = 0;
    double maxMs = 0;
    double widgetPaintsPerSecond = 0;
    double viewPaintsPerSecond = 0;
    double viewPaintMsPerPaint = 0;
    double viewPaintShare = 0; // of the measured time
    QString byType;            // paints per second and ms per paint of each kind
    bool started = false;

    double latencyMs() const { return std::max(0.0, maxMs - ProbeIntervalMs); }
    bool sustained() const
    {
        return started && lost == 0 && lagMs < LatencyLimitMs && latencyMs() < LatencyLimitMs;
    }
};

// Runs the event loop as the application would, for ms milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

RateResult runRate(Polaxis &window, const QString &simPath, const QString &defs, double rate,
                   double seconds, PaintStats &paints)
{
    RateResult result;
    result.rate = rate;

    QProcess sim;
    sim.start(simPath, {u"--defs"_s, defs, u"--rate"_s, QString::number(rate), u"--pty"_s,
                        u"--timestamps"_s, u"--seed"_s, u"1"_s});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "live_bench: polaxis-sim did not start\n");
        return result;
    }
    QElapsedTimer sinceSimStart;
    sinceSimStart.start();
    const QString ptyPath = QString::fromLocal8Bit(sim.readLine().trimmed());

    // A second descriptor of the terminal, never read: it only asks how many
    // bytes wait in the input queue the dashboard reads from.
    const int queueFd = ::open(ptyPath.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);

    SequenceCounter sequence;
    const QMetaObject::Connection lines =
        QObject::connect(window.serial(), &SerialManager::rawLineReceived, &window,
                         [&sequence, rate](double timestamp, const QString &) {
                             sequence.see(std::llround(timestamp * rate));
                         });

    window.connectTo(ptyPath, 115200);
    if (!window.serial()->isOpen()) {
        std::fprintf(stderr, "live_bench: cannot open %s\n", qPrintable(ptyPath));
        sim.kill();
        sim.waitForFinished();
        return result;
    }

    spin(1000); // warm-up: buffers fill to the window, the plot's scale settles

    LatencyProbe probe;
    const SequenceCounter sequence0 = sequence;
    const auto typePaints0 = paints.snapshot();
    const qint64 viewPaints0 = paints.view.paints();
    const qint64 viewPaintNs0 = paints.view.paintNs();
    const qint64 cpu0 = cpuNs();
    QElapsedTimer window_;
    window_.start();
    probe.start();
    spin(int(seconds * 1000));
    probe.stop();
    const double elapsed = double(window_.nsecsElapsed()) / 1e9;
    const qint64 cpu1 = cpuNs();
    const SequenceCounter sequence1 = sequence;
    const double deviceNow = double(sinceSimStart.nsecsElapsed()) / 1e9;

    int pending = 0;
    if (queueFd >= 0) {
        ::ioctl(queueFd, FIONREAD, &pending);
        ::close(queueFd);
    }
    QObject::disconnect(lines);
    window.serial()->close();
    sim.kill();
    sim.waitForFinished();

    result.started = sequence0.last() >= 0;
    result.handled = sequence1.handled() - sequence0.handled();
    result.handledPerSecond = double(result.handled) / elapsed;
    result.produced = sequence1.last() - sequence0.last();
    result.lost = sequence1.lost() - sequence0.lost();
    result.lagMs = std::max(0.0, (deviceNow - double(sequence1.last()) / rate) * 1000.0);
    result.pendingBytes = pending;
    result.cpuPercent = double(cpu1 - cpu0) / 1e9 / elapsed * 100.0;
    result.p99Ms = probe.percentileMs(0.99);
    result.maxMs = probe.maxMs();
    for (const auto &[type, counts] : paints.snapshot()) {
        const qint64 n = counts.first - typePaints0.at(type).first;
        const double ms = double(counts.second - typePaints0.at(type).second) / 1e6;
        result.widgetPaintsPerSecond += double(n) / elapsed;
        result.byType += u" %1 %2/s %3 ms"_s.arg(type)
                             .arg(double(n) / elapsed, 0, 'f', 0)
                             .arg(ms / double(std::max<qint64>(1, n)), 0, 'f', 2);
    }
    result.viewPaintsPerSecond = double(paints.view.paints() - viewPaints0) / elapsed;
    const double paintMs = double(paints.view.paintNs() - viewPaintNs0) / 1e6;
    result.viewPaintMsPerPaint =
        paintMs / double(std::max<qint64>(1, paints.view.paints() - viewPaints0));
    result.viewPaintShare = paintMs / (elapsed * 1000.0);
    return result;
}

// The CPU a rate may cost at most: a dashboard at rest must stay quiet.
double cpuLimitPercent(double rate)
{
    if (rate <= 100)
        return 5.0;
    if (rate <= 1000)
        return 15.0;
    return 100.0;
}

void printRun(const RateResult &r)
{
    std::printf("%8.0f %10.0f %9lld %7lld %8.1f %8d %6.1f%% %8.1f %8.1f %9.1f %8.1f %9.2f %6.0f%%  "
                "%s\n",
                r.rate, r.handledPerSecond, static_cast<long long>(r.produced),
                static_cast<long long>(r.lost), r.lagMs, r.pendingBytes, r.cpuPercent, r.p99Ms,
                r.maxMs, r.widgetPaintsPerSecond, r.viewPaintsPerSecond, r.viewPaintMsPerPaint,
                r.viewPaintShare * 100.0, r.sustained() ? "yes" : "no");
    std::printf("%8s widgets:%s\n", "", qPrintable(r.byType));
    std::fflush(stdout);
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

template<typename F>
Spread spreadOf(const std::vector<RateResult> &runs, F &&figure)
{
    std::vector<double> values;
    for (const RateResult &r : runs)
        values.push_back(figure(r));
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {u"seconds"_s, u"Measured seconds per run (default 4)."_s, u"S"_s, u"4"_s},
        {u"runs"_s, u"Runs per rate (default 3)."_s, u"N"_s, u"3"_s},
        {u"rates"_s, u"Line rates to run, comma separated."_s, u"LIST"_s,
         u"100,1000,10000,30000,50000"_s},
        {u"layout"_s, u"Layout file (default: the demo layout)."_s, u"FILE"_s,
         QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/layouts/demo.json")},
        {u"defs"_s, u"Definitions file (default: the demo project's)."_s, u"FILE"_s,
         QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/dashboard_signals.def")},
    });
    parser.process(app);
    const double seconds = parser.value(u"seconds"_s).toDouble();
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    std::vector<double> rates;
    for (const QString &r : parser.value(u"rates"_s).split(u',', Qt::SkipEmptyParts))
        rates.push_back(r.toDouble());

    // The project folder is a copy, so that its sub-folders are not created
    // in the source tree.
    QTemporaryDir project;
    const QString defs = project.filePath(u"dashboard_signals.def"_s);
    if (!QFile::copy(parser.value(u"defs"_s), defs)) {
        std::fprintf(stderr, "live_bench: cannot copy %s\n", qPrintable(parser.value(u"defs"_s)));
        return 1;
    }

    Polaxis window;
    if (!window.applyProjectFolder(project.path())
        || !window.loadLayoutFile(parser.value(u"layout"_s))) {
        std::fprintf(stderr, "live_bench: cannot load the demo project or layout\n");
        return 1;
    }
    window.resize(1280, 900);
    window.show();

    PaintStats paints;
    int widgets = 0;
    for (DashboardItem *item : window.designScene()->dashboardItems(Qt::DescendingOrder)) {
        if (DashboardWidget *widget = item->dashboardWidget()) {
            auto &counter = paints.byType[widget->typeName()];
            if (!counter)
                counter = std::make_unique<PaintCounter>();
            widget->installEventFilter(counter.get());
            ++widgets;
        }
    }
    for (QGraphicsView *view : window.findChildren<QGraphicsView *>())
        view->viewport()->installEventFilter(&paints.view);
    spin(300);

    std::printf("live dashboard: %d widgets, %s\n", widgets, qPrintable(parser.value(u"layout"_s)));
    std::printf("%8s %10s %9s %7s %8s %8s %7s %8s %8s %9s %8s %9s %7s  %s\n", "rate", "handled/s",
                "produced", "lost", "lag ms", "pending", "cpu", "p99 ms", "max ms", "widget/s",
                "view/s", "ms/paint", "paint%", "sustained");
    std::vector<std::vector<RateResult>> results;
    for (const double rate : rates) {
        results.emplace_back();
        for (int run = 0; run < runs; ++run) {
            results.back().push_back(
                runRate(window, QStringLiteral(POLAXIS_SIM_PATH), defs, rate, seconds, paints));
            printRun(results.back().back());
        }
    }

    std::printf("\nper rate over %d runs, min / median / max:\n", runs);
    std::printf("%8s %26s %20s %22s %22s %20s  %s\n", "rate", "handled/s", "lost", "cpu %",
                "latency ms", "view paints/s", "verdict");
    double best = 0;
    for (const std::vector<RateResult> &perRate : results) {
        const double rate = perRate.front().rate;
        const Spread handled = spreadOf(perRate, [](const RateResult &r) { return r.handledPerSecond; });
        const Spread lost = spreadOf(perRate, [](const RateResult &r) { return double(r.lost); });
        const Spread cpu = spreadOf(perRate, [](const RateResult &r) { return r.cpuPercent; });
        const Spread latency = spreadOf(perRate, [](const RateResult &r) { return r.latencyMs(); });
        const Spread view = spreadOf(perRate, [](const RateResult &r) { return r.viewPaintsPerSecond; });
        // Every run must hold, and the median CPU must stay within the rate's budget.
        const bool sustained = std::all_of(perRate.begin(), perRate.end(),
                                           [](const RateResult &r) { return r.sustained(); });
        const bool quiet = cpu.median <= cpuLimitPercent(rate);
        if (sustained && rate > best)
            best = rate;
        std::printf("%8.0f %8.0f %8.0f %8.0f %6.0f %6.0f %6.0f %6.1f %6.1f %6.1f %6.1f %6.1f "
                    "%6.1f %6.1f %6.1f %6.1f  %s%s\n",
                    rate, handled.min, handled.median, handled.max, lost.min, lost.median,
                    lost.max, cpu.min, cpu.median, cpu.max, latency.min, latency.median,
                    latency.max, view.min, view.median, view.max,
                    sustained ? "sustained" : "NOT sustained",
                    cpuLimitPercent(rate) < 100 ? (quiet ? ", quiet" : ", NOT quiet") : "");
    }
    std::printf("highest rate sustained in every run (no line lost, lag and event-loop latency "
                "under %.0f ms): %.0f lines/s\n",
                LatencyLimitMs, best);
    return 0;
}
