// The dashboard's two number formats, written fast, held to the toolkit's
// own formatting of the same doubles: named cases, then random ones from
// every corner of the double range.
#include "protocol/numbertext.h"

#include <QRandomGenerator64>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Fewer under the address sanitizer, which makes each comparison with the
// toolkit's formatting some fifty times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int randomCells = 20000;
#else
// The random cell test cycles through six kinds of number, so this gives 50000 of each.
constexpr int randomCells = 300000;
#endif

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// appendTime adds to the end of its buffer, so an empty one yields the text of this number alone.
QByteArray fastTime(double t)
{
    QByteArray out;
    NumberText::appendTime(out, t);
    return out;
}

QByteArray fastValue(double v)
{
    QByteArray out;
    NumberText::appendValue(out, v);
    return out;
}

} // namespace

// Holds the fast writers to two yardsticks: texts spelled out in tables, and the output of
// referenceTime and referenceValue. The tables check the references too, directly or through the
// fast text, which is what lets the random tests compare with the references alone.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void cellsAsTheToolkitFormatsThem_data();
    void cellsAsTheToolkitFormatsThem();
    void randomCellsAsTheToolkitFormatsThem();
    void timesMatchTheReference_data();
    void timesMatchTheReference();
    void valuesMatchTheReference_data();
    void valuesMatchTheReference();
    void randomNumbersMatchTheReference();
};

void TestNumberText::cellsAsTheToolkitFormatsThem_data()
{
    // Each row gives one double and its text in both formats: six decimals for a time, at most
    // twelve significant digits for a number. An empty time means that the text is not spelled
    // out.
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("number");

    QTest::newRow("zero") << 0.0 << "0.000000"_ba
                          << "0"_ba;
    // A true zero loses its minus sign, unlike a negative number that merely rounds to zero, such
    // as -0.0000004 below.
    QTest::newRow("negative zero") << -0.0 << "0.000000"_ba
                                   << "0"_ba;
    QTest::newRow("quarter") << 0.25 << "0.250000"_ba
                             << "0.25"_ba;
    QTest::newRow("integer") << 1500.0 << "1500.000000"_ba
                             << "1500"_ba;
    QTest::newRow("small") << 0.00001 << "0.000010"_ba
                           << "1e-05"_ba;
    QTest::newRow("third") << 1.0 / 3 << "0.333333"_ba
                           << "0.333333333333"_ba;
    QTest::newRow("two thirds") << 2.0 / 3 << "0.666667"_ba
                                << "0.666666666667"_ba;
    QTest::newRow("negative") << -2.5 << "-2.500000"_ba
                              << "-2.5"_ba;
    // Sixteen nines exceed both precisions, so the carry runs through every kept digit up to 1.
    QTest::newRow("ten sums of 0.1") << 0.9999999999999999 << "1.000000"_ba
                                     << "1"_ba;
    QTest::newRow("tiny negative time") << -0.0000004 << "-0.000000"_ba
                                        << "-4e-07"_ba;
    // Exactly halfway at the last kept digit: rounded away from zero.
    QTest::newRow("time tie") << 0.0078125 << "0.007813"_ba
                              << "0.0078125"_ba;
    QTest::newRow("negative time tie") << -1.5078125 << "-1.507813"_ba
                                       << "-1.5078125"_ba;
    // Twelve digits end at the units, leaving exactly one half. Rounding half to even would give
    // 100000000000 instead.
    QTest::newRow("number tie") << 100000000000.5 << "100000000000.500000"_ba
                                << "100000000001"_ba;
    QTest::newRow("twelve digits") << 999999999999.0 << "999999999999.000000"_ba
                                   << "999999999999"_ba;
    // The whole part needs thirteen digits, one more than is kept, so the number switches to
    // exponent notation.
    QTest::newRow("thirteen digits") << 1234567890123.0 << "1234567890123.000000"_ba
                                     << "1.23456789012e+12"_ba;
    // The time would have 301 digits before the point, so it is left empty here and checked only
    // against the reference.
    QTest::newRow("huge") << 1e300 << QByteArray() << "1e+300"_ba;
    QTest::newRow("denormal") << 5e-324 << "0.000000"_ba
                              << "4.94065645841e-324"_ba;
    QTest::newRow("nan") << notANumber << "nan"_ba
                         << "nan"_ba;
    // The sign of a NaN is dropped, while that of an infinity is kept.
    QTest::newRow("negative nan") << -notANumber << "nan"_ba
                                  << "nan"_ba;
    QTest::newRow("inf") << infinity << "inf"_ba
                         << "inf"_ba;
    QTest::newRow("-inf") << -infinity << "-inf"_ba
                          << "-inf"_ba;
}

void TestNumberText::cellsAsTheToolkitFormatsThem()
{
    QFETCH(double, value);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, number);

    // Only the comparison with the literal is skipped; the one with the reference runs for every
    // row.
    if (!time.isEmpty())
        QCOMPARE(fastTime(value), time);
    QCOMPARE(fastTime(value), NumberText::referenceTime(value));
    QCOMPARE(fastValue(value), number);
    QCOMPARE(fastValue(value), NumberText::referenceValue(value));
}

// The seed is fixed, so repeated runs of one build draw the same numbers and a failure can be
// reproduced.
void TestNumberText::randomCellsAsTheToolkitFormatsThem()
{
    // Every bit pattern is a possible value; times and telemetry cluster in
    // a few decades, and ties sit on multiples of small powers of two.
    QRandomGenerator random(20250317);
    QByteArray fast;
    QByteArray reference;
    for (int i = 0; i < randomCells; ++i) {
        double value = 0.0;
        switch (i % 6) {
        case 0: {
            // Raw bits also produce NaNs, infinities and denormals, which the arithmetic in the
            // other cases hardly reaches. Copying the bytes reinterprets them without breaking the
            // aliasing rules.
            const quint64 bits = random.generate64();
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        case 1:
            value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 16));
            break;
        case 2:
            // An odd multiple of 1/128 has exactly seven decimals, the last a 5, so every odd draw
            // is a tie at the sixth decimal of a time.
            value = double(random.bounded(-1000000, 1000000)) / 128.0;
            break;
        case 3:
            // The shift leaves 53 bits, which a double holds exactly, and ldexp then only moves
            // the binary point by 1 to 60 places.
            value = std::ldexp(double(qint64(random.generate64() >> 11)), random.bounded(-60, 0));
            break;
        case 4: // as a recording holds them: at most 12 significant digits
            // Going through text gives the double nearest to a short decimal. The upper bound is
            // exclusive, so 1 to 12 digits are drawn.
            value =
                QString::number(random.generateDouble() * std::pow(10.0, random.bounded(-9, 15)),
                                'g', random.bounded(1, 13))
                    .toDouble();
            break;
        default: // recorded times: at most 6 decimals
            value = double(qint64(random.bounded(2000000000)) - 1000000000)
                    / std::pow(10.0, random.bounded(0, 7));
            break;
        }
        // The writers append, so the last round's text must go first. Resizing, unlike clear(),
        // lets the buffer be used again.
        fast.resize(0);
        NumberText::appendValue(fast, value);
        fast.append(' ');
        // The comparison is false for a NaN, so NaNs, infinities and huge values get no time. The
        // reference below must use the same condition, or the two lines would differ in shape.
        if (std::fabs(value) < 1e30)
            NumberText::appendTime(fast, value);
        reference = NumberText::referenceValue(value) + ' '
                    + (std::fabs(value) < 1e30 ? NumberText::referenceTime(value) : QByteArray());
        // Seventeen significant digits identify a double exactly, so the message is enough to turn
        // a failure into a table row.
        if (fast != reference)
            QFAIL(qPrintable(u"%1: %2 instead of %3"_s.arg(value, 0, 'g', 17)
                                 .arg(QString::fromLatin1(fast), QString::fromLatin1(reference))));
    }
}

void TestNumberText::timesMatchTheReference_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero") << 0.0 << "0.000000"_ba;
    QTest::newRow("negative zero") << -0.0 << "0.000000"_ba;
    // The subtraction leaves a small binary error, which must vanish at six decimals.
    QTest::newRow("difference of device times") << (10.049812 - 10.0) << "0.049812"_ba;
    QTest::newRow("rounds up") << 12.3456786 << "12.345679"_ba;
    QTest::newRow("rounds down") << 12.3456785 << "12.345678"_ba; // 12.34567849999...
    // 1/128 = 0.0078125 exactly: a tie, rounded away from zero.
    QTest::newRow("exact tie") << 0.0078125 << "0.007813"_ba;
    QTest::newRow("negative exact tie") << -0.0078125 << "-0.007813"_ba;
    QTest::newRow("negative rounding to zero") << -4e-7 << "-0.000000"_ba;
    QTest::newRow("negative") << -13.0 << "-13.000000"_ba;
    QTest::newRow("rounds up to a whole second") << 0.9999999 << "1.000000"_ba;
    QTest::newRow("just below the fast range") << 999999.9999994 << "999999.999999"_ba;
    QTest::newRow("a day and more") << 1234567.25 << "1234567.250000"_ba;
    // Doubles of this size lie about 0.00000024 apart, still close enough to bring back all six
    // decimals.
    QTest::newRow("unix time") << 1742221530.123456 << "1742221530.123456"_ba;
    // This is beyond the range of a 64-bit integer, yet all 22 digits of the whole part are
    // expected.
    QTest::newRow("huge") << 1e21 << "1000000000000000000000.000000"_ba;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan"_ba;
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-inf"_ba;
}

void TestNumberText::timesMatchTheReference()
{
    QFETCH(double, time);
    QFETCH(QByteArray, expected);
    // The reference is held to the literal first, so a failure here points at the yardstick or the
    // table, not at the fast writer.
    QCOMPARE(NumberText::referenceTime(time), expected);
    QCOMPARE(fastTime(time), expected);
}

void TestNumberText::valuesMatchTheReference_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("integer") << 1500.0 << "1500"_ba;
    QTest::newRow("decimal") << 21.5 << "21.5"_ba;
    QTest::newRow("small in exponent notation") << 0.00001 << "1e-05"_ba;
    // Fixed notation reaches down to an exponent of -4; the row above, at -5, is already in
    // exponent notation.
    QTest::newRow("smallest in fixed notation") << 0.0001 << "0.0001"_ba;
    QTest::newRow("small with digits") << 0.000123 << "0.000123"_ba;
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333"_ba;
    QTest::newRow("negative") << -2.5e-7 << "-2.5e-07"_ba;
    QTest::newRow("twelve digits") << 123456789012.0 << "123456789012"_ba;
    QTest::newRow("thirteen digits") << 1234567890123.0 << "1.23456789012e+12"_ba;
    QTest::newRow("1e11") << 1e11 << "100000000000"_ba;
    // Twelve digits still fit 1e11 in fixed notation; 1e12 would need a thirteenth. Trailing zeros
    // of the mantissa are dropped.
    QTest::newRow("1e12") << 1e12 << "1e+12"_ba;
    QTest::newRow("large") << 1.5e20 << "1.5e+20"_ba;
    QTest::newRow("three-digit exponent") << 1e-300 << "1e-300"_ba;
    QTest::newRow("negative zero") << -0.0 << "0"_ba;
    // A tie at the twelfth digit is rounded away from zero.
    QTest::newRow("tie") << 100000000000.5 << "100000000001"_ba;
    // The nearest double lies just below the decimal tie, so the text is rounded down and no carry
    // happens. Rounding the decimal as written would give 100000.
    QTest::newRow("carry into a new digit") << 99999.99999995 << "99999.9999999"_ba;
    // Here the dropped digits are 95, so the carry passes through all the nines and adds a digit
    // before the point.
    QTest::newRow("rounds to a power of ten") << 9.9999999999995 << "10"_ba;
    QTest::newRow("sum of decimals") << 0.1 + 0.2 << "0.3"_ba;
    QTest::newRow("smallest denormal") << 5e-324 << "4.94065645841e-324"_ba;
    // Denormals have fewer bits, but at this size they still resolve about thirteen digits, enough
    // for the twelve kept.
    QTest::newRow("denormal") << 1.5e-310 << "1.5e-310"_ba;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan"_ba;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "inf"_ba;
}

void TestNumberText::valuesMatchTheReference()
{
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(NumberText::referenceValue(value), expected);
    QCOMPARE(fastValue(value), expected);
}

void TestNumberText::randomNumbersMatchTheReference()
{
    QRandomGenerator64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Every magnitude, device-like decimals, integers and dyadic
        // fractions (which hold the exact ties).
        double v = (random.generateDouble() * 2 - 1) * std::pow(10.0, int(random.bounded(40)) - 20);
        // Remainder 0 has no case and keeps the number as drawn, below 1e19 in magnitude.
        switch (i % 4) {
        case 1:
            // Small negative draws become -0.0 here, which must be written without a sign.
            v = std::round(v * 1000) / 1000;
            break;
        case 2:
            // The steps are 0.0000005, so odd draws fall on or right beside a tie at the sixth
            // decimal, where the exact value of the double decides the rounding.
            v = double(qint64(random.bounded(Q_UINT64_C(20000000000000)))) / 2e6;
            break;
        case 3:
            // The integer stays below 2^53 and the divisor is a power of two up to 8192, so the
            // quotient is exact.
            v = double(qint64(random.bounded(Q_UINT64_C(20000000000000))))
                / double(1 << random.bounded(14));
            break;
        }
        const QByteArray value = fastValue(v);
        if (value != NumberText::referenceValue(v))
            QFAIL(qPrintable(u"value %1: %2 instead of %3"_s.arg(v, 0, 'g', 17)
                                 .arg(QString::fromLatin1(value),
                                      QString::fromLatin1(NumberText::referenceValue(v)))));
        // No size limit is needed as in the random cell test: every number here is finite and has
        // at most 19 digits before the point.
        const QByteArray time = fastTime(v);
        if (time != NumberText::referenceTime(v))
            QFAIL(qPrintable(u"time %1: %2 instead of %3"_s.arg(v, 0, 'g', 17)
                                 .arg(QString::fromLatin1(time),
                                      QString::fromLatin1(NumberText::referenceTime(v)))));
    }
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
