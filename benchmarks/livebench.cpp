// The live dashboard at speed: the real main window, shown offscreen with the
// demo project and its layout, connected to polaxis-sim over a
// pseudo-terminal at rising line rates. For each rate it prints the lines
// handled per second, what the device could not deliver (backlog), the
// event loop's latency and how often the dashboard painted.
//
//   build/benchmarks/live_bench [--seconds S] [--rates 2000,5000,...]
//                               [--layout FILE] [--defs FILE]
//
// Backlog is read three ways. The simulator stamps every line with its
// device time (line index / rate), so the index of the latest handled line
// against the count of handled lines gives the lines the device dropped
// because the terminal was full (the simulator skips ahead when it cannot
// write). The device time of the latest handled line against the time since
// the simulator started gives how far the dashboard lags behind. The bytes
// waiting in the terminal's input queue give what is still unread.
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

struct RateResult
{
    double rate = 0;
    double handledPerSecond = 0;
    qint64 produced = 0; // lines the device produced in the measured window
    qint64 handled = 0;  // lines the dashboard read in the same window
    double lagMs = 0;    // device time not yet handled at the window's end
    int pendingBytes = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double widgetPaintsPerSecond = 0;
    double viewPaintsPerSecond = 0;
    double viewPaintMsPerPaint = 0;
    double viewPaintShare = 0; // of the measured time
    QString byType;            // paints per second and ms per paint of each kind
    bool started = false;

    qint64 lost() const { return std::max<qint64>(0, produced - handled); }
    bool sustained() const
    {
        // A line or two of slack for the free-text lines that fall on the
        // window's edges (they carry no values, so they move no stamp).
        return started && lost() <= 2 && lagMs < LatencyLimitMs
               && maxMs - ProbeIntervalMs < LatencyLimitMs;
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

    double lastStamp = -1;
    const QMetaObject::Connection stamps = QObject::connect(
        window.serial(), &SerialManager::lineParsed, &window,
        [&lastStamp](double timestamp, const QMap<QString, double> &) { lastStamp = timestamp; });

    window.connectTo(ptyPath, 115200);
    if (!window.serial()->isOpen()) {
        std::fprintf(stderr, "live_bench: cannot open %s\n", qPrintable(ptyPath));
        sim.kill();
        sim.waitForFinished();
        return result;
    }

    spin(1000); // warm-up: buffers fill to the window, the plot's scale settles

    LatencyProbe probe;
    const qint64 lines0 = window.serial()->linesReceived();
    const double stamp0 = lastStamp;
    const auto typePaints0 = paints.snapshot();
    const qint64 viewPaints0 = paints.view.paints();
    const qint64 viewPaintNs0 = paints.view.paintNs();
    QElapsedTimer window_;
    window_.start();
    probe.start();
    spin(int(seconds * 1000));
    probe.stop();
    const double elapsed = double(window_.nsecsElapsed()) / 1e9;
    const qint64 lines1 = window.serial()->linesReceived();
    const double stamp1 = lastStamp;
    const double deviceNow = double(sinceSimStart.nsecsElapsed()) / 1e9;

    int pending = 0;
    if (queueFd >= 0) {
        ::ioctl(queueFd, FIONREAD, &pending);
        ::close(queueFd);
    }
    QObject::disconnect(stamps);
    window.serial()->close();
    sim.kill();
    sim.waitForFinished();

    result.started = stamp0 >= 0;
    result.handled = lines1 - lines0;
    result.handledPerSecond = double(result.handled) / elapsed;
    result.produced = std::llround(stamp1 * rate) - std::llround(stamp0 * rate);
    result.lagMs = std::max(0.0, (deviceNow - stamp1) * 1000.0);
    result.pendingBytes = pending;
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {u"seconds"_s, u"Measured seconds per rate (default 4)."_s, u"S"_s, u"4"_s},
        {u"rates"_s, u"Line rates to run, comma separated."_s, u"LIST"_s,
         u"2000,5000,10000,20000,30000,50000"_s},
        {u"layout"_s, u"Layout file (default: the demo layout)."_s, u"FILE"_s,
         QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/layouts/demo.json")},
        {u"defs"_s, u"Definitions file (default: the demo project's)."_s, u"FILE"_s,
         QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/dashboard_signals.def")},
    });
    parser.process(app);
    const double seconds = parser.value(u"seconds"_s).toDouble();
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
    std::printf("%8s %10s %9s %7s %8s %8s %8s %8s %9s %8s %9s %7s  %s\n", "rate", "handled/s",
                "produced", "lost", "lag ms", "pending", "p99 ms", "max ms", "widget/s", "view/s",
                "ms/paint", "paint%", "sustained");
    double best = 0;
    for (const double rate : rates) {
        const RateResult r =
            runRate(window, QStringLiteral(POLAXIS_SIM_PATH), defs, rate, seconds, paints);
        std::printf(
            "%8.0f %10.0f %9lld %7lld %8.1f %8d %8.1f %8.1f %9.1f %8.1f %9.2f %6.0f%%  %s\n",
            r.rate, r.handledPerSecond, static_cast<long long>(r.produced),
            static_cast<long long>(r.lost()), r.lagMs, r.pendingBytes, r.p99Ms, r.maxMs,
            r.widgetPaintsPerSecond, r.viewPaintsPerSecond, r.viewPaintMsPerPaint,
            r.viewPaintShare * 100.0, r.sustained() ? "yes" : "no");
        std::printf("%8s widgets:%s\n", "", qPrintable(r.byType));
        std::fflush(stdout);
        if (r.sustained() && rate > best)
            best = rate;
    }
    std::printf("highest rate sustained (no lines lost, lag and event-loop latency under %.0f ms): "
                "%.0f lines/s\n",
                LatencyLimitMs, best);
    return 0;
}
