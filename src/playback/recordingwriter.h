#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

// Writes one recording: a new file in the project's recordings folder, one
// line per event (see RecordingLineFormat), with a copy of the project's
// definitions file beside it. The window's recorder and polaxis-cli record
// both write through it.
//
// Times are written relative to the first event with a finite time stamp,
// whatever its kind, so a recording begins at 0.000000; later times are
// written as they come and may decrease or be negative.
//
// A crash must not lose the recording: lines are gathered in memory as
// whole lines and handed to the file in one write at most FlushIntervalMs
// after the first of them was produced (by a timer, and by the next write
// once that time has passed, should the event loop be held up), so a killed
// process loses at most that much and the file never holds part of a line.
// A failed or short write (full disk, vanished drive, file size limit) cuts
// the file back to its last whole line, closes it and emits writeFailed
// once; later writes are ignored until the next open().
class RecordingWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int FlushIntervalMs = 100;

    explicit RecordingWriter(QObject *parent = nullptr);
    ~RecordingWriter() override; // closes, with everything written

    // Creates `recordingsDir` if needed and a new file in it named after
    // `startLocal` ("log_20250317_142530.rec"). A name already taken gets a
    // suffix ("log_20250317_142530_2.rec", then _3, ...): an existing file is
    // never overwritten or appended to. Then copies the definitions file at
    // `projectDefinitionsPath` byte for byte beside it, named
    // "<base>.signals.h" after the recording; a failed copy is not an error.
    // Closes a recording still open first. False, with errorString(), when
    // the folder or the file cannot be created.
    bool open(const QString &recordingsDir, const QString &projectDefinitionsPath,
              const QDateTime &startLocal);
    // Writes what is pending and closes the file. Safe to call when closed.
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    // The path of the current recording, or of the last one once closed.
    QString fileName() const { return m_file.fileName(); }
    QString definitionsCopyFileName() const { return m_definitionsCopy; }
    // Where the definitions copy of the recording at recordingPath lies:
    // "<base>.signals.h" in the same folder. Replay and export look there.
    static QString definitionsCopyPath(const QString &recordingPath);
    QString errorString() const { return m_errorString; }

    // One line per call, timed `timestamp` minus the recording's time
    // origin. Ignored while no recording is open. An empty frame writes
    // nothing.
    void writeValues(double timestamp, const QMap<QString, double> &values);
    void writeState(double timestamp, const QString &groupId, const QString &stateId);
    void writeError(double timestamp, const QString &errorId);
    void writeMessage(double timestamp, const QString &text);

    // Hands the pending lines to the file now. False when a write failed
    // (now or before) or no recording is open.
    bool flush();

    // What has reached the file of the current (or last) recording: lines,
    // events (each value of a value line counts, as does each state, error
    // and message), bytes. Lines still pending are not counted.
    qint64 linesWritten() const { return m_linesWritten; }
    qint64 eventsWritten() const { return m_eventsWritten; }
    qint64 bytesWritten() const { return m_bytesWritten; }
    QDateTime startedAt() const { return m_startedAt; }

signals:
    // The recording stopped because the file could not be written; the file
    // is closed and keeps every whole line written before. Emitted from
    // inside a write or flush, or from the flush timer.
    void writeFailed(const QString &message);

private:
    bool beginLine(double timestamp, double *time);
    void endLine(int events);
    void fail(qint64 writtenNow);

    QFile m_file;
    QString m_definitionsCopy;
    QString m_errorString;
    QDateTime m_startedAt;
    double m_timeOrigin = 0.0;
    bool m_timeOriginSet = false;

    QByteArray m_buffer;              // whole lines not yet handed to the file
    std::vector<int> m_pendingEvents; // events of each pending line
    QElapsedTimer m_pendingSince;     // started by the first pending line
    QTimer m_flushTimer;

    qint64 m_linesWritten = 0;
    qint64 m_eventsWritten = 0;
    qint64 m_bytesWritten = 0;
};
