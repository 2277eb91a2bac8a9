// polaxis-cli record: records a device without the window, for long
// unattended runs, into the project's recordings folder with the same file
// names, definitions copy and format as the window's recorder; with
// --publish it is also the bench's gateway to a broker.
#include "clicommands.h"
#include "liverun.h"

#include "playback/recordingwriter.h"
#include "protocol/linesource.h"
#include "signals/signaldefinitions.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Records a live source into a project by connecting the source's parsed events to a
// RecordingWriter, while a LiveRun handles options, signals, the optional publisher and the event
// loop. Everything that can fail without touching the disk, from the options and definitions to
// the source and the broker, is tried before the recording is created. A write failure ends the
// run through finish(), and the writer is closed in the last callback of exec(), after the source.
QString elapsedText(qint64 ms)
{
    // Whole seconds, rounded down. 3725000 ms is 3725 s and gives 1:02:05. Hours are neither
    // padded nor wrapped at a day, so 90000 s gives 25:00:00.
    const qint64 s = ms / 1000;
    return u"%1:%2:%3"_s.arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int runRecordCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Records everything a device sends into the recordings folder of a project, "
        "with the same file names, definitions copy and format as the dashboard. Prints "
        "the recording's path first, then a progress line on standard error every few "
        "seconds. Stops with everything written on Ctrl+C, SIGTERM, at the end of "
        "--duration, or when a serial device goes away; a network source that goes away is "
        "tried again every second. With --publish, every line read is also published to a "
        "broker topic; a broker that goes away never holds up the recording.\n\nExit status: "
        "0 stopped by a signal or --duration, 1 bad options, 2 the source, the broker or the "
        "recording could not be opened or written, 3 the device went away."_s);
    parser.addHelpOption();
    parser.addOption(
        {u"project"_s, u"The project folder; it must hold dashboard_signals.def."_s, u"DIR"_s});
    LiveRun::addOptions(parser);
    parser.addOptions({
        {u"publish"_s, u"Also publish every line to mqtt[s]://HOST[:PORT]/TOPIC."_s, u"URL"_s},
    });
    LiveRun::addQosOption(parser);
    parser.process(QStringList{u"polaxis-cli record"_s} + arguments);

    LiveRun run(u"record"_s);
    const auto usage = [&](const QString &problem) {
        run.err() << "polaxis-cli record: " << problem
                  << "\nUsage: polaxis-cli record --project DIR --port SOURCE [--baud N] "
                     "[--duration S] [--progress S] [--publish URL [--qos 0|1]]\n";
        return int(LiveRun::BadOptions);
    };
    // Unlike the publish command, the broker address is the value of an option here, so a bare
    // argument is a mistake.
    if (!parser.positionalArguments().isEmpty())
        return usage(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().first()));
    if (!parser.isSet(u"project"_s) || !parser.isSet(u"port"_s))
        return usage(u"--project and --port are required"_s);
    QString problem;
    if (!run.readOptions(parser, &problem))
        return usage(problem);
    // Done before the recording exists, so that a stop signal is already handled when there is a
    // file to finish.
    if (!run.installStopSignals())
        return LiveRun::CannotOpenOrWrite;

    QTextStream &err = run.err();
    const QDir project(parser.value(u"project"_s));
    const QString definitionsPath = project.absoluteFilePath(u"dashboard_signals.def"_s);
    if (!QFileInfo(definitionsPath).isFile()) {
        err << "polaxis-cli record: no dashboard_signals.def in "
            << QDir::toNativeSeparators(project.absolutePath()) << '\n';
        return LiveRun::CannotOpenOrWrite;
    }
    // The window refuses a project whose definitions cannot be read; so does
    // the recorder. The definitions do not change what is recorded: lines
    // are classified without them, as in the window.
    SignalDefinitions definitions(definitionsPath);
    if (!definitions.parse()) {
        err << "polaxis-cli record: " << definitions.lastError() << '\n';
        return LiveRun::CannotOpenOrWrite;
    }

    // The source and the broker come before the writer, so a wrong port or an unreachable broker
    // leaves no empty recording behind in the project.
    if (const auto failed = run.openSource())
        return *failed;
    if (parser.isSet(u"publish"_s)) {
        if (const auto failed = run.startPublisher(parser.value(u"publish"_s)))
            return *failed;
    }
    RecordingWriter writer;
    // The definitions path is passed along for the copy kept with the recording, and the current
    // time is the recording's start.
    if (!writer.open(project.absoluteFilePath(u"recordings"_s), definitionsPath,
                     QDateTime::currentDateTime())) {
        err << "polaxis-cli record: cannot create a recording in "
            << QDir::toNativeSeparators(project.absoluteFilePath(u"recordings"_s)) << ": "
            << writer.errorString() << '\n';
        return LiveRun::CannotOpenOrWrite;
    }
    // The path is the only text this command puts on standard output once it records. Qt::endl
    // flushes it, so a script reading a pipe gets the name while the recording still runs.
    QTextStream(stdout) << QDir::toNativeSeparators(writer.fileName()) << Qt::endl;
    err << "polaxis-cli record: recording " << run.address().text;
    // A baud rate has a meaning for a serial port only; a network source is shown by its address
    // alone.
    if (run.address().kind == SourceAddress::Serial)
        err << " at " << run.baud() << " baud";
    err << " (" << definitions.signalList().size() << " signals declared)" << Qt::endl;

    LineSource *source = run.source();
    // Four kinds of event are recorded. The raw line signal is left out, so the file gets what the
    // lines were parsed into. The connections are made before exec() starts the loop that delivers
    // the device's data.
    QObject::connect(source, &LineSource::lineParsed, &writer, &RecordingWriter::writeValues);
    QObject::connect(source, &LineSource::stateParsed, &writer, &RecordingWriter::writeState);
    QObject::connect(source, &LineSource::errorParsed, &writer, &RecordingWriter::writeError);
    QObject::connect(source, &LineSource::unrecognizedParsed, &writer,
                     &RecordingWriter::writeMessage);

    // Shared by reference between the failure handler and the last callback of exec(). It has to
    // outlive both, so it is declared here and not inside either.
    bool writeFailed = false;
    QObject::connect(&writer, &RecordingWriter::writeFailed, &writer, [&](const QString &message) {
        writeFailed = true;
        err << "polaxis-cli record: " << message << Qt::endl;
        // Only asks the run to end; the writer is still closed in the callback below, as on a
        // normal stop.
        run.finish(LiveRun::CannotOpenOrWrite, u"stopped"_s);
    });

    return run.exec(
        [&] {
            // The line and event counts come from the writer, not from the source, so the progress
            // shows what went into the recording.
            return u"%1  %2 lines  %3 events  %4 bytes"_s.arg(elapsedText(run.elapsedMs()))
                       .arg(writer.linesWritten())
                       .arg(writer.eventsWritten())
                       .arg(writer.bytesWritten())
                   + run.publishedText();
        },
        [&](LiveRun::ExitStatus &status) {
            // Closing comes before the test of the flag, because a failure that the writer reports
            // while closing sets it too. By then the run may already be ending with status 0,
            // after Ctrl+C for example; the change to status makes the process exit with 2
            // instead.
            writer.close();
            if (writeFailed)
                status = LiveRun::CannotOpenOrWrite;
        });
}
