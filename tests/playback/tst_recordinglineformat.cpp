/*
 * Checks the text that RecordingLineFormat writes for a recording, down to the last digit. The
 * append functions add to a buffer, and for each there is a reference function that returns the
 * same text. The tables compare both with a written-out result, so a mistake shared by the two
 * still shows. The last test has no expected texts and compares the two with each other over many
 * random numbers.
 */
#include "playback/recordinglineformat.h"

#include <QRandomGenerator64>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Starts from an empty buffer, so the result is just the number and can be compared with the text
// from referenceTime().
QByteArray fastTime(double t)
{
    QByteArray out;
    RecordingLineFormat::appendTime(out, t);
    return out;
}

QByteArray fastValue(double v)
{
    QByteArray out;
    RecordingLineFormat::appendValue(out, v);
    return out;
}

} // namespace

class TestRecordingLineFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void timesMatchTheReference_data();
    void timesMatchTheReference();
    void valuesMatchTheReference_data();
    void valuesMatchTheReference();
    void randomNumbersMatchTheReference();
};

void TestRecordingLineFormat::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("expected");

    // The row keeps its own copy of the text, so the buffer can be cleared and used again for the
    // next one.
    const auto row = [](const char *name, const QByteArray &fast, const QByteArray &reference,
                        const QByteArray &expected) {
        QTest::newRow(name) << fast << reference << expected;
    };
    // QMap sorts by code unit, which puts capitals first: Rpm comes before rpm. One third shows
    // the limit of twelve significant digits.
    const QMap<QString, double> frame{{u"temp"_s, 21.5}, {u"rpm"_s, 1500}, {u"Rpm"_s, 1.0 / 3}};
    QByteArray out;
    RecordingLineFormat::appendValues(out, 0.0, frame);
    row("values in name order", out, RecordingLineFormat::referenceValues(0.0, frame),
        "0.000000 Rpm=0.333333333333 rpm=1500 temp=21.5\n");

    // Needed before each new line, because the append functions add to what the buffer already
    // holds.
    out.clear();
    // The state itself contains an equals sign, which is written unchanged; only the first one in
    // the line separates the group from the state.
    RecordingLineFormat::appendState(out, 0.049812, u"motor"_s, u"RUN=2"_s);
    row("state", out, RecordingLineFormat::referenceState(0.049812, u"motor"_s, u"RUN=2"_s),
        "0.049812 ST_motor=RUN=2\n");

    out.clear();
    RecordingLineFormat::appendError(out, -1.5, u"E12"_s);
    row("error at a negative time", out, RecordingLineFormat::referenceError(-1.5, u"E12"_s),
        "-1.500000 ERR=E12\n");

    out.clear();
    // The time has seven decimals and is rounded to six, 0.200117.
    RecordingLineFormat::appendMessage(out, 0.2001174, u"boot complete ready"_s);
    row("message", out, RecordingLineFormat::referenceMessage(0.2001174, u"boot complete ready"_s),
        "0.200117 RAW boot complete ready\n");

    const QString unicode = u"Dr\u00fcck \u00b0C \ufffd"_s;
    out.clear();
    RecordingLineFormat::appendMessage(out, 1, unicode);
    row("message as UTF-8", out, RecordingLineFormat::referenceMessage(1, unicode),
        "1.000000 RAW " + unicode.toUtf8() + '\n');

    const QMap<QString, double> unicodeName{{u"\u00f6l"_s, 2}, {u"a"_s, 1}};
    out.clear();
    RecordingLineFormat::appendValues(out, 1, unicodeName);
    row("value name as UTF-8", out, RecordingLineFormat::referenceValues(1, unicodeName),
        "1.000000 a=1 " + u"\u00f6l"_s.toUtf8() + "=2\n");

    // One event stays one line of the file, whatever a caller hands in.
    out.clear();
    // Each line break becomes one space, also at the end of the text, so the line ends in a space
    // before its own newline.
    RecordingLineFormat::appendMessage(out, 2, u"two\nlines\r"_s);
    row("line breaks in a text", out, RecordingLineFormat::referenceMessage(2, u"two\nlines\r"_s),
        "2.000000 RAW two lines \n");
    out.clear();
    // Here the breaks stand beside a character that takes two bytes in UTF-8, which has to come
    // through whole.
    RecordingLineFormat::appendState(out, 2, u"g\u00e9\n"_s, u"a\rb"_s);
    row("line breaks in UTF-8 ids", out,
        RecordingLineFormat::referenceState(2, u"g\u00e9\n"_s, u"a\rb"_s),
        "2.000000 ST_g" + u"\u00e9"_s.toUtf8() + " =a b\n");
}

// Tests line and reference separately against the expected text, so a failure tells which of the
// two is wrong.
void TestRecordingLineFormat::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, expected);
    QCOMPARE(line, expected);
    QCOMPARE(reference, expected);
}

void TestRecordingLineFormat::timesMatchTheReference_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero") << 0.0 << "0.000000"_ba;
    QTest::newRow("negative zero") << -0.0 << "0.000000"_ba;
    // The subtraction leaves a tiny binary error far below the sixth decimal, which must not reach
    // the text.
    QTest::newRow("difference of device times") << (10.049812 - 10.0) << "0.049812"_ba;
    QTest::newRow("rounds up") << 12.3456786 << "12.345679"_ba;
    QTest::newRow("rounds down") << 12.3456785 << "12.345678"_ba; // 12.34567849999...
    // 1/128 = 0.0078125 exactly: a tie, rounded away from zero.
    QTest::newRow("exact tie") << 0.0078125 << "0.007813"_ba;
    QTest::newRow("negative exact tie") << -0.0078125 << "-0.007813"_ba;
    // The minus sign stays when a negative time rounds to zero, while -0.0 itself is written
    // without one.
    QTest::newRow("negative rounding to zero") << -4e-7 << "-0.000000"_ba;
    QTest::newRow("negative") << -13.0 << "-13.000000"_ba;
    // Rounding the decimals carries over into the seconds, so the two parts cannot be rounded
    // independently.
    QTest::newRow("rounds up to a whole second") << 0.9999999 << "1.000000"_ba;
    // Rounds down, as the seventh decimal is 4. Rounding up would give 1000000.000000, with one
    // digit more before the point.
    QTest::newRow("just below the fast range") << 999999.9999994 << "999999.999999"_ba;
    QTest::newRow("a day and more") << 1234567.25 << "1234567.250000"_ba;
    // Doubles of this size lie about 0.00000024 apart, close enough for six decimals to survive.
    QTest::newRow("unix time") << 1742221530.123456 << "1742221530.123456"_ba;
    QTest::newRow("huge") << 1e21 << "1000000000000000000000.000000"_ba;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan"_ba;
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-inf"_ba;
}

void TestRecordingLineFormat::timesMatchTheReference()
{
    QFETCH(double, time);
    QFETCH(QByteArray, expected);
    QCOMPARE(RecordingLineFormat::referenceTime(time), expected);
    QCOMPARE(fastTime(time), expected);
}

void TestRecordingLineFormat::valuesMatchTheReference_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("integer") << 1500.0 << "1500"_ba;
    QTest::newRow("decimal") << 21.5 << "21.5"_ba;
    // Together with the next row this marks the lower end of fixed notation: 0.0001 is written
    // out, and anything with a smaller exponent gets one of at least two digits.
    QTest::newRow("small in exponent notation") << 0.00001 << "1e-05"_ba;
    QTest::newRow("smallest in fixed notation") << 0.0001 << "0.0001"_ba;
    QTest::newRow("small with digits") << 0.000123 << "0.000123"_ba;
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333"_ba;
    QTest::newRow("negative") << -2.5e-7 << "-2.5e-07"_ba;
    QTest::newRow("twelve digits") << 123456789012.0 << "123456789012"_ba;
    // One digit more than is kept: the thirteenth, a 3, is rounded off and the number moves to
    // exponent notation.
    QTest::newRow("thirteen digits") << 1234567890123.0 << "1.23456789012e+12"_ba;
    // This row and the next mark the upper end: 1e11 has twelve digits and is written out, 1e12
    // would need thirteen.
    QTest::newRow("1e11") << 1e11 << "100000000000"_ba;
    QTest::newRow("1e12") << 1e12 << "1e+12"_ba;
    QTest::newRow("large") << 1.5e20 << "1.5e+20"_ba;
    QTest::newRow("three-digit exponent") << 1e-300 << "1e-300"_ba;
    QTest::newRow("negative zero") << -0.0 << "0"_ba;
    // A tie at the twelfth digit is rounded away from zero.
    QTest::newRow("tie") << 100000000000.5 << "100000000001"_ba;
    // The nearest double lies just below the halfway point, so the twelve digits stay as they are
    // and do not become 100000.
    QTest::newRow("carry into a new digit") << 99999.99999995 << "99999.9999999"_ba;
    // Here rounding to twelve digits runs through all the nines, gives 10, and the zeros after the
    // point are dropped.
    QTest::newRow("rounds to a power of ten") << 9.9999999999995 << "10"_ba;
    QTest::newRow("sum of decimals") << 0.1 + 0.2 << "0.3"_ba;
    // The nearest double to 5e-324 is about 4.94e-324, and twelve digits show that difference.
    QTest::newRow("smallest denormal") << 5e-324 << "4.94065645841e-324"_ba;
    QTest::newRow("denormal") << 1.5e-310 << "1.5e-310"_ba;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan"_ba;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "inf"_ba;
}

void TestRecordingLineFormat::valuesMatchTheReference()
{
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(RecordingLineFormat::referenceValue(value), expected);
    QCOMPARE(fastValue(value), expected);
}

void TestRecordingLineFormat::randomNumbersMatchTheReference()
{
    // A fixed seed, so that a number reported as failing turns up again in the next run.
    QRandomGenerator64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Every magnitude, device-like decimals, integers and dyadic
        // fractions (which hold the exact ties).
        double v = (random.generateDouble() * 2 - 1) * std::pow(10.0, int(random.bounded(40)) - 20);
        // A remainder of 0 has no case and keeps v as drawn, with a power of ten from -20 to 19.
        switch (i % 4) {
        case 1:
            // Rounds to three decimals. Small numbers become zero, with the minus sign kept when v
            // was negative.
            v = std::round(v * 1000) / 1000;
            break;
        case 2:
            // Steps of 0.0000005 up to 10 million, so every odd count falls halfway between two
            // times of six decimals, as near as a double can hold it.
            v = double(qint64(random.bounded(Q_UINT64_C(20000000000000)))) / 2e6;
            break;
        case 3:
            // Divides by a power of two from 1 to 8192, which is exact in a double. A divisor of 1
            // gives whole numbers, and one of 128 can give true ties such as 0.0078125.
            v = double(qint64(random.bounded(Q_UINT64_C(20000000000000))))
                / double(1 << random.bounded(14));
            break;
        }
        const QByteArray value = fastValue(v);
        // Compared by hand so that the message can name the number; seventeen digits are enough to
        // identify a double exactly.
        if (value != RecordingLineFormat::referenceValue(v))
            QFAIL(
                qPrintable(u"value %1: %2 instead of %3"_s.arg(v, 0, 'g', 17)
                               .arg(QString::fromLatin1(value),
                                    QString::fromLatin1(RecordingLineFormat::referenceValue(v)))));
        // The same number is also formatted as a time, so the time format meets negative and very
        // large input too.
        const QByteArray time = fastTime(v);
        if (time != RecordingLineFormat::referenceTime(v))
            QFAIL(qPrintable(u"time %1: %2 instead of %3"_s.arg(v, 0, 'g', 17)
                                 .arg(QString::fromLatin1(time),
                                      QString::fromLatin1(RecordingLineFormat::referenceTime(v)))));
    }
}

QTEST_GUILESS_MAIN(TestRecordingLineFormat)
#include "tst_recordinglineformat.moc"
