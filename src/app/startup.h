#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;
class Polaxis;

struct StartupOptions
{
    QString project; // --project
    QString def;     // --def
    QString port;    // --port: a port name or a device path
    int baud = 0;    // --baud; 0 keeps the window's default
    QString layout;  // --layout
    QString play;    // --play: a recording to select for playback
    // --mqtt-password-file and --mqtt-ca, for an mqtt:// or mqtts:// port.
    QString mqttPasswordFile;
    QString mqttCa;
};

// Declares the dashboard's command-line options on parser.
void addStartupOptions(QCommandLineParser &parser);
// The options as given; false with a message when a value is unusable.
bool startupOptions(const QCommandLineParser &parser, StartupOptions *options, QString *error);

// The project a recording belongs to: the folder above the recording's
// folder, or the recording's own folder, whichever holds the definitions
// file; empty when neither does.
QString projectOfRecording(const QString &recording);
// Settles the project folder of a freshly built window: --project wins over
// --def; with neither, a --play recording inside a project (a recording
// opened from the file manager) opens that project; otherwise the user is
// asked. False when the user cancelled: the program ends without showing
// the window.
bool settleProject(Polaxis &window, const StartupOptions &options);
// After the project is settled: loads --layout, selects the --play
// recording, then connects to --port.
void applyStartupSession(Polaxis &window, const StartupOptions &options);
