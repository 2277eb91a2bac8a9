#include "csvwriter.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Rows are passed on in pieces of about this size: large enough that the
// write calls cost nothing next to the formatting.
constexpr qsizetype chunkSize = 1 << 20;

// The toolkit formats a cell through a QString and a heap allocation per
// number, which alone makes a million-row export several times slower.
// Cells are written here straight into the buffer instead, in two steps:
//
// 1. Scale to an integer of the digits kept (6 decimals, or 12 significant
//    digits) and round that: one multiplication by an exact power of ten,
//    so the product is off by half a unit in its last place at most. When
//    it lies farther than that from a rounding boundary, the rounded
//    integer is the correctly rounded cell, as the toolkit writes it.
// 2. Otherwise (close to a tie, outside the plain fixed-notation range,
//    subnormal) std::to_chars with the cell's precision, which rounds
//    correctly as the toolkit does, except in two places sent to the
//    toolkit itself: negative zero (it drops the sign) and exact ties at the
//    last digit kept (it rounds them away from zero, to_chars to even).

constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr double digitThresholds[] = {1e11, 1e10, 1e9, 1e8, 1e7,  1e6,  1e5,  1e4,
                                      1e3,  1e2,  1e1, 1e0, 1e-1, 1e-2, 1e-3, 1e-4};

// The scaled magnitude rounded to an integer, or -1 when the product lies
// too close to a rounding boundary to tell (its error bound, one unit in
// its last place, is at most scaled * 2^-52).
qint64 roundScaled(double scaled)
{
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * std::numeric_limits<double>::epsilon())
        return -1;
    return qint64(whole) + (fraction > 0.5 ? 1 : 0);
}

void appendDigits(QByteArray &out, quint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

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
    if (seconds != 0.0 && std::fabs(seconds) < 1e9) {
        const qint64 micros = roundScaled(std::fabs(seconds) * 1e6);
        if (micros >= 0) {
            if (seconds < 0)
                out.append('-'); // "-0.000000" too, as the toolkit writes it
            appendDigits(out, quint64(micros / 1000000));
            out.append('.');
            const qint64 fraction = micros % 1000000;
            for (qint64 unit = 100000; unit > fraction && unit > 1; unit /= 10)
                out.append('0');
            appendDigits(out, quint64(fraction));
            return;
        }
    }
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

// Between 1e-4 and 1e12 the 12-digit cell is in fixed notation.
bool appendPlainNumber(QByteArray &out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e12))
        return false;
    // The power of ten that brings the magnitude to 12 integer digits:
    // the first of 1e11, 1e10, ... 1e-4 that is not above it gives the
    // number of decimals. The digit count check below catches a threshold
    // that is not exactly a power of ten.
    const double *threshold = std::lower_bound(
        std::begin(digitThresholds), std::end(digitThresholds), magnitude, std::greater<double>());
    int decimals = int(threshold - std::begin(digitThresholds));
    const double scale = powersOfTen[decimals];
    qint64 digits = roundScaled(magnitude * scale);
    if (digits < 100000000000 || digits >= 1000000000000)
        return false;
    while (decimals > 0 && digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }
    char text[24];
    const int count = int(std::to_chars(text, text + sizeof text, quint64(digits)).ptr - text);
    if (value < 0)
        out.append('-');
    if (decimals == 0) {
        out.append(text, count);
    } else if (count > decimals) {
        out.append(text, count - decimals);
        out.append('.');
        out.append(text + count - decimals, decimals);
    } else {
        out.append("0.");
        for (int i = count; i < decimals; ++i)
            out.append('0');
        out.append(text, count);
    }
    return true;
}

void appendNumberTo(QByteArray &out, double value)
{
    if (appendPlainNumber(out, value))
        return;
    if (value == 0.0 || !std::isfinite(value)) {
        out.append(CsvWriter::referenceNumber(value));
        return;
    }
    // 13 significant digits tell whether the 12-digit rounding is a tie:
    // only then does the 13th digit read 5.
    char text[40];
    const auto digits13 =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 12);
    const char *exponent = std::find(text, digits13.ptr, 'e');
    if (exponent[-1] == '5') {
        out.append(CsvWriter::referenceNumber(value));
        return;
    }
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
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
    appendNumberTo(m_buffer, value);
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
