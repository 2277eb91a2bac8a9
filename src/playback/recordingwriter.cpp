/*
 * Gathers events as text lines in memory and passes them to the file in batches. A write method
 * has beginLine() check the file and work out the time, appends its line to m_buffer, and lets
 * endLine() note the event count and decide whether to flush. m_pendingEvents has one entry per
 * buffered line, in the same order, which flush() and fail() need for their totals. After a failed
 * write the file is closed, so beginLine() turns further lines away until open() succeeds.
 */
#include "recordingwriter.h"

#include "playback/recordinglineformat.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Pending bytes that are written at once without waiting for the timer, so
// that a burst does not pile up in memory.
constexpr qsizetype MaxPendingBytes = 1024 * 1024;
// Recordings started within one second: log_..._2.rec up to this suffix.
constexpr int MaxSameSecondRecordings = 9999;

} // namespace

RecordingWriter::RecordingWriter(QObject *parent)
    : QObject(parent)
{
    // Single-shot, because the first line of a batch starts it and flush() stops it: an idle
    // recording causes no wake-ups.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setInterval(FlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RecordingWriter::flush);
}

RecordingWriter::~RecordingWriter()
{
    close();
}

bool RecordingWriter::open(const QString &recordingsDir, const QString &projectDefinitionsPath,
                           const QDateTime &startLocal)
{
    // Must precede the resets: the closing flush still adds to the old totals and may set an error
    // string.
    close();
    m_errorString.clear();
    m_definitionsCopy.clear();
    m_timeOrigin = 0.0;
    m_timeOriginSet = false;
    m_linesWritten = m_eventsWritten = m_bytesWritten = 0;
    m_startedAt = startLocal;

    const QDir dir(recordingsDir);
    // mkpath(".") creates the folder itself with any missing parents, and succeeds if it already
    // exists.
    if (!dir.mkpath(u"."_s)) {
        m_errorString =
            u"Could not create the folder %1"_s.arg(QDir::toNativeSeparators(dir.absolutePath()));
        return false;
    }
    const QString base = startLocal.toString(u"'log_'yyyyMMdd_HHmmss"_s);
    for (int n = 1; n <= MaxSameSecondRecordings; ++n) {
        const QString name = n == 1 ? base + u".rec"_s : u"%1_%2.rec"_s.arg(base).arg(n);
        // Unbuffered, so that the counts write() returns are bytes handed to the system, not bytes
        // held back in QFile; the totals and the cut in fail() build on them.
        m_file.setFileName(dir.absoluteFilePath(name));
        // NewOnly: a recording started meanwhile by another process under
        // the same name is not overwritten either.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        // Just a taken name leads on to the next suffix. Another cause, such as a missing
        // permission, ends the search with its own message.
        if (!QFileInfo::exists(m_file.fileName())) {
            m_errorString = m_file.errorString();
            return false;
        }
    }
    if (!m_file.isOpen()) {
        m_errorString = u"Too many recordings named %1"_s.arg(base);
        return false;
    }

    m_definitionsCopy = definitionsCopyPath(m_file.fileName());
    // QFile::copy() does not overwrite, so a leftover copy would otherwise stay and be taken for
    // this recording's definitions.
    QFile::remove(m_definitionsCopy);
    if (!projectDefinitionsPath.isEmpty())
        QFile::copy(projectDefinitionsPath, m_definitionsCopy);

    m_buffer.reserve(64 * 1024);
    return true;
}

QString RecordingWriter::definitionsCopyPath(const QString &recordingPath)
{
    // completeBaseName() drops the last suffix alone: "run.1.rec" gives "run.1.signals.h".
    const QFileInfo info(recordingPath);
    return info.path() + u'/' + info.completeBaseName() + u".signals.h"_s;
}

void RecordingWriter::close()
{
    if (m_file.isOpen()) {
        flush();
        m_file.close();
    }
    m_flushTimer.stop();
    m_buffer.clear();
    m_pendingEvents.clear();
}

// With a first finite stamp of 12.5 that line is timed 0, a later 12.75 gives 0.25 and 12.0 gives
// -0.5.
bool RecordingWriter::beginLine(double timestamp, double *time)
{
    if (!m_file.isOpen())
        return false;
    // A device line led by "nan" or "inf" must not make every later time of
    // the recording nan or infinite.
    if (!m_timeOriginSet && std::isfinite(timestamp)) {
        m_timeOrigin = timestamp;
        m_timeOriginSet = true;
    }
    *time = timestamp - m_timeOrigin;
    return true;
}

// Later lines do not restart the timer or the stopwatch; a steady stream would otherwise put off
// the flush again and again.
void RecordingWriter::endLine(int events)
{
    m_pendingEvents.push_back(events);
    if (m_pendingEvents.size() == 1) {
        m_pendingSince.start();
        m_flushTimer.start();
    } else if (m_buffer.size() >= MaxPendingBytes || m_pendingSince.hasExpired(FlushIntervalMs)) {
        flush();
    }
}

void RecordingWriter::writeValues(double timestamp, const QMap<QString, double> &values)
{
    double time;
    // Emptiness is tested first, so that an empty frame cannot set the time origin.
    if (values.isEmpty() || !beginLine(timestamp, &time))
        return;
    RecordingLineFormat::appendValues(m_buffer, time, values);
    endLine(int(values.size()));
}

void RecordingWriter::writeState(double timestamp, const QString &groupId, const QString &stateId)
{
    double time;
    if (!beginLine(timestamp, &time))
        return;
    RecordingLineFormat::appendState(m_buffer, time, groupId, stateId);
    endLine(1);
}

void RecordingWriter::writeError(double timestamp, const QString &errorId)
{
    double time;
    if (!beginLine(timestamp, &time))
        return;
    RecordingLineFormat::appendError(m_buffer, time, errorId);
    endLine(1);
}

void RecordingWriter::writeMessage(double timestamp, const QString &text)
{
    double time;
    if (!beginLine(timestamp, &time))
        return;
    RecordingLineFormat::appendMessage(m_buffer, time, text);
    endLine(1);
}

bool RecordingWriter::flush()
{
    m_flushTimer.stop();
    if (!m_file.isOpen())
        return false;
    qint64 written = 0;
    while (written < m_buffer.size()) {
        // QFile returns a short count when the disk fills up half-way; the
        // next call then reports why.
        const qint64 n = m_file.write(m_buffer.constData() + written, m_buffer.size() - written);
        // Zero counts as failure too, since the loop would otherwise spin without progress.
        if (n <= 0) {
            fail(written);
            return false;
        }
        written += n;
    }
    // Totals move after the whole buffer is out: until then m_bytesWritten is the file size before
    // this flush, which fail() cuts back from.
    m_bytesWritten += written;
    m_linesWritten += qint64(m_pendingEvents.size());
    m_eventsWritten += std::accumulate(m_pendingEvents.cbegin(), m_pendingEvents.cend(), qint64(0));
    m_buffer.resize(0); // keeps the capacity
    m_pendingEvents.clear();
    return true;
}

// If 5 bytes of "aa\nbbb\n" got out, the last line feed among them is at index 2, so 3 bytes and
// one line are kept. Zero needs its own case: a start index of -1 would make lastIndexOf() search
// from the buffer's end.
void RecordingWriter::fail(qint64 writtenNow)
{
    // Read first, because resize() and close() can replace the error.
    const QString reason = m_file.errorString();
    // Keep the lines that reached the file whole; cut off a partial one.
    const qsizetype kept =
        writtenNow > 0 ? m_buffer.lastIndexOf('\n', qsizetype(writtenNow) - 1) + 1 : 0;
    const qsizetype keptLines = QByteArrayView(m_buffer).first(kept).count('\n');
    m_file.resize(m_bytesWritten + kept);
    m_file.close();
    m_bytesWritten += kept;
    m_linesWritten += keptLines;
    m_eventsWritten +=
        std::accumulate(m_pendingEvents.cbegin(), m_pendingEvents.cbegin() + keptLines, qint64(0));
    m_buffer.clear();
    m_pendingEvents.clear();
    m_errorString = u"Recording stopped: could not write to %1: %2"_s.arg(
        QDir::toNativeSeparators(m_file.fileName()), reason);
    // Emitted last, so receivers find the file closed and the totals final.
    emit writeFailed(m_errorString);
}
