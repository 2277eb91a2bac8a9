// The bench gateway at speed: a pseudo-terminal device written at a fixed
// line rate (default 50,000 lines/s), read by `polaxis-cli record
// --publish` into a Mosquitto broker of the benchmark's own on loopback,
// and recorded on the far side by a subscribing `polaxis-cli record`.
// Each run prints:
//   - the lines written, those the gateway recorded and those the
//     subscriber recorded, and whether both recordings are byte-identical
//     (QoS 1: nothing may be lost);
//   - the added latency: from the moment a line is written to the device
//     to its arrival at a third subscriber in this process (median, 99th
//     percentile, maximum), which holds the gateway's batching of up to
//     20 ms and the broker's hop;
//   - the gateway's CPU (user + system over wall time) beside a plain
//     `polaxis-cli record` of the same device at the same rate.
// Several runs end with the minimum, median and maximum of each figure and
// the machine's load average.
//
//   build/benchmarks/gateway_bench [--rate N] [--seconds S] [--runs N]
#include "common/mosquittobroker.h"
#include "common/ptypair.h"

#include "network/mqttclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// User plus system seconds a process has used so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble())
           / double(::sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : u"?"_s;
}

bool makeProject(const QString &dir)
{
    QDir().mkpath(dir);
    QFile file(dir + u"/dashboard_signals.def"_s);
    return file.open(QIODevice::WriteOnly)
           && file.write("DASHBOARD_MAPPING(RAW, 0, 1)\nDASHBOARD_SIGNAL(seq, \"Line\", RAW)\n"
                         "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n")
                  > 0;
}

struct Recorder
{
    QProcess process;
    QString path;

    bool start(const QString &project, const QStringList &arguments)
    {
        process.start(QStringLiteral(POLAXIS_CLI),
                      QStringList{u"record"_s, u"--project"_s, project, u"--progress"_s, u"0"_s}
                          + arguments);
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(15000))
                return false;
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !path.isEmpty();
    }
    QByteArray recorded() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void stop()
    {
        process.terminate();
        process.waitForFinished(15000);
    }
};

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes `count` lines "seq=N rpm=M" at `rate` lines/s from a thread of its
// own, noting when each was written.
class Writer
{
public:
    Writer(PtyPair &pty, int count, int rate)
        : m_pty(pty)
        , m_count(count)
        , m_rate(rate)
        , m_writtenAt(size_t(count))
    {}
    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool finished() const { return m_done.load(); }
    qint64 writtenAt(int seq) const { return m_writtenAt[size_t(seq)].load(); }
    int count() const { return m_count; }

private:
    void run()
    {
        const qint64 start = nowNs();
        int sent = 0;
        QByteArray chunk;
        while (sent < m_count) {
            const qint64 due =
                std::min<qint64>(m_count, (nowNs() - start) * m_rate / 1000000000 + 1);
            chunk.clear();
            const qint64 at = nowNs();
            for (; sent < due; ++sent) {
                m_writtenAt[size_t(sent)].store(at);
                chunk += "seq=" + QByteArray::number(sent)
                         + " rpm=" + QByteArray::number(sent % 9000) + '\n';
            }
            for (QByteArrayView rest(chunk); !rest.isEmpty();) {
                const ssize_t n = ::write(m_pty.deviceFd(), rest.data(), size_t(rest.size()));
                if (n > 0)
                    rest = rest.sliced(n);
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        m_done = true;
    }

    PtyPair &m_pty;
    int m_count;
    int m_rate;
    std::vector<std::atomic<qint64>> m_writtenAt;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

struct RunResult
{
    bool ok = false;
    int written = 0;
    int gatewayLines = 0;
    int subscriberLines = 0;
    bool identical = false;
    double latencyMedianMs = 0, latencyP99Ms = 0, latencyMaxMs = 0;
    double gatewayCpu = 0; // share of one core
    double plainCpu = 0;
};

int lineCount(const QByteArray &bytes)
{
    return int(bytes.count('\n'));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(values.size() - 1, p * (values.size() - 1)))];
}

// Records the device with `extra` arguments while the writer runs; returns
// the recorder's CPU share.
double recordOnce(PtyPair &pty, const QString &project, const QStringList &extra, int count,
                  int rate, Recorder &recorder, Writer &writer, QElapsedTimer &wall)
{
    if (!recorder.start(project, QStringList{u"--port"_s, pty.devicePath()} + extra))
        return -1;
    const double cpuBefore = cpuSeconds(recorder.process.processId());
    wall.start();
    writer.start();
    while (!writer.finished())
        waitMs(20);
    writer.join();
    // Until the recording holds every line, or for at most 10 s.
    QElapsedTimer settle;
    settle.start();
    while (lineCount(recorder.recorded()) < count && settle.elapsed() < 10000)
        waitMs(20);
    const double cpu = cpuSeconds(recorder.process.processId()) - cpuBefore;
    const double seconds = wall.elapsed() / 1000.0;
    Q_UNUSED(rate);
    return cpu / seconds;
}

RunResult runOnce(MosquittoBroker &broker, int rate, double seconds, int runIndex)
{
    RunResult result;
    const int count = int(rate * seconds);
    const QString topic = u"bench-%1"_s.arg(runIndex);
    QTemporaryDir dir;
    const QString gatewayProject = dir.filePath(u"gateway"_s);
    const QString subscriberProject = dir.filePath(u"subscriber"_s);
    const QString plainProject = dir.filePath(u"plain"_s);
    if (!makeProject(gatewayProject) || !makeProject(subscriberProject)
        || !makeProject(plainProject))
        return result;

    // Plain recording first, as the reference for the gateway's CPU.
    {
        PtyPair pty;
        Recorder plain;
        Writer writer(pty, count, rate);
        QElapsedTimer wall;
        result.plainCpu = recordOnce(pty, plainProject, {}, count, rate, plain, writer, wall);
        plain.stop();
    }

    // The third subscriber: arrival times of every line at this process.
    std::vector<double> latencies;
    latencies.reserve(size_t(count));
    PtyPair pty;
    Writer writer(pty, count, rate);
    QString error;
    const auto address = SourceAddress::parse(broker.plainUrl(topic), &error);
    if (!address)
        return result;
    MqttClient probe(*address, MqttSecurity{});
    probe.setSubscription(topic, 1);
    QObject::connect(&probe, &MqttClient::messageReceived, &probe, [&](const QByteArray &payload) {
        const qint64 now = nowNs();
        for (const QByteArray &line : payload.split('\n')) {
            const qsizetype at = line.indexOf("seq=");
            if (at < 0)
                continue;
            const int seq = line.mid(at + 4, line.indexOf(' ', at) - at - 4).toInt();
            if (seq >= 0 && seq < count)
                latencies.push_back((now - writer.writtenAt(seq)) / 1e6);
        }
    });
    if (!probe.start(&error))
        return result;
    QElapsedTimer connectWait;
    connectWait.start();
    while (!probe.isConnected() && connectWait.elapsed() < 5000)
        waitMs(10);

    Recorder subscriber;
    if (!subscriber.start(subscriberProject, {u"--port"_s, broker.plainUrl(topic)}))
        return result;
    Recorder gateway;
    QElapsedTimer wall;
    result.gatewayCpu = recordOnce(pty, gatewayProject,
                                   {u"--publish"_s, broker.plainUrl(topic), u"--qos"_s, u"1"_s},
                                   count, rate, gateway, writer, wall);
    QElapsedTimer settle;
    settle.start();
    while (subscriber.recorded().size() < gateway.recorded().size() && settle.elapsed() < 10000)
        waitMs(20);
    gateway.stop();
    subscriber.stop();
    probe.stop();

    result.written = count;
    result.gatewayLines = lineCount(gateway.recorded());
    result.subscriberLines = lineCount(subscriber.recorded());
    result.identical = gateway.recorded() == subscriber.recorded();
    result.latencyMedianMs = percentile(latencies, 0.5);
    result.latencyP99Ms = percentile(latencies, 0.99);
    result.latencyMaxMs = percentile(latencies, 1.0);
    result.ok = result.gatewayCpu >= 0 && result.plainCpu >= 0;
    return result;
}

void printSpread(const char *name, std::vector<double> values, const char *unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-28s %9.2f / %9.2f / %9.2f %s\n", name, values.front(),
                values[values.size() / 2], values.back(), unit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {u"rate"_s, u"Lines per second written to the device (default 50000)."_s, u"N"_s},
        {u"seconds"_s, u"Seconds of writing per run (default 4)."_s, u"S"_s},
        {u"runs"_s, u"Runs (default 5)."_s, u"N"_s},
    });
    parser.process(app);
    const int rate = parser.isSet(u"rate"_s) ? parser.value(u"rate"_s).toInt() : 50000;
    const double seconds = parser.isSet(u"seconds"_s) ? parser.value(u"seconds"_s).toDouble() : 4;
    const int runs = parser.isSet(u"runs"_s) ? parser.value(u"runs"_s).toInt() : 5;

    MosquittoBroker broker;
    if (!broker.isReady()) {
        std::fprintf(stderr, "gateway_bench: the broker did not start\n%s\n",
                     broker.log().constData());
        return 1;
    }
    std::printf("gateway at %d lines/s for %.1f s per run, QoS 1, load before: %s\n", rate, seconds,
                qPrintable(loadAverage()));
    std::printf("%4s %9s %9s %9s %9s %10s %10s %10s %10s %10s\n", "run", "written", "gateway",
                "subscr.", "same", "lat med", "lat p99", "lat max", "gw cpu", "plain cpu");
    std::vector<double> medians, p99s, maxima, gatewayCpu, plainCpu;
    int lost = 0;
    for (int run = 0; run < runs; ++run) {
        const RunResult r = runOnce(broker, rate, seconds, run);
        if (!r.ok) {
            std::fprintf(stderr, "gateway_bench: run %d failed\n", run);
            return 1;
        }
        std::printf("%4d %9d %9d %9d %9s %8.1fms %8.1fms %8.1fms %9.1f%% %9.1f%%\n", run, r.written,
                    r.gatewayLines, r.subscriberLines, r.identical ? "yes" : "NO",
                    r.latencyMedianMs, r.latencyP99Ms, r.latencyMaxMs, r.gatewayCpu * 100,
                    r.plainCpu * 100);
        lost += (r.written - r.subscriberLines) + (r.identical ? 0 : 1);
        medians.push_back(r.latencyMedianMs);
        p99s.push_back(r.latencyP99Ms);
        maxima.push_back(r.latencyMaxMs);
        gatewayCpu.push_back(r.gatewayCpu * 100);
        plainCpu.push_back(r.plainCpu * 100);
    }
    std::printf("\nover %d runs, min / median / max (load after: %s):\n", runs,
                qPrintable(loadAverage()));
    printSpread("added latency, median", medians, "ms");
    printSpread("added latency, 99th pct", p99s, "ms");
    printSpread("added latency, maximum", maxima, "ms");
    printSpread("gateway cpu (record+publish)", gatewayCpu, "% of a core");
    printSpread("plain record cpu", plainCpu, "% of a core");
    std::printf("  lines lost or recordings different: %d\n", lost);
    return lost == 0 ? 0 : 2;
}
