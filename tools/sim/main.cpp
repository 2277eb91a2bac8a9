// polaxis-sim: a stand-in device that streams telemetry lines for a
// definitions file, to standard output, an existing tty or a new
// pseudo-terminal.
#include "simulateddevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void makeRaw(int fd)
{
    termios attributes{};
    if (::tcgetattr(fd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(fd, TCSANOW, &attributes);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"polaxis-sim"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POLAXIS_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Streams device lines for the signals, states and errors of a definitions file."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {u"defs"_s,
         u"The dashboard_signals.def to simulate (default: the installed demo project's)."_s,
         u"FILE"_s},
        {u"rate"_s, u"Lines per second, 0.01 to 10000000 (default 100)."_s, u"LINES_PER_S"_s,
         u"100"_s},
        {u"pty"_s, u"Create a pseudo-terminal, print its device path as the first line and "
                   "stream to it until killed."_s},
        {u"port"_s, u"Write to an existing tty."_s, u"PATH"_s},
        {u"timestamps"_s, u"Lead each line with the device time in seconds."_s},
        {u"seed"_s, u"Seed of the waveforms and events (default 1)."_s, u"N"_s, u"1"_s},
        {u"duration"_s, u"Stop after S seconds of device time, 0 to 1000000000."_s, u"S"_s},
        {u"count"_s, u"Stop after N lines."_s, u"N"_s},
        {u"burst"_s, u"Write as fast as possible; the device time still advances by "
                     "1/rate per line."_s},
    });
    parser.process(app);

    QTextStream err(stderr);
    QString defsPath = parser.value(u"defs"_s);
    if (!parser.isSet(u"defs"_s)) {
        // An installed simulator has the demo project to play.
        const QString demo = QDir(QCoreApplication::applicationDirPath())
                                 .absoluteFilePath(QStringLiteral(POLAXIS_DEMO_DEFS));
        if (!QFileInfo(demo).isFile()) {
            err << "polaxis-sim: --defs FILE is required\n";
            return 1;
        }
        defsPath = QDir::cleanPath(demo);
    }
    // Bounds that keep line counts and device times far inside qint64 and
    // the printed time stamps short; "inf" and "nan" convert, so are caught
    // here too.
    constexpr double minRate = 0.01;
    constexpr double maxRate = 1e7;
    constexpr double maxDuration = 1e9;
    bool ok = false;
    const double rate = parser.value(u"rate"_s).toDouble(&ok);
    if (!ok || !(rate >= minRate && rate <= maxRate)) {
        err << "polaxis-sim: --rate expects lines per second from " << minRate << " to "
            << qint64(maxRate) << '\n';
        return 1;
    }
    const quint64 seed = parser.value(u"seed"_s).toULongLong(&ok);
    if (!ok) {
        err << "polaxis-sim: --seed expects a whole number\n";
        return 1;
    }
    qint64 limit = -1;
    if (parser.isSet(u"count"_s)) {
        limit = parser.value(u"count"_s).toLongLong(&ok);
        if (!ok || limit < 0) {
            err << "polaxis-sim: --count expects a whole number\n";
            return 1;
        }
    }
    if (parser.isSet(u"duration"_s)) {
        const double duration = parser.value(u"duration"_s).toDouble(&ok);
        if (!ok || !(duration >= 0 && duration <= maxDuration)) {
            err << "polaxis-sim: --duration expects seconds from 0 to " << qint64(maxDuration)
                << '\n';
            return 1;
        }
        const auto lines = qint64(std::ceil(duration * rate));
        limit = limit < 0 ? lines : std::min(limit, lines);
    }
    if (parser.isSet(u"pty"_s) && parser.isSet(u"port"_s)) {
        err << "polaxis-sim: --pty and --port exclude each other\n";
        return 1;
    }

    SignalDefinitions defs(defsPath);
    if (!defs.parse()) {
        err << defs.lastError() << '\n';
        return 2;
    }

    std::signal(SIGPIPE, SIG_IGN);
    int out = STDOUT_FILENO;
    int keptTerminal = -1;
    if (parser.isSet(u"pty"_s)) {
        if (::openpty(&out, &keptTerminal, nullptr, nullptr, nullptr) != 0) {
            err << "polaxis-sim: cannot create a pseudo-terminal: " << strerror(errno) << '\n';
            return 2;
        }
        // Holding the terminal side open in raw mode keeps the stream intact
        // while no dashboard is connected.
        makeRaw(keptTerminal);
        std::printf("%s\n", ::ttyname(keptTerminal));
        std::fflush(stdout);
    } else if (parser.isSet(u"port"_s)) {
        const QByteArray path = parser.value(u"port"_s).toLocal8Bit();
        out = ::open(path.constData(), O_WRONLY | O_NOCTTY);
        if (out < 0) {
            err << "polaxis-sim: cannot open " << parser.value(u"port"_s) << ": " << strerror(errno)
                << '\n';
            return 2;
        }
        if (::isatty(out))
            makeRaw(out);
    }

    // Device time is line index / rate. Paced output writes every line that
    // has fallen due at each tick in one write, so high rates cost a few
    // hundred writes per second, not one sleep per line.
    SimulatedDevice device(defs, seed);
    // Enough decimals to tell consecutive lines apart at the chosen rate.
    const int timestampDecimals =
        parser.isSet(u"timestamps"_s) ? std::clamp(int(std::ceil(std::log10(rate))) + 1, 3, 9) : -1;
    const bool burst = parser.isSet(u"burst"_s);
    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::milliseconds(5);
    const auto start = Clock::now();
    auto nextTick = start;
    qint64 sent = 0;
    QByteArray batch;
    while (limit < 0 || sent < limit) {
        qint64 due;
        if (burst) {
            due = sent + 4096;
        } else {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            due = qint64(elapsed * rate) + 1;
            // Nobody read for a while (a blocked terminal): the device moved on.
            if (due - sent > qint64(rate) + 1)
                sent = due - qint64(rate * 0.1) - 1;
        }
        if (limit >= 0)
            due = std::min(due, limit);
        batch.resize(0);
        for (; sent < due; ++sent)
            device.appendLine(batch, double(sent) / rate, timestampDecimals);
        if (!writeAll(out, batch)) {
            err << "polaxis-sim: write failed: " << strerror(errno) << '\n';
            return 3;
        }
        if (!burst) {
            nextTick += tick;
            std::this_thread::sleep_until(nextTick);
        }
    }
    if (keptTerminal >= 0)
        ::close(keptTerminal);
    return 0;
}
