// polaxis-cli record: records a device without the window, for long
// unattended runs, into the project's recordings folder with the same file
// names, definitions copy and format as the window's recorder.
#include "clicommands.h"

#include "playback/recordingwriter.h"
#include "serial/serialmanager.h"
#include "serial/serialsettings.h"
#include "signals/signaldefinitions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Unscoped on purpose of use: the values convert to int where they are returned or passed to
// QCoreApplication::exit.
enum ExitStatus {
    Stopped = 0,    // by a signal or at the end of --duration
    BadOptions = 1, // (QCommandLineParser exits with 1 by itself)
    CannotOpenOrWrite = 2,
    DeviceGone = 3,
};

// How long finish() keeps the event loop running after a requested stop, to collect lines still in
// transit.
constexpr int StopGraceMs = 50;

// SIGINT and SIGTERM reach the event loop through this pipe: the handler
// only writes the signal's number, which is async-signal-safe.
int stopPipe[2] = {-1, -1};

// The result of the write is ignored: the pipe does not block, and if it is full, earlier stop
// requests are already waiting to be read.
void onStopSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

// The pipe has to exist before the handlers are installed, since a signal arriving right after
// sigaction already writes to it. Returns false only when the pipe cannot be made.
bool installStopSignals()
{
    // O_NONBLOCK keeps the handler from hanging on a full pipe, and O_CLOEXEC keeps both ends out
    // of programs started from this process.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the handler are resumed where the system allows it, instead of
    // failing with EINTR in the middle of reading or writing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A file size limit must end in a clean stop with a message, like a
    // full disk; a closed standard output or error must not kill the
    // recorder either.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Hours are neither padded nor wrapped into days: 3725000 ms gives 1:02:05, and 100000 s gives
// 27:46:40. Fractions of a second are cut off.
QString elapsedText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return u"%1:%2:%3"_s.arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString progressText(const RecordingWriter &writer, qint64 elapsedMs)
{
    return u"%1  %2 lines  %3 events  %4 bytes"_s.arg(elapsedText(elapsedMs))
        .arg(writer.linesWritten())
        .arg(writer.eventsWritten())
        .arg(writer.bytesWritten());
}

} // namespace

// Sets up in a fixed order: options, stop signals, definitions, port, recording, connections,
// timers. After that all work happens in the event loop, and finish() is the way out of it. The
// handlers capture locals by reference, which holds because this function does not return before
// exec() does.
int runRecordCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Records everything a device sends into the recordings folder of a project, "
        "with the same file names, definitions copy and format as the dashboard. Prints "
        "the recording's path first, then a progress line on standard error every few "
        "seconds. Stops with everything written on Ctrl+C, SIGTERM, at the end of "
        "--duration, or when the device goes away.\n\nExit status: 0 stopped by a signal "
        "or --duration, 1 bad options, 2 the port or the recording could not be opened or "
        "written, 3 the device went away."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"project"_s, u"The project folder; it must hold dashboard_signals.def."_s, u"DIR"_s},
        {u"port"_s, u"The serial port: a name (ttyUSB0) or a device path."_s, u"NAME|PATH"_s},
        {u"baud"_s, u"Baud rate (default %1)."_s.arg(SerialSettings().baudRate), u"N"_s},
        {u"duration"_s, u"Stop after S seconds."_s, u"S"_s},
        {u"progress"_s, u"Seconds between progress lines (default 5; 0: none)."_s, u"S"_s},
    });
    parser.process(QStringList{u"polaxis-cli record"_s} + arguments);

    QTextStream err(stderr);
    // Returns the exit status, so each failed check can report and leave in one statement.
    const auto usage = [&](const QString &problem) {
        err << "polaxis-cli record: " << problem << "\nUsage: polaxis-cli record --project DIR "
            << "--port NAME|PATH [--baud N] [--duration S] [--progress S]\n";
        return int(BadOptions);
    };
    if (!parser.positionalArguments().isEmpty())
        return usage(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().first()));
    if (!parser.isSet(u"project"_s) || !parser.isSet(u"port"_s))
        return usage(u"--project and --port are required"_s);
    SerialSettings settings;
    settings.portName = parser.value(u"port"_s);
    // Starts out true and is changed only when an option is given, so defaults pass the checks
    // below. Each failed check returns, which means the next one finds it true again.
    bool ok = true;
    if (parser.isSet(u"baud"_s))
        settings.baudRate = parser.value(u"baud"_s).toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        return usage(u"invalid baud rate '%1'"_s.arg(parser.value(u"baud"_s)));
    double duration = 0;
    if (parser.isSet(u"duration"_s))
        duration = parser.value(u"duration"_s).toDouble(&ok);
    // Inside this function 0 means no time limit, so an explicit --duration 0 is refused instead
    // of recording forever. The upper bound keeps the later conversion to milliseconds far within
    // 64 bits.
    if (!ok || duration < 0 || duration > 1e9 || (parser.isSet(u"duration"_s) && duration == 0))
        return usage(u"invalid duration '%1'"_s.arg(parser.value(u"duration"_s)));
    double progressInterval = 5;
    if (parser.isSet(u"progress"_s))
        progressInterval = parser.value(u"progress"_s).toDouble(&ok);
    // A million seconds are 1e9 ms, which still fits the 32-bit interval of a QTimer (at most
    // 2147483647).
    if (!ok || progressInterval < 0 || progressInterval > 1e6)
        return usage(u"invalid progress interval '%1'"_s.arg(parser.value(u"progress"_s)));

    // Before any file is made: the file size limit must not kill the process
    // while it copies the definitions either.
    if (!installStopSignals()) {
        err << "polaxis-cli record: cannot watch for signals\n";
        return CannotOpenOrWrite;
    }

    const QDir project(parser.value(u"project"_s));
    const QString definitionsPath = project.absoluteFilePath(u"dashboard_signals.def"_s);
    if (!QFileInfo(definitionsPath).isFile()) {
        err << "polaxis-cli record: no dashboard_signals.def in "
            << QDir::toNativeSeparators(project.absolutePath()) << '\n';
        return CannotOpenOrWrite;
    }
    // The window refuses a project whose definitions cannot be read; so does
    // the recorder. The definitions do not change what is recorded: lines
    // are classified without them, as in the window.
    SignalDefinitions definitions(definitionsPath);
    if (!definitions.parse()) {
        err << "polaxis-cli record: " << definitions.lastError() << '\n';
        return CannotOpenOrWrite;
    }

    SerialManager manager;
    QString portError;
    // Connected before open() so that the reason for a failure is at hand when the message below
    // is put together.
    QObject::connect(&manager, &SerialManager::errorOccurred, &manager,
                     [&](const QString &message) { portError = message; });
    // The port comes before the writer, so a port that cannot be opened leaves no new recording
    // behind.
    if (!manager.open(settings)) {
        err << "polaxis-cli record: cannot open port " << settings.portName << ": " << portError
            << '\n';
        return CannotOpenOrWrite;
    }
    RecordingWriter writer;
    if (!writer.open(project.absoluteFilePath(u"recordings"_s), definitionsPath,
                     QDateTime::currentDateTime())) {
        err << "polaxis-cli record: cannot create a recording in "
            << QDir::toNativeSeparators(project.absoluteFilePath(u"recordings"_s)) << ": "
            << writer.errorString() << '\n';
        return CannotOpenOrWrite;
    }
    // The path is the only thing this command prints to standard output while recording, so a
    // script can pick it up; everything else goes to standard error. Qt::endl flushes, which
    // matters because the process may then run for days.
    QTextStream(stdout) << QDir::toNativeSeparators(writer.fileName()) << Qt::endl;
    err << "polaxis-cli record: recording " << settings.portName << " at " << settings.baudRate
        << " baud (" << definitions.signalList().size() << " signals declared)" << Qt::endl;
    QElapsedTimer elapsed;
    elapsed.start();

    // These connections are made before exec() starts, so events delivered by the loop find the
    // writer attached.
    QObject::connect(&manager, &SerialManager::lineParsed, &writer, &RecordingWriter::writeValues);
    QObject::connect(&manager, &SerialManager::stateParsed, &writer, &RecordingWriter::writeState);
    QObject::connect(&manager, &SerialManager::errorParsed, &writer, &RecordingWriter::writeError);
    QObject::connect(&manager, &SerialManager::unrecognizedParsed, &writer,
                     &RecordingWriter::writeMessage);

    // Guards against a second run of finish(). While it waits in its grace loop, or closes the
    // port, other handlers can call it again, for example on a second Ctrl+C or when the device is
    // unplugged. The first call sets the reason that is printed.
    bool finishing = false;
    bool writeFailed = false;
    const auto finish = [&](ExitStatus status, const QString &why) {
        if (finishing)
            return;
        finishing = true;
        // Only a requested stop waits. After a lost device or a failed write there is nothing more
        // to collect or nowhere to put it.
        if (status == Stopped) {
            // Lines the device sent just before the stop may still be on
            // their way through the terminal driver: they are kept.
            QEventLoop grace;
            QTimer::singleShot(StopGraceMs, &grace, &QEventLoop::quit);
            grace.exec();
        }
        // The port is closed first so that no further line arrives at a closed writer. Both are
        // closed before the summary, so that its figures are final.
        manager.close();
        writer.close();
        // Tested only after writer.close(), because the last writes may fail during the grace
        // period or while closing. Ctrl+C followed by a full disk thus ends with status 2, not 0.
        if (writeFailed)
            status = CannotOpenOrWrite;
        err << "polaxis-cli record: " << why << ": " << progressText(writer, elapsed.elapsed())
            << Qt::endl;
        QCoreApplication::exit(status);
    };

    // Only reports. Ending the run is left to the portClosed handler, so an error that leaves the
    // port open does not stop the recording.
    QObject::connect(
        &manager, &SerialManager::errorOccurred, &manager,
        [&](const QString &message) { err << "polaxis-cli record: " << message << Qt::endl; });
    QObject::connect(&manager, &SerialManager::portClosed, &manager,
                     [&] { finish(DeviceGone, u"the device went away"_s); });
    QObject::connect(&writer, &RecordingWriter::writeFailed, &writer, [&](const QString &message) {
        // Set before finish() is called: if a stop is already under way, that call returns at
        // once, and this flag is how the outer call learns that the recording is incomplete.
        writeFailed = true;
        err << "polaxis-cli record: " << message << Qt::endl;
        finish(CannotOpenOrWrite, u"stopped"_s);
    });

    // Moves the stop from the signal handler into the event loop, where ordinary code may run. A
    // signal that arrived during the set-up is not lost: its byte waits in the pipe until the loop
    // starts.
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &stopNotifier, [&] {
        char byte = 0;
        // Takes one byte per activation. If more are waiting, the notifier fires again, and
        // finish() ignores the repeat.
        if (::read(stopPipe[0], &byte, 1) == 1)
            finish(Stopped, byte == SIGINT ? u"interrupted"_s : u"terminated"_s);
    });

    // A timer runs at most about 24 days at once, a recording may run longer.
    constexpr qint64 MaxTimerMs = 24 * 3600 * 1000;
    const qint64 durationMs = qint64(duration * 1000);
    QTimer durationTimer;
    durationTimer.setSingleShot(true);
    // The default coarse timer may be off by up to five percent, which would be minutes on a run
    // of several hours.
    durationTimer.setTimerType(Qt::PreciseTimer);
    // Long durations run in steps of at most MaxTimerMs, which is one day. With 30 hours the timer
    // first fires after 24, finds 6 left and starts again. The rest is measured against the
    // elapsed clock each time, so errors of single steps do not add up, and a timeout that comes
    // early does not end the run.
    QObject::connect(&durationTimer, &QTimer::timeout, &durationTimer, [&] {
        const qint64 left = durationMs - elapsed.elapsed();
        if (left > 0)
            durationTimer.start(int(std::min(left, MaxTimerMs)));
        else
            finish(Stopped, u"duration reached"_s);
    });
    if (duration > 0)
        durationTimer.start(int(std::min(durationMs, MaxTimerMs)));

    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &progressTimer, [&] {
        err << "polaxis-cli record: " << progressText(writer, elapsed.elapsed()) << Qt::endl;
    });
    // With 0 the timer is never started, which turns the progress lines off; the summary from
    // finish() is still printed. Fractions work too: 0.5 gives a line every 500 ms.
    if (progressInterval > 0)
        progressTimer.start(std::chrono::milliseconds(qint64(progressInterval * 1000)));

    // Returns the status that finish() passed to QCoreApplication::exit.
    return QCoreApplication::exec();
}
