/*
 * Holds the writer of the current recording and ties the window's feedback to its lifetime: a
 * start opens the writer, shows the read-out and starts a one-second timer, and a stop undoes
 * this. The write methods hand events through to the writer and drop them while nothing is being
 * recorded. The read-out takes its figures from the writer on each tick, so the write path does no
 * interface work.
 */
#include "recorder.h"

#include "connectioncontrols.h"
#include "trendplotclock.h"

#include "playback/recordingwriter.h"
#include "protocol/linesource.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

Recorder::Recorder(const ConnectionControls *connection, TrendPlotClock *plotClock, QWidget *window,
                   QStatusBar *statusBar)
    : QObject(window)
    , m_connection(connection)
    , m_plotClock(plotClock)
    , m_window(window)
    , m_statusBar(statusBar)
    , m_readout(new QLabel)
    , m_readoutTimer(new QTimer(this))
{
    m_readout->setObjectName(u"recordingReadout"_s);
    m_readout->hide();
    m_statusBar->addPermanentWidget(m_readout);
    m_readoutTimer->setInterval(1000);
    connect(m_readoutTimer, &QTimer::timeout, this, &Recorder::updateReadout);
}

// Defined here, where RecordingWriter is a complete type: the header only declares it, and the
// unique_ptr cannot delete an incomplete type.
Recorder::~Recorder() = default;

bool Recorder::isRecording() const
{
    // A writer can outlive its file, since a failed write closes the recording, so the pointer
    // alone does not answer the question.
    return m_writer && m_writer->isOpen();
}

bool Recorder::startRecording(const QString &projectDir)
{
    if (!m_connection->source()->isOpen()) {
        QMessageBox::warning(m_window, u"Serial"_s, u"Open a serial port before recording."_s);
        return false;
    }
    m_plotClock->clearDataMarkers();

    // Kept local until the file is open: a failed start destroys it and never touches m_writer.
    auto writer = std::make_unique<RecordingWriter>();
    const QDir project(projectDir);
    if (!writer->open(project.filePath(u"recordings"_s),
                      project.filePath(u"dashboard_signals.def"_s), QDateTime::currentDateTime())) {
        QMessageBox::warning(m_window, u"Record"_s, u"Could not open file for writing."_s);
        return false;
    }
    connect(writer.get(), &RecordingWriter::writeFailed, this, &Recorder::recordingFailed);
    m_writer = std::move(writer);

    m_statusBar->showMessage(
        u"Recording \u2192 %1"_s.arg(QFileInfo(m_writer->fileName()).fileName()));
    // Filled by hand first, because the timer's first tick comes a second later.
    updateReadout();
    m_readout->show();
    m_readoutTimer->start();
    return true;
}

QString Recorder::stopRecording()
{
    if (!m_writer)
        return QString();
    m_writer->close();
    // Read before the reset destroys the writer that knows the name.
    const QString path = m_writer->fileName();
    m_writer.reset();
    m_readoutTimer->stop();
    m_readout->hide();
    m_statusBar->showMessage(u"Recording stopped."_s, 3000);
    return path;
}

void Recorder::updateReadout()
{
    if (!m_writer)
        return;
    const qint64 seconds = m_writer->startedAt().secsTo(QDateTime::currentDateTime());
    // For example, 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, shown as
    // 01:02:05. Hours are not wrapped, so they may grow past two digits.
    const QString elapsed = u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The mode text replaces the status message at once, so the recording's
    // name stays in view here.
    m_readout->setText(u"Recording \u2192 %1 \u00b7 %2 \u00b7 %3"_s.arg(
        QFileInfo(m_writer->fileName()).fileName(), elapsed,
        QLocale::c().formattedDataSize(m_writer->bytesWritten())));
}

void Recorder::writeValues(double timestamp, const QMap<QString, double> &values)
{
    if (isRecording())
        m_writer->writeValues(timestamp, values);
}

void Recorder::writeState(double timestamp, const QString &groupId, const QString &stateId)
{
    if (isRecording())
        m_writer->writeState(timestamp, groupId, stateId);
}

void Recorder::writeError(double timestamp, const QString &errorId)
{
    if (isRecording())
        m_writer->writeError(timestamp, errorId);
}

void Recorder::writeMessage(double timestamp, const QString &text)
{
    if (isRecording())
        m_writer->writeMessage(timestamp, text);
}
