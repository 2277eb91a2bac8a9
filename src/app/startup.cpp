/*
 * Turns the command line into the state of a window in stages: the options are declared on the
 * parser, checked and copied into StartupOptions once it has parsed, and then acted on. The
 * project is settled before the session is applied, since layout, recording and connection all
 * belong to an open project. Unusable values are reported through the error text and a false
 * result, not by ending the program.
 */
#include "startup.h"

#include "polaxis.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void addStartupOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({{u"p"_s, u"project"_s}, u"Project directory."_s, u"dir"_s});
    parser.addOption({{u"d"_s, u"def"_s}, u"Path to dashboard_signals.def."_s, u"file"_s});
    parser.addOption({u"port"_s,
                      u"Connect once the project is open: a serial port (ttyUSB0, a device "
                      "path) or tcp://HOST:PORT, udp://[ADDR]:PORT, mqtt[s]://[USER@]HOST[:PORT]/"
                      "TOPIC (broker password from POLAXIS_MQTT_PASSWORD)."_s,
                      u"port"_s});
    parser.addOption({u"baud"_s, u"Baud rate for --port (default 115200)."_s, u"rate"_s});
    parser.addOption({u"mqtt-password-file"_s,
                      u"Read the broker password from this file (readable by its owner only); "
                      "otherwise it comes from POLAXIS_MQTT_PASSWORD."_s,
                      u"file"_s});
    parser.addOption({u"mqtt-ca"_s,
                      u"Check an mqtts broker against the certificate authority in this file "
                      "instead of the system's."_s,
                      u"file"_s});
    parser.addOption(
        {u"layout"_s, u"Load this layout file once the project is open."_s, u"file"_s});
    parser.addOption(
        {u"play"_s, u"Select this recording for playback once the project is open."_s, u"file"_s});
}

bool startupOptions(const QCommandLineParser &parser, StartupOptions *options, QString *error)
{
    // An option given with nothing after it is a mistake, not a request
    // for the default.
    for (const QString &name : {u"project"_s, u"def"_s, u"port"_s, u"layout"_s, u"play"_s,
                                u"baud"_s, u"mqtt-password-file"_s, u"mqtt-ca"_s}) {
        // isSet tells an option given with an empty value from one that is absent, which is fine.
        // A value of blanks counts as empty.
        if (parser.isSet(name) && parser.value(name).trimmed().isEmpty()) {
            *error = u"The option --%1 needs a value."_s.arg(name);
            return false;
        }
    }
    // These fields are filled before the baud rate is checked, so the struct may be half filled
    // when the result is false.
    options->project = parser.value(u"project"_s);
    options->def = parser.value(u"def"_s);
    options->port = parser.value(u"port"_s);
    options->layout = parser.value(u"layout"_s);
    options->play = parser.value(u"play"_s);
    options->mqttPasswordFile = parser.value(u"mqtt-password-file"_s);
    options->mqttCa = parser.value(u"mqtt-ca"_s);
    options->baud = 0;
    if (parser.isSet(u"baud"_s)) {
        bool ok = false;
        const int baud = parser.value(u"baud"_s).toInt(&ok);
        // toInt fails on text such as "9600x" and on numbers too large for an int. Zero is refused
        // as well, because 0 in StartupOptions means that no rate was given.
        if (!ok || baud <= 0) {
            *error = u"Invalid baud rate: %1"_s.arg(parser.value(u"baud"_s));
            return false;
        }
        options->baud = baud;
    }
    return true;
}

QString projectOfRecording(const QString &recording)
{
    if (recording.isEmpty())
        return {};
    // Recordings live in the project's recordings folder; one copied next
    // to its definitions works too.
    // (Cleaned by text: ".." after a folder that does not exist leads nowhere.)
    const QString folder = QFileInfo(recording).absolutePath();
    // The parent comes first and wins if both folders hold definitions: /work/demo/recordings/run1
    // tries /work/demo, then /work/demo/recordings.
    for (const QString &candidate : {QDir::cleanPath(folder + u"/.."_s), folder}) {
        if (Polaxis::hasDefinitionsFile(candidate))
            return candidate;
    }
    return {};
}

bool settleProject(Polaxis &window, const StartupOptions &options)
{
    if (!options.project.isEmpty()) {
        window.applyProjectFolder(options.project);
    } else if (!options.def.isEmpty()) {
        // The named file need not be the folder's own dashboard_signals.def, so it is loaded after
        // the folder is applied and its definitions are the ones that remain.
        window.applyProjectFolder(QFileInfo(options.def).absolutePath());
        window.loadSignalDefinitions(options.def);
        window.createProjectSubfolders();
    } else if (const QString project = projectOfRecording(options.play); !project.isEmpty()) {
        window.applyProjectFolder(project);
    } else {
        // The only branch that can return false.
        return window.restoreProjectFolder();
    }
    return true;
}

void applyStartupSession(Polaxis &window, const StartupOptions &options)
{
    if (!options.layout.isEmpty())
        window.loadLayoutFile(options.layout);
    if (!options.play.isEmpty())
        window.openRecording(options.play);
    // Set ahead of connectTo, so that the password and certificate files are known when an MQTT
    // connection is opened.
    window.setMqttFiles(options.mqttPasswordFile, options.mqttCa);
    if (!options.port.isEmpty())
        window.connectTo(options.port, options.baud);
}
