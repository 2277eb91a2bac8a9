// polaxis-cli new: makes a project folder from the commented template, as
// the welcome dialog's "New Project…" does.
#include "clicommands.h"

#include "signals/projecttemplate.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

// Checks that exactly one folder was named, lets ProjectTemplate fill it and prints the absolute
// path of the new definitions file. Only that path goes to standard output, so a script can
// capture it; problems go to standard error.
int runNewCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Makes DIR a new project: a commented dashboard_signals.def to edit, declaring "
        "one signal with a mapping, one state group and one error, and the folders "
        "recordings, layouts and exports. DIR is created if missing. A folder that "
        "already holds a dashboard_signals.def is refused and left as it is.\n\n"
        "Exit status: 0 made, 1 bad options, 2 refused or not written."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"DIR"_s, u"The project folder to make."_s);
    // Ends the process by itself for --help and for unknown options, so the code below sees only a
    // well-formed command line.
    parser.process(QStringList{u"polaxis-cli new"_s} + arguments);

    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    // An empty DIR is refused because QDir takes an empty path for the current directory.
    if (positional.size() != 1 || positional.first().isEmpty()) {
        err << "Usage: polaxis-cli new DIR\n";
        return 1;
    }
    const QString dir = positional.first();
    QString error;
    if (!ProjectTemplate::create(dir, &error)) {
        err << "polaxis-cli new: " << error << '\n';
        return 2;
    }
    QTextStream(stdout) << QDir::toNativeSeparators(
        QDir(dir).absoluteFilePath(ProjectTemplate::definitionsFileName()))
                        << '\n';
    return 0;
}
