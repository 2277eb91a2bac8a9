// polaxis-cli publish: the bench gateway without a recording: every line a
// source reads goes to a broker topic for dashboards and recorders on
// other seats.
#include "clicommands.h"
#include "liverun.h"

#include "protocol/linesource.h"

#include <QCommandLineParser>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Sets up a LiveRun as a gateway from a source to a broker and leaves the forwarding to it. The
// order is fixed: options are checked first, then stop signals are installed, the source is opened
// and the publisher is started on it, and only then does the event loop run. Each step that fails
// returns its own exit status, so the broker is not contacted when the source cannot be opened.
int runPublishCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Publishes every line a source reads to TOPIC of an MQTT broker, in messages of "
        "whole lines at most about 20 ms apart; a line without its own time stamp gets the "
        "seconds since the source opened in front. TOPIC/status holds \"online\" while it "
        "runs and \"offline\" after. A broker that goes away is tried again every second; "
        "the progress lines count what was not published.\n\nExit status: 0 stopped by a "
        "signal or --duration, 1 bad options, 2 the source or the broker could not be "
        "reached, 3 the device went away."_s);
    parser.addHelpOption();
    LiveRun::addOptions(parser);
    LiveRun::addQosOption(parser);
    parser.addPositionalArgument(u"URL"_s, u"mqtt[s]://[USER@]HOST[:PORT]/TOPIC"_s);
    parser.process(QStringList{u"polaxis-cli publish"_s} + arguments);

    LiveRun run(u"publish"_s);
    // Returns the exit status as an int, so that a check can report its problem and leave in one
    // statement.
    const auto usage = [&](const QString &problem) {
        run.err() << "polaxis-cli publish: " << problem
                  << "\nUsage: polaxis-cli publish --port SOURCE [--qos 0|1] [--duration S] "
                     "mqtt[s]://HOST[:PORT]/TOPIC\n";
        return int(LiveRun::BadOptions);
    };
    if (!parser.isSet(u"port"_s) || parser.positionalArguments().size() != 1)
        return usage(u"--port and one broker address are required"_s);
    QString problem;
    if (!run.readOptions(parser, &problem))
        return usage(problem);
    if (!run.installStopSignals())
        return LiveRun::CannotOpenOrWrite;
    if (const auto failed = run.openSource())
        return *failed;
    if (const auto failed = run.startPublisher(parser.positionalArguments().first()))
        return *failed;
    return run.exec(
        [&] {
            // The division drops the fraction: after 65400 ms the line begins with 65 s. The
            // publisher's own counts follow.
            return u"%1 s  %2 lines read"_s.arg(run.elapsedMs() / 1000)
                       .arg(run.source()->linesReceived())
                   + run.publishedText();
        },
        [](LiveRun::ExitStatus &) {});
}
