// polaxis-cli: command-line companion of the dashboard.
#include "clicommands.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Picks a command by the first argument, hands it the remaining arguments and returns its result
// as the exit status. One table drives the choice of application object, the usage text and the
// dispatch, so a new command needs only a row there. The table is searched twice: once on the raw
// argv, before Qt is set up, and once on Qt's argument list to run the command.
struct Command
{
    const char16_t *name;
    const char16_t *summary;
    int (*run)(const QStringList &);
    bool draws = false; // needs widgets: runs on the offscreen platform
};

const Command commands[] = {
    {u"defs", u"Show how a dashboard_signals.def file is understood.", runDefsCommand},
    {u"parse", u"Show the events the dashboard makes of device lines.", runParseCommand},
    {u"export", u"Write a recording's signals or events as CSV.", runExportCommand},
    {u"record", u"Record a device into a project's recordings folder.", runRecordCommand},
    {u"snapshot", u"Draw a dashboard layout, at a moment of a recording, as PNG or SVG.",
     runSnapshotCommand, true},
    {u"new", u"Make a new project folder from a commented template.", runNewCommand},
    {u"publish", u"Publish what a device sends to an MQTT broker.", runPublishCommand},
};

// Runs before there is an application object, so it reads argv itself. The command name has to be
// the first argument; with an option such as --help in that place no row matches and a
// QCoreApplication is made.
bool drawingCommand(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    for (const Command &command : commands) {
        if (command.draws && QString::fromLocal8Bit(argv[1]) == QString::fromUtf16(command.name))
            return true;
    }
    return false;
}

void printUsage(FILE *stream)
{
    QTextStream out(stream);
    out << "Usage: polaxis-cli COMMAND [OPTIONS] [ARGS]\n\nCommands:\n";
    // The width of 8 fits the longest name, snapshot; a longer one would push its summary out of
    // the column.
    for (const Command &command : commands)
        out << "  " << QString::fromUtf16(command.name).leftJustified(8) << ' '
            << QString::fromUtf16(command.summary) << '\n';
    out << "\nRun 'polaxis-cli COMMAND --help' for the options of a command.\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no display: pictures come out the same on a desktop, a
    // server and CI.
    std::unique_ptr<QCoreApplication> app;
    if (drawingCommand(argc, argv)) {
        // Has to be set before the QApplication constructor, which loads the platform plugin. It
        // replaces any value the user has set.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(u"polaxis-cli"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POLAXIS_VERSION));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return 1;
    }
    const QString first = arguments.takeFirst();
    if (first == u"--help" || first == u"-h" || first == u"help") {
        printUsage(stdout);
        return 0;
    }
    if (first == u"--version" || first == u"-v") {
        QTextStream(stdout) << "polaxis-cli " << POLAXIS_VERSION << '\n';
        return 0;
    }
    for (const Command &command : commands) {
        if (first == QString::fromUtf16(command.name))
            return command.run(arguments);
    }
    QTextStream(stderr) << "polaxis-cli: unknown command '" << first << "'\n";
    printUsage(stderr);
    return 1;
}
