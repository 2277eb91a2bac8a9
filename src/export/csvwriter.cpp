#include "csvwriter.h"

#include "protocol/numbertext.h"

#include <QIODevice>

namespace {

// Rows are passed on in pieces of about this size: large enough that the
// write calls cost nothing next to the formatting.
constexpr qsizetype chunkSize = 1 << 20;
// Formatting this much text takes well under a millisecond.
constexpr qint64 checkpointBytes = 64 * 1024;

} // namespace

CsvWriter::CsvWriter(QIODevice &device)
    : m_device(device)
{
    m_buffer.reserve(chunkSize + 4096);
}

void CsvWriter::appendTime(double seconds)
{
    NumberText::appendTime(m_buffer, seconds);
}

void CsvWriter::appendNumber(double value)
{
    NumberText::appendValue(m_buffer, value);
}

void CsvWriter::appendQuoted(const QString &text)
{
    m_buffer.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        if (c == '"')
            m_buffer.append('"');
        m_buffer.append(c);
    }
    m_buffer.append('"');
}

void CsvWriter::appendCell(const QString &text)
{
    const bool needsQuotes =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (needsQuotes)
        appendQuoted(text);
    else
        m_buffer.append(text.toUtf8());
}

void CsvWriter::endRow()
{
    m_buffer.append('\n');
    if (m_buffer.size() >= chunkSize)
        flush();
}

bool CsvWriter::checkpointDue()
{
    const qint64 appended = m_passedOn + m_buffer.size();
    if (appended - m_lastCheckpoint < checkpointBytes)
        return false;
    m_lastCheckpoint = appended;
    return true;
}

bool CsvWriter::finish()
{
    flush();
    return !m_failed;
}

void CsvWriter::flush()
{
    // A short write is not yet a failure (a file stops at the last byte that
    // fits before it reports a full disk): write the rest until the device
    // takes it or says why not.
    const char *rest = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (!m_failed && left > 0) {
        const qint64 written = m_device.write(rest, left);
        m_failed = written <= 0;
        rest += written;
        left -= written;
    }
    m_passedOn += m_buffer.size();
    m_buffer.resize(0); // keeps the capacity for the next rows
}
