/*
 * Runs a command on a live source from opening it to a clean stop, leaving the command to supply
 * its receivers and progress text. Signal watching has to be installed first for a stop during
 * connecting to be noticed. The source is then opened and held, a publisher is optionally attached
 * to it, and exec() releases the held lines into the event loop. Every way to end, be it a signal,
 * the duration or a lost device, goes through finish(), which before exec() only remembers the
 * status and afterwards closes things in order and ends the loop.
 */
#include "liverun.h"

#include "network/linepublisher.h"
#include "network/networksource.h"
#include "network/sourcefactory.h"
#include "serial/serialmanager.h"
#include "serial/serialsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Waited only on a requested stop, not when the device has gone, since nothing more can arrive
// then.
constexpr int StopGraceMs = 50;
// Applies to each wait on its own: a network source and a broker that both stay slow can take up
// to twice this long.
constexpr int FirstAnswerTimeoutMs = 15000;
constexpr int PublishWaitMs = 3000;

// SIGINT and SIGTERM reach the event loop through this pipe: the handler
// only writes the signal's number, which is async-signal-safe.
int stopPipe[2] = {-1, -1};

// Runs in signal context, so it touches nothing but the pipe. The write end does not block: if the
// pipe is full the byte is lost, which is harmless because earlier stop requests are still waiting
// in it.
void onStopSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

} // namespace

LiveRun::LiveRun(const QString &command, double defaultProgressInterval)
    : m_command(command)
    , m_err(std::make_unique<QTextStream>(stderr))
    , m_progressInterval(defaultProgressInterval)
{}

// Defined here because deleting the objects held by unique_ptr needs their complete types, which
// the includes above provide.
LiveRun::~LiveRun() = default;

void LiveRun::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {u"port"_s,
         u"The source: a serial port (ttyUSB0, a device path), tcp://HOST:PORT, "
         "udp://[ADDR]:PORT, mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://..."_s,
         u"SOURCE"_s},
        {u"baud"_s, u"Baud rate of a serial port (default %1)."_s.arg(SerialSettings().baudRate),
         u"N"_s},
        {u"mqtt-password-file"_s,
         u"Read the broker password from FILE (readable by its owner only); otherwise it "
         "comes from POLAXIS_MQTT_PASSWORD."_s,
         u"FILE"_s},
        {u"mqtt-ca"_s,
         u"Verify an mqtts broker against the authority in FILE instead of the system's."_s,
         u"FILE"_s},
        {u"duration"_s, u"Stop after S seconds."_s, u"S"_s},
        {u"progress"_s, u"Seconds between progress lines (default 5; 0: none)."_s, u"S"_s},
    });
}

void LiveRun::addQosOption(QCommandLineParser &parser)
{
    parser.addOption(
        {u"qos"_s, u"MQTT quality of service for publishing: 0 or 1 (default 1)."_s, u"0|1"_s});
}

bool LiveRun::readOptions(const QCommandLineParser &parser, QString *problem)
{
    // Only the publishing commands know --qos; asking the others would warn.
    if (parser.optionNames().contains(u"qos"_s)) {
        const QString qos = parser.value(u"qos"_s);
        if (qos != u"0" && qos != u"1") {
            *problem = u"--qos takes 0 or 1, not '%1'"_s.arg(qos);
            return false;
        }
        m_qos = qos.toInt();
    }
    const auto address = SourceAddress::parse(parser.value(u"port"_s), problem);
    if (!address)
        return false;
    m_address = *address;
    // One flag serves all three conversions. It starts true and is written only when an option is
    // set, and each check returns on false, so it is true again before the next conversion.
    bool ok = true;
    m_baud = SerialSettings().baudRate;
    if (parser.isSet(u"baud"_s))
        m_baud = parser.value(u"baud"_s).toInt(&ok);
    if (!ok || m_baud <= 0) {
        *problem = u"invalid baud rate '%1'"_s.arg(parser.value(u"baud"_s));
        return false;
    }
    if (parser.isSet(u"duration"_s))
        m_duration = parser.value(u"duration"_s).toDouble(&ok);
    // The upper bound keeps the later arithmetic in range: 1e9 seconds are 1e12 milliseconds, well
    // within a qint64. An explicit 0 is refused because m_duration 0 means no limit in exec().
    if (!ok || m_duration < 0 || m_duration > 1e9
        || (parser.isSet(u"duration"_s) && m_duration == 0)) {
        *problem = u"invalid duration '%1'"_s.arg(parser.value(u"duration"_s));
        return false;
    }
    if (parser.isSet(u"progress"_s))
        m_progressInterval = parser.value(u"progress"_s).toDouble(&ok);
    // Zero is allowed and turns the progress lines off. The bound of 1e6 seconds is 1e9
    // milliseconds, which still fits the int range of a timer.
    if (!ok || m_progressInterval < 0 || m_progressInterval > 1e6) {
        *problem = u"invalid progress interval '%1'"_s.arg(parser.value(u"progress"_s));
        return false;
    }
    const auto security = MqttSecurity::load(parser.value(u"mqtt-password-file"_s),
                                             parser.value(u"mqtt-ca"_s), problem);
    if (!security)
        return false;
    m_security = *security;
    return true;
}

// Needs the application object, because the notifier works through its event loop. It also has to
// run before openSource() and startPublisher(), whose waits end early only if a signal can reach
// finish().
bool LiveRun::installStopSignals()
{
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err() << "polaxis-cli " << m_command << ": cannot watch for signals\n";
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls cut short by the signal resume where the system supports it, instead of
    // failing with EINTR in code that does not expect it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A file size limit must end in a clean stop with a message, like a
    // full disk; a closed standard output or error must not kill the
    // process either.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    m_stopNotifier = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    // This runs in whichever event loop is active, so it works during the connection waits as well
    // as in exec(). One byte is one signal, and its value picks the wording of the last message.
    QObject::connect(m_stopNotifier.get(), &QSocketNotifier::activated, m_stopNotifier.get(),
                     [this] {
                         char byte = 0;
                         if (::read(stopPipe[0], &byte, 1) == 1)
                             finish(Stopped, byte == SIGINT ? u"interrupted"_s : u"terminated"_s);
                     });
    return true;
}

// Spins a local event loop until answered() holds, a stop was requested or the time is up. True
// does not mean connected: it also covers an early stop and, with the callers' conditions, a
// reported failure. Callers therefore test m_earlyStop and then the connection itself.
bool LiveRun::waitForFirstAnswer(const std::function<bool()> &answered, const QString &what)
{
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (answered() || m_earlyStop)
            wait.quit();
    });
    poll.start(1); // held lines are timed when released, so the wait ends soon after the answer
    QTimer::singleShot(FirstAnswerTimeoutMs, &wait, &QEventLoop::quit);
    wait.exec();
    // Asked again after the loop, because the timeout may have ended it just as the answer came
    // in.
    if (answered() || m_earlyStop)
        return true;
    err() << "polaxis-cli " << m_command << ": " << what << ": no answer within "
          << FirstAnswerTimeoutMs / 1000 << " s\n";
    return false;
}

// Returns nothing on success, otherwise the status to exit with. On success m_source is set and
// holds its lines back until exec().
std::optional<LiveRun::ExitStatus> LiveRun::openSource()
{
    QString failure;
    if (m_address.kind == SourceAddress::Serial) {
        auto serial = std::make_unique<SerialManager>();
        QObject::connect(serial.get(), &LineSource::errorOccurred, serial.get(),
                         [&](const QString &message) { failure = message; });
        SerialSettings settings;
        settings.portName = m_address.text;
        settings.baudRate = m_baud;
        // A serial port opens or fails within this call, so no wait is needed. The network branch
        // only starts connecting here and learns the outcome in the event loop.
        if (!serial->open(settings)) {
            err() << "polaxis-cli " << m_command << ": " << failure << '\n';
            return CannotOpenOrWrite;
        }
        // The handler above writes to the local variable failure, so it must be gone before this
        // function returns. Lasting handlers are connected further down for both kinds of source.
        serial->disconnect(serial.get());
        // Lines read while the broker of --publish answers wait too.
        serial->hold();
        m_source = std::move(serial);
    } else {
        std::unique_ptr<NetworkSource> network = createNetworkSource(m_address, m_security);
        NetworkSource *source = network.get();
        // Lines that come with the connection wait for the command's
        // receivers, which exec() has in place.
        source->hold();
        QObject::connect(source, &LineSource::errorOccurred, source,
                         [&](const QString &message) { failure = message; });
        if (!source->open()) {
            err() << "polaxis-cli " << m_command << ": " << failure << '\n';
            return CannotOpenOrWrite;
        }
        // Either outcome ends the wait, which is why the connection is tested again below: a
        // refused connection answers at once with a failure text and need not sit out the 15
        // seconds.
        if (!waitForFirstAnswer([&] { return source->hasConnected() || !failure.isEmpty(); },
                                m_address.text))
            return CannotOpenOrWrite;
        if (m_earlyStop)
            return m_earlyStop;
        if (!source->hasConnected()) {
            err() << "polaxis-cli " << m_command << ": " << failure << '\n';
            return CannotOpenOrWrite;
        }
        source->disconnect(source);
        err() << "polaxis-cli " << m_command << ": " << m_address.kindName() << ": "
              << source->connectionText() << Qt::endl;
        // Connected after the first connection was announced, so it speaks only for later ones.
        // The plain pointer stays valid because moving the unique_ptr does not move the object.
        QObject::connect(source, &LineSource::connected, source, [this, source] {
            err() << "polaxis-cli " << m_command << ": " << m_address.kindName() << ": "
                  << source->connectionText() << Qt::endl;
        });
        m_source = std::move(network);
    }
    // The duration counts from here, so time spent connecting to the source is free but time spent
    // waiting for a broker afterwards is not.
    m_elapsed.start();
    QObject::connect(m_source.get(), &LineSource::errorOccurred, m_source.get(),
                     [this](const QString &message) {
                         err() << "polaxis-cli " << m_command << ": " << message << Qt::endl;
                     });
    QObject::connect(m_source.get(), &LineSource::portClosed, m_source.get(),
                     [this] { finish(DeviceGone, u"the device went away"_s); });
    return std::nullopt;
}

// Call it after openSource(), because it connects m_source to the publisher. Returns nothing on
// success, like openSource().
std::optional<LiveRun::ExitStatus> LiveRun::startPublisher(const QString &broker)
{
    QString problem;
    const auto address = SourceAddress::parse(broker, &problem);
    if (address && address->kind != SourceAddress::Mqtt)
        problem = u"%1: publish to an mqtt:// or mqtts:// address"_s.arg(broker);
    if (!address || address->kind != SourceAddress::Mqtt) {
        err() << "polaxis-cli " << m_command << ": " << problem << '\n';
        return BadOptions;
    }
    m_publisher = std::make_unique<LinePublisher>(*address, m_security, m_qos);
    QString failure;
    QObject::connect(m_publisher.get(), &LinePublisher::connectionFailed, m_publisher.get(),
                     [&](const QString &reason) { failure = reason; });
    // If start() fails, the wait is skipped and failure holds the reason. If the wait times out,
    // failure is empty and waitForFirstAnswer() has already printed its own line, hence the test
    // before printing.
    if (!m_publisher->start(&failure)
        || !waitForFirstAnswer([&] { return m_publisher->isConnected() || !failure.isEmpty(); },
                               broker)) {
        if (!failure.isEmpty())
            err() << "polaxis-cli " << m_command << ": cannot publish to " << broker << ": "
                  << failure << '\n';
        return CannotOpenOrWrite;
    }
    if (m_earlyStop)
        return m_earlyStop;
    if (!m_publisher->isConnected()) {
        err() << "polaxis-cli " << m_command << ": cannot publish to " << broker << ": " << failure
              << '\n';
        return CannotOpenOrWrite;
    }
    m_publisher->disconnect(m_publisher.get());
    err() << "polaxis-cli " << m_command << ": publishing to " << broker << Qt::endl;
    // Said once per loss, not for every failed retry.
    auto paused = std::make_shared<bool>(false);
    QObject::connect(m_publisher.get(), &LinePublisher::connectionFailed, m_publisher.get(),
                     [this, broker, paused](const QString &reason) {
                         if (std::exchange(*paused, true))
                             return;
                         err() << "polaxis-cli " << m_command << ": publishing to " << broker
                               << " paused: " << reason << "; trying again every second"
                               << Qt::endl;
                     });
    QObject::connect(m_publisher.get(), &LinePublisher::connected, m_publisher.get(),
                     [this, broker, paused] {
                         *paused = false;
                         err() << "polaxis-cli " << m_command << ": publishing to " << broker
                               << " again" << Qt::endl;
                     });
    // The source is still held at this point, so lines that arrived while the broker was answering
    // are published too once exec() releases them.
    QObject::connect(m_source.get(), &LineSource::rawLineReceived, m_publisher.get(),
                     &LinePublisher::publishLine);
    return std::nullopt;
}

// Empty without a publisher and otherwise led by two spaces, so it can be appended to a progress
// text as it is.
QString LiveRun::publishedText() const
{
    if (!m_publisher)
        return QString();
    return u"  %1 lines published  %2 lines not published"_s.arg(m_publisher->linesPublished())
        .arg(m_publisher->linesNotPublished());
}

// Returns the exit status once finish() has run. The progress callback is called for each periodic
// line and once more for the closing one. beforeExit runs after the source is closed and may
// change the status through its reference.
int LiveRun::exec(const std::function<QString()> &progress,
                  const std::function<void(ExitStatus &)> &beforeExit)
{
    m_progress = progress;
    m_beforeExit = beforeExit;
    // A stop that came during connecting is carried out now. m_running has to be set first, or
    // finish() would merely store the status again.
    if (m_earlyStop) {
        m_running = true;
        const ExitStatus status = *m_earlyStop;
        m_earlyStop.reset();
        finish(status, u"interrupted"_s);
    }

    // A timer runs at most about 24 days at once, a run may last longer.
    constexpr qint64 MaxTimerMs = 24 * 3600 * 1000;
    const qint64 durationMs = qint64(m_duration * 1000);
    QTimer durationTimer;
    durationTimer.setSingleShot(true);
    durationTimer.setTimerType(Qt::PreciseTimer);
    // Long runs are covered in steps of at most a day: 30 days take 30 rounds, each measuring what
    // is left from m_elapsed rather than adding up intervals. A timer that fires slightly early is
    // simply started again for the rest.
    QObject::connect(&durationTimer, &QTimer::timeout, &durationTimer, [&] {
        const qint64 left = durationMs - m_elapsed.elapsed();
        if (left > 0)
            durationTimer.start(int(std::min(left, MaxTimerMs)));
        else
            finish(Stopped, u"duration reached"_s);
    });
    // Takes off the time already used. With --duration 10 and 2 seconds spent on the broker, the
    // timer starts at 8000 ms. If the time has run out already it starts at 0 and fires as soon as
    // the loop runs.
    if (m_duration > 0)
        durationTimer.start(
            int(std::min(std::max<qint64>(durationMs - m_elapsed.elapsed(), 0), MaxTimerMs)));

    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &progressTimer, [&] {
        err() << "polaxis-cli " << m_command << ": " << m_progress() << Qt::endl;
    });
    if (m_progressInterval > 0)
        progressTimer.start(std::chrono::milliseconds(qint64(m_progressInterval * 1000)));

    // From here finish() acts at once. If the early stop above already finished the run, the loop
    // must not be entered: an exit() made before exec() has no effect on it, and the process would
    // keep running.
    m_running = true;
    if (m_finishing)
        return m_exitStatus;
    // Comes last, so that no line is delivered before the timers, the callbacks and the running
    // flag are in place.
    m_source->release();
    return QCoreApplication::exec();
}

// The first call decides the status and later ones are ignored, both before the run starts and
// during it.
void LiveRun::finish(ExitStatus status, const QString &why)
{
    if (!m_running) {
        if (!m_earlyStop)
            m_earlyStop = status;
        return;
    }
    if (m_finishing)
        return;
    // Set before the grace loop, which handles events itself: a second Ctrl+C or a lost device
    // during those 50 ms calls finish() again and must return at once.
    m_finishing = true;
    if (status == Stopped) {
        // Lines the device sent just before the stop may still be on their
        // way through the terminal driver or the network: they are kept.
        QEventLoop grace;
        QTimer::singleShot(StopGraceMs, &grace, &QEventLoop::quit);
        grace.exec();
    }
    // The source closes before the publisher stops, so the last lines are handed over before it
    // gets its 3 seconds to finish. The command's own closing step follows, and the final counts
    // are printed after that, when they no longer change.
    m_source->close();
    if (m_publisher)
        m_publisher->stop(PublishWaitMs);
    if (m_beforeExit)
        m_beforeExit(status);
    err() << "polaxis-cli " << m_command << ": " << why << ": " << m_progress() << Qt::endl;
    // Stored after beforeExit, so a status it changed is the one returned. exec() reads the member
    // when the loop never started, and otherwise the value passed to exit() is used.
    m_exitStatus = status;
    QCoreApplication::exit(status);
}
