#include "startup.h"

#include "polaxis.h"

#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void addStartupOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addOption({{u"p"_s, u"project"_s}, u"Project directory."_s, u"dir"_s});
    parser.addOption({{u"d"_s, u"def"_s}, u"Path to dashboard_signals.def."_s, u"file"_s});
}

StartupOptions startupOptions(const QCommandLineParser &parser)
{
    StartupOptions options;
    options.project = parser.value(u"project"_s);
    options.def = parser.value(u"def"_s);
    return options;
}

void settleProject(Polaxis &window, const StartupOptions &options)
{
    if (!options.project.isEmpty()) {
        window.applyProjectFolder(options.project);
    } else if (!options.def.isEmpty()) {
        window.applyProjectFolder(QFileInfo(options.def).absolutePath());
        window.loadSignalDefinitions(options.def);
        window.createProjectSubfolders();
    } else {
        window.restoreProjectFolder();
    }
}
