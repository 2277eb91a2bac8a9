#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QStatusBar;
class QTimer;
class QWidget;
class RecordingWriter;
class ConnectionControls;
class TrendPlotClock;

// The window's side of recording: starts and stops a recording of what the
// connected source delivers, with the window's messages, the status-bar notice
// and a permanent read-out of the elapsed time and the file size.
class Recorder : public QObject
{
    Q_OBJECT

public:
    Recorder(const ConnectionControls *connection, TrendPlotClock *plotClock, QWidget *window,
             QStatusBar *statusBar);
    ~Recorder() override;

    // Opens a new recording in projectDir/recordings with a copy of the
    // project's definitions beside it; false after the warning when no port
    // is open or the file cannot be created.
    bool startRecording(const QString &projectDir);
    // Flushes and closes the recording; returns its path (empty when none
    // was open).
    QString stopRecording();
    bool isRecording() const;

    // Each writes one recording line while a recording is open, timed from
    // its first event.
    void writeValues(double timestamp, const QMap<QString, double> &values);
    void writeState(double timestamp, const QString &groupId, const QString &stateId);
    void writeError(double timestamp, const QString &errorId);
    void writeMessage(double timestamp, const QString &text);

signals:
    // Writing failed (a full disk, a vanished drive): the recording is
    // closed at its last whole line and the message says why. The window
    // leaves Record mode.
    void recordingFailed(const QString &message);

private:
    void updateReadout();

    const ConnectionControls *m_connection;
    TrendPlotClock *m_plotClock; // a new run drops the markers pinned to the last one's data
    QWidget *m_window;
    QStatusBar *m_statusBar;
    std::unique_ptr<RecordingWriter> m_writer; // null while not recording
    QLabel *m_readout;                         // elapsed time and size while recording
    QTimer *m_readoutTimer;
};
