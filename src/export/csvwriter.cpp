#include "csvwriter.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Rows are passed on in pieces of about this size: large enough that the
// write calls cost nothing next to the formatting.
constexpr qsizetype chunkSize = 1 << 20;

// The toolkit formats a cell through a QString and a heap allocation per
// number, which alone makes a million-row export several times slower.
// std::to_chars writes into the buffer directly and rounds correctly, as the
// toolkit does, except in two places that are sent to the reference path:
// negative zero (the toolkit drops its sign) and exact ties at the last
// digit kept (the toolkit rounds them away from zero, to_chars to even).

// A double lies exactly halfway between two 6-decimal numbers only when it
// is an odd multiple of 1/128 (k + 1/2 millionths with 5^6 dividing the
// numerator): scaling by 128 is exact, so this test is too.
bool isFixed6Tie(double v)
{
    const double scaled = v * 128.0;
    return scaled == std::floor(scaled) && std::fmod(scaled, 2.0) != 0.0;
}

void appendTimeTo(QByteArray &out, double seconds)
{
    if (seconds == 0.0 || !std::isfinite(seconds) || isFixed6Tie(seconds)) {
        out.append(CsvWriter::referenceTime(seconds));
        return;
    }
    // 309 integer digits at most, a point and 6 decimals.
    char text[330];
    const auto result =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6);
    out.append(text, result.ptr - text);
}

} // namespace

CsvWriter::CsvWriter(QIODevice &device)
    : m_device(device)
{
    m_buffer.reserve(chunkSize + 4096);
}

void CsvWriter::appendTime(double seconds)
{
    appendTimeTo(m_buffer, seconds);
}

QByteArray CsvWriter::formatTime(double seconds)
{
    QByteArray text;
    appendTimeTo(text, seconds);
    return text;
}

void CsvWriter::appendNumber(double value)
{
    if (value == 0.0 || !std::isfinite(value)) {
        m_buffer.append(referenceNumber(value));
        return;
    }
    // 13 significant digits tell whether the 12-digit rounding is a tie:
    // only then does the 13th digit read 5.
    char text[40];
    const auto digits13 =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 12);
    const char *exponent = std::find(text, digits13.ptr, 'e');
    if (exponent[-1] == '5') {
        m_buffer.append(referenceNumber(value));
        return;
    }
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
    m_buffer.append(text, result.ptr - text);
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

bool CsvWriter::finish()
{
    flush();
    return !m_failed;
}

QByteArray CsvWriter::referenceTime(double seconds)
{
    return QString::number(seconds, 'f', 6).toLatin1();
}

QByteArray CsvWriter::referenceNumber(double value)
{
    return QString::number(value, 'g', 12).toLatin1();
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
    m_buffer.resize(0); // keeps the capacity for the next rows
}
