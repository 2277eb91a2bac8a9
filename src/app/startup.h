#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;
class Polaxis;

struct StartupOptions
{
    QString project; // --project
    QString def;     // --def
};

// Declares the dashboard's command-line options on parser.
void addStartupOptions(QCommandLineParser &parser);
StartupOptions startupOptions(const QCommandLineParser &parser);

// Settles the project folder of a freshly built window: --project wins over
// --def; with neither, the user is asked.
void settleProject(Polaxis &window, const StartupOptions &options);
