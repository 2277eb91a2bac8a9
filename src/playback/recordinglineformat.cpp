#include "recordinglineformat.h"

#include <charconv>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int ValuePrecision = 12;
constexpr int TimeDecimals = 6;

// The time field with integer arithmetic. The product time * 1e6 is
// inexact, but below 1e12 its error is under 1e-4, so the rounding to whole
// microseconds is certain unless the fraction lies near one half. Those
// cases, and exact ties (which QString::number rounds away from zero), are
// left to the reference, as are huge and non-finite times.
bool writeShortTime(double time, char *out, int *length)
{
    if (!(std::fabs(time) < 1e6))
        return false;
    const double scaled = std::fabs(time) * 1e6;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-3)
        return false;
    const quint64 micros = quint64(whole) + (fraction > 0.5 ? 1 : 0);
    char *p = out;
    if (time < 0) // -0.0 is written "0.000000", a negative time that rounds to 0 "-0.000000"
        *p++ = '-';
    p = std::to_chars(p, p + 8, micros / 1000000).ptr;
    *p++ = '.';
    quint64 fractionDigits = micros % 1000000;
    for (int i = TimeDecimals - 1; i >= 0; --i) {
        p[i] = char('0' + fractionDigits % 10);
        fractionDigits /= 10;
    }
    *length = int(p + TimeDecimals - out);
    return true;
}

// Raw counts, the usual device values, are written as integers. Other
// values go through their shortest round-trip digits: when those are at
// most twelve, they are also the value rounded to twelve significant digits,
// since a normal double lies within a relative 1.2e-16 of them, far from any
// rounding boundary of the twelfth digit. (Denormals carry too few bits for
// that.) They are then laid out the way 'g' does: exponent notation below
// 1e-4 and from 1e12 on, fixed otherwise, no trailing zeros. Values needing
// more digits, denormals and non-finite values go to the reference.
bool writeShortValue(double value, char *out, int *length)
{
    if (value == 0.0) { // also -0.0, written "0"
        out[0] = '0';
        *length = 1;
        return true;
    }
    if (!std::isnormal(value))
        return false;
    if (std::fabs(value) < 1e12 && value == std::trunc(value)) {
        *length = int(std::to_chars(out, out + 16, qint64(value)).ptr - out);
        return true;
    }
    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                      std::chars_format::scientific);
    if (result.ec != std::errc())
        return false;
    const char *p = scientific;
    const char *const end = result.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[ValuePrecision];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == ValuePrecision)
            return false;
        digits[count++] = *p;
    }
    if (p == end)
        return false;
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p; // the exponent's sign, always written
    int exponent = 0;
    std::from_chars(p, end, exponent);
    if (negativeExponent)
        exponent = -exponent;

    if (exponent < -4 || exponent >= ValuePrecision) {
        // The same layout as 'g' uses: "1.5e+20", "1e-05".
        std::memcpy(out, scientific, size_t(end - scientific));
        *length = int(end - scientific);
        return true;
    }
    char *q = out;
    if (negative)
        *q++ = '-';
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *q++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *q++ = '.';
            for (int i = exponent + 1; i < count; ++i)
                *q++ = digits[i];
        }
    } else {
        *q++ = '0';
        *q++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *q++ = '0';
        for (int i = 0; i < count; ++i)
            *q++ = digits[i];
    }
    *length = int(q - out);
    return true;
}

QString withoutLineBreaks(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

void RecordingLineFormat::appendTime(QByteArray &out, double time)
{
    char buffer[32];
    int length = 0;
    if (writeShortTime(time, buffer, &length))
        out.append(buffer, length);
    else
        out.append(referenceTime(time));
}

char *RecordingLineFormat::writeValue(char *out, double value)
{
    int length = 0;
    if (writeShortValue(value, out, &length))
        return out + length;
    const QByteArray reference = referenceValue(value);
    std::memcpy(out, reference.constData(), size_t(reference.size()));
    return out + reference.size();
}

void RecordingLineFormat::appendValue(QByteArray &out, double value)
{
    const qsizetype start = out.size();
    out.resize(start + MaxNumberLength);
    out.resize(writeValue(out.data() + start, value) - out.constData());
}

char *RecordingLineFormat::writeText(char *out, QStringView text)
{
    // Names and ids are 7-bit text in practice: narrowed in place.
    char *p = out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            const QByteArray utf8 = withoutLineBreaks(text.toString()).toUtf8();
            std::memcpy(out, utf8.constData(), size_t(utf8.size()));
            return out + utf8.size();
        }
        *p++ = u == '\r' || u == '\n' ? ' ' : char(u);
    }
    return p;
}

void RecordingLineFormat::appendText(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + MaxUtf8PerUnit * text.size());
    out.resize(writeText(out.data() + start, text) - out.constData());
}

void RecordingLineFormat::appendValues(QByteArray &out, double time,
                                       const QMap<QString, double> &values)
{
    appendTime(out, time);
    // Each entry is written straight into room made for its longest form;
    // resizing within the capacity costs next to nothing.
    qsizetype size = out.size();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &name = it.key();
        out.resize(size + MaxUtf8PerUnit * name.size() + MaxNumberLength + 3);
        char *p = out.data() + size;
        *p++ = ' ';
        p = writeText(p, name);
        *p++ = '=';
        p = writeValue(p, it.value());
        size = p - out.constData();
    }
    out.resize(size + 1);
    out[size] = '\n';
}

void RecordingLineFormat::appendState(QByteArray &out, double time, const QString &groupId,
                                      const QString &stateId)
{
    appendTime(out, time);
    out.append(" ST_");
    appendText(out, groupId);
    out.append('=');
    appendText(out, stateId);
    out.append('\n');
}

void RecordingLineFormat::appendError(QByteArray &out, double time, const QString &errorId)
{
    appendTime(out, time);
    out.append(" ERR=");
    appendText(out, errorId);
    out.append('\n');
}

void RecordingLineFormat::appendMessage(QByteArray &out, double time, const QString &text)
{
    appendTime(out, time);
    out.append(" RAW ");
    appendText(out, text);
    out.append('\n');
}

QByteArray RecordingLineFormat::referenceTime(double time)
{
    return QByteArray::number(time, 'f', TimeDecimals);
}

QByteArray RecordingLineFormat::referenceValue(double value)
{
    return QByteArray::number(value, 'g', ValuePrecision);
}

QByteArray RecordingLineFormat::referenceLine(QString line)
{
    return withoutLineBreaks(std::move(line)).toUtf8() + '\n';
}

QByteArray RecordingLineFormat::referenceValues(double time, const QMap<QString, double> &values)
{
    QString line = QString::number(time, 'f', TimeDecimals);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        line += u' ' + it.key() + u'=' + QString::number(it.value(), 'g', ValuePrecision);
    return referenceLine(line);
}

QByteArray RecordingLineFormat::referenceState(double time, const QString &groupId,
                                               const QString &stateId)
{
    return referenceLine(QString::number(time, 'f', TimeDecimals) + u" ST_"_s + groupId + u'='
                         + stateId);
}

QByteArray RecordingLineFormat::referenceError(double time, const QString &errorId)
{
    return referenceLine(QString::number(time, 'f', TimeDecimals) + u" ERR="_s + errorId);
}

QByteArray RecordingLineFormat::referenceMessage(double time, const QString &text)
{
    return referenceLine(QString::number(time, 'f', TimeDecimals) + u" RAW "_s + text);
}
