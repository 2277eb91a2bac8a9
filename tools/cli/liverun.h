#pragma once

#include "network/mqttsecurity.h"
#include "network/sourceaddress.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LinePublisher;
class LineSource;
class QCommandLineParser;
class QTextStream;

// What the commands that read a live source share (record, parse, publish):
// the source options, opening the source (waiting for a network peer's
// first answer), an optional broker publisher, and a run that ends with
// everything handed on at Ctrl+C, SIGTERM, the end of --duration, a device
// that goes away or a failure the command reports.
class LiveRun
{
public:
    enum ExitStatus {
        Stopped = 0,    // by a signal or at the end of --duration
        BadOptions = 1, // (QCommandLineParser exits with 1 by itself)
        CannotOpenOrWrite = 2,
        DeviceGone = 3,
    };

    explicit LiveRun(const QString &command, double defaultProgressInterval = 5);
    ~LiveRun();

    // --port, --baud, --mqtt-password-file, --mqtt-ca, --duration, --progress.
    static void addOptions(QCommandLineParser &parser);
    // --qos for the commands that publish.
    static void addQosOption(QCommandLineParser &parser);
    // False with the problem for a usage message.
    bool readOptions(const QCommandLineParser &parser, QString *problem);
    // Before any file is made, so that a file size limit or a closed
    // standard output cannot kill the process.
    bool installStopSignals();

    // Opens the source; a network source must answer once. The exit
    // status on failure, after the message.
    std::optional<ExitStatus> openSource();
    // Starts publishing every line of the source to the broker address;
    // the first connection must succeed.
    std::optional<ExitStatus> startPublisher(const QString &broker);

    // "  N lines published  N lines not published", empty without a publisher.
    QString publishedText() const;

    LineSource *source() const { return m_source.get(); }
    int baud() const { return m_baud; }
    LinePublisher *publisher() const { return m_publisher.get(); }
    const SourceAddress &address() const { return m_address; }
    QTextStream &err() { return *m_err; }
    qint64 elapsedMs() const { return m_elapsed.elapsed(); }

    // Runs the event loop until the run ends. progress() gives the text of
    // a progress line; beforeExit runs once the source is closed, with the
    // status it may change.
    int exec(const std::function<QString()> &progress,
             const std::function<void(ExitStatus &)> &beforeExit);
    // Ends the run from a handler, with the reason for the last line.
    void finish(ExitStatus status, const QString &why);

private:
    bool waitForFirstAnswer(const std::function<bool()> &answered, const QString &what);

    QString m_command;
    std::unique_ptr<QTextStream> m_err;
    SourceAddress m_address;
    int m_baud = 0;
    int m_qos = 1;
    MqttSecurity m_security;
    double m_duration = 0;
    double m_progressInterval;
    std::unique_ptr<LineSource> m_source;
    std::unique_ptr<LinePublisher> m_publisher;
    QElapsedTimer m_elapsed;
    bool m_finishing = false;
    ExitStatus m_exitStatus = Stopped;
    bool m_running = false;                // inside exec()
    std::optional<ExitStatus> m_earlyStop; // a stop signal before exec()
    std::unique_ptr<class QSocketNotifier> m_stopNotifier;
    std::function<QString()> m_progress;
    std::function<void(ExitStatus &)> m_beforeExit;
};
