#include "numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int timeDecimals = 6;
constexpr int valuePrecision = 12;

// Most numbers are written in two steps:
//
// 1. Scale to an integer of the digits kept (6 decimals, or 12 significant
//    digits) and round that: one multiplication by an exact power of ten,
//    so the product is off by half a unit in its last place at most. When
//    it lies farther than that from a rounding boundary, the rounded
//    integer is the correctly rounded text, as the toolkit writes it.
// 2. Otherwise (close to a tie, outside the plain fixed-notation range,
//    subnormal) std::to_chars with the same precision, which rounds
//    correctly as the toolkit does, except for exact ties at the last digit
//    kept (the toolkit rounds them away from zero, to_chars to even): those
//    go to the toolkit itself, as do the non-finite values.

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

// A double lies exactly halfway between two 6-decimal numbers only when it
// is an odd multiple of 1/128 (k + 1/2 millionths with 5^6 dividing the
// numerator): scaling by 128 is exact, so this test is too.
bool isFixed6Tie(double v)
{
    const double scaled = v * 128.0;
    return scaled == std::floor(scaled) && std::fmod(scaled, 2.0) != 0.0;
}

char *copyReference(char *out, const QByteArray &text)
{
    std::memcpy(out, text.constData(), size_t(text.size()));
    return out + text.size();
}

// Between 1e-4 and 1e12 the 12-digit text is in fixed notation. Null when
// the value is outside that range or too close to a rounding boundary.
char *writePlainValue(char *out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e12))
        return nullptr;
    // The power of ten that brings the magnitude to 12 integer digits:
    // the first of 1e11, 1e10, ... 1e-4 that is not above it gives the
    // number of decimals. The digit count check below catches a threshold
    // that is not exactly a power of ten.
    const double *threshold = std::lower_bound(
        std::begin(digitThresholds), std::end(digitThresholds), magnitude, std::greater<double>());
    int decimals = int(threshold - std::begin(digitThresholds));
    qint64 digits = roundScaled(magnitude * powersOfTen[decimals]);
    if (digits < 100000000000 || digits >= 1000000000000)
        return nullptr;
    while (decimals > 0 && digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }
    char text[24];
    const int count = int(std::to_chars(text, text + sizeof text, quint64(digits)).ptr - text);
    char *p = out;
    if (value < 0)
        *p++ = '-';
    if (decimals == 0) {
        std::memcpy(p, text, size_t(count));
        return p + count;
    }
    if (count > decimals) {
        std::memcpy(p, text, size_t(count - decimals));
        p += count - decimals;
        *p++ = '.';
        std::memcpy(p, text + count - decimals, size_t(decimals));
        return p + decimals;
    }
    *p++ = '0';
    *p++ = '.';
    for (int i = count; i < decimals; ++i)
        *p++ = '0';
    std::memcpy(p, text, size_t(count));
    return p + count;
}

} // namespace

void NumberText::appendTime(QByteArray &out, double seconds)
{
    if (seconds == 0.0) { // also -0.0, written without its sign
        out.append("0.000000");
        return;
    }
    if (std::fabs(seconds) < 1e9) {
        const qint64 micros = roundScaled(std::fabs(seconds) * 1e6);
        if (micros >= 0) {
            // Sign, up to 9 integer digits, the point and 6 decimals.
            char text[24];
            char *p = text;
            if (seconds < 0)
                *p++ = '-'; // "-0.000000" too, as the toolkit writes it
            p = std::to_chars(p, p + 10, micros / 1000000).ptr;
            *p++ = '.';
            qint64 fraction = micros % 1000000;
            for (int i = timeDecimals - 1; i >= 0; --i) {
                p[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            out.append(text, p + timeDecimals - text);
            return;
        }
    }
    if (!std::isfinite(seconds) || isFixed6Tie(seconds)) {
        out.append(referenceTime(seconds));
        return;
    }
    // 309 integer digits at most, a point and 6 decimals.
    char text[330];
    const auto result =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, timeDecimals);
    out.append(text, result.ptr - text);
}

char *NumberText::writeValue(char *out, double value)
{
    if (value == 0.0) { // also -0.0, written "0"
        *out = '0';
        return out + 1;
    }
    // Raw counts, the usual device values, are written as integers.
    if (std::fabs(value) < 1e12 && value == std::trunc(value))
        return std::to_chars(out, out + MaxValueLength, qint64(value)).ptr;
    if (char *end = writePlainValue(out, value))
        return end;
    if (!std::isfinite(value))
        return copyReference(out, referenceValue(value));
    // 13 significant digits tell whether the 12-digit rounding is a tie:
    // only then does the 13th digit read 5.
    char text[40];
    const auto digits13 = std::to_chars(text, text + sizeof text, value,
                                        std::chars_format::scientific, valuePrecision);
    const char *exponent = std::find(text, digits13.ptr, 'e');
    if (exponent[-1] == '5')
        return copyReference(out, referenceValue(value));
    return std::to_chars(out, out + MaxValueLength, value, std::chars_format::general,
                         valuePrecision)
        .ptr;
}

void NumberText::appendValue(QByteArray &out, double value)
{
    const qsizetype start = out.size();
    out.resize(start + MaxValueLength);
    out.resize(writeValue(out.data() + start, value) - out.constData());
}

QByteArray NumberText::referenceTime(double seconds)
{
    return QByteArray::number(seconds, 'f', timeDecimals);
}

QByteArray NumberText::referenceValue(double value)
{
    return QByteArray::number(value, 'g', valuePrecision);
}
