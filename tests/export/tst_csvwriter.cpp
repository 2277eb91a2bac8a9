/*
 * Checks the text of CSV cells and how the writer deals with its device. Cells are written into
 * memory and compared with literal text and with the writer's reference functions, first for
 * chosen edge cases, then for a large seeded mix of numbers. The remaining tests cover quoting, a
 * table larger than the writer's buffer and a device that runs full.
 */
#include "export/csvwriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Fewer under the address sanitizer, which makes each cell's comparison
// with the toolkit's formatting some fifty times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int randomCells = 20000;
#else
constexpr int randomCells = 300000;
#endif
} // namespace

namespace {

// Lets fill add cells and returns the bytes. The buffer is read after finish(), as the writer may
// still hold the last piece until then.
QByteArray written(const std::function<void(CsvWriter &)> &fill)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer);
    fill(writer);
    if (!writer.finish())
        return "write failed";
    return buffer.data();
}

QByteArray timeCell(double seconds)
{
    return written([seconds](CsvWriter &w) { w.appendTime(seconds); });
}

QByteArray numberCell(double value)
{
    return written([value](CsvWriter &w) { w.appendNumber(value); });
}

// Accepts only the first limit bytes, the way a full disk does.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 limit)
        : m_limit(limit)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        // Takes what fits and still reports failure. With a limit of 1000 and 700 bytes held, a
        // piece of 900 adds 300 and returns -1; once full, the room is 0 and nothing more is
        // added.
        const qint64 room = qMax<qint64>(0, m_limit - data.size());
        data.append(bytes, qMin(size, room));
        return size <= room ? size : -1;
    }

private:
    qint64 m_limit;
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void cellsAsTheToolkitFormatsThem_data();
    void cellsAsTheToolkitFormatsThem();
    void randomCellsAsTheToolkitFormatsThem();
    void quoting_data();
    void quoting();
    void largeTablesArriveWhole();
    void failedWriteIsReported();
};

void TestCsvWriter::cellsAsTheToolkitFormatsThem_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("number");

    QTest::newRow("zero") << 0.0 << "0.000000"_ba
                          << "0"_ba;
    QTest::newRow("negative zero") << -0.0 << "0.000000"_ba
                                   << "0"_ba;
    QTest::newRow("quarter") << 0.25 << "0.250000"_ba
                             << "0.25"_ba;
    QTest::newRow("integer") << 1500.0 << "1500.000000"_ba
                             << "1500"_ba;
    // Numbers follow the %g style with 12 significant digits and so turn to an exponent here,
    // while times keep six decimals at any size.
    QTest::newRow("small") << 0.00001 << "0.000010"_ba
                           << "1e-05"_ba;
    QTest::newRow("third") << 1.0 / 3 << "0.333333"_ba
                           << "0.333333333333"_ba;
    QTest::newRow("two thirds") << 2.0 / 3 << "0.666667"_ba
                                << "0.666666666667"_ba;
    QTest::newRow("negative") << -2.5 << "-2.500000"_ba
                              << "-2.5"_ba;
    // The carry runs through every digit, up into the one before the point.
    QTest::newRow("ten sums of 0.1") << 0.9999999999999999 << "1.000000"_ba
                                     << "1"_ba;
    // A value that merely rounds to zero keeps its sign, unlike the negative zero above.
    QTest::newRow("tiny negative time") << -0.0000004 << "-0.000000"_ba
                                        << "-4e-07"_ba;
    // Exactly halfway at the last kept digit: rounded away from zero.
    QTest::newRow("time tie") << 0.0078125 << "0.007813"_ba
                              << "0.0078125"_ba;
    QTest::newRow("negative time tie") << -1.5078125 << "-1.507813"_ba
                                       << "-1.5078125"_ba;
    // Twelve digits stand before the point, so the half is the thirteenth and decides the rounding
    // of the number. The time still has room for it.
    QTest::newRow("number tie") << 100000000000.5 << "100000000000.500000"_ba
                                << "100000000001"_ba;
    QTest::newRow("twelve digits") << 999999999999.0 << "999999999999.000000"_ba
                                   << "999999999999"_ba;
    QTest::newRow("thirteen digits") << 1234567890123.0 << "1234567890123.000000"_ba
                                     << "1.23456789012e+12"_ba;
    // The time would be 301 digits long. The empty column skips the literal comparison, and the
    // one with the reference still runs.
    QTest::newRow("huge") << 1e300 << QByteArray() << "1e+300"_ba;
    QTest::newRow("denormal") << 5e-324 << "0.000000"_ba
                              << "4.94065645841e-324"_ba;
    QTest::newRow("nan") << notANumber << "nan"_ba
                         << "nan"_ba;
    // The sign of a NaN is dropped, that of an infinity is kept.
    QTest::newRow("negative nan") << -notANumber << "nan"_ba
                                  << "nan"_ba;
    QTest::newRow("inf") << infinity << "inf"_ba
                         << "inf"_ba;
    QTest::newRow("-inf") << -infinity << "-inf"_ba
                          << "-inf"_ba;
}

void TestCsvWriter::cellsAsTheToolkitFormatsThem()
{
    QFETCH(double, value);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, number);

    if (!time.isEmpty())
        QCOMPARE(timeCell(value), time);
    QCOMPARE(timeCell(value), CsvWriter::referenceTime(value));
    QCOMPARE(numberCell(value), number);
    // Holding the reference to the same literals matters for the random test, which has nothing
    // else to compare with.
    QCOMPARE(numberCell(value), CsvWriter::referenceNumber(value));
}

void TestCsvWriter::randomCellsAsTheToolkitFormatsThem()
{
    // Every bit pattern is a possible value; times and telemetry cluster in
    // a few decades, and ties sit on multiples of small powers of two.
    QRandomGenerator random(20250317);
    QByteArray fast;
    QByteArray reference;
    for (int i = 0; i < randomCells; ++i) {
        double value = 0.0;
        // Takes the six kinds of value in turn, 50000 of each at the full count.
        switch (i % 6) {
        case 0: {
            const quint64 bits = random.generate64();
            // Copies the bits unchanged, so NaNs, infinities and denormals turn up as well.
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        case 1:
            value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 16));
            break;
        case 2:
            // An odd multiple of 1/128 has exactly seven decimals, the last one a 5, as in 1/128 =
            // 0.0078125. That is a tie at the sixth decimal, so about half of these values test
            // the rounding of times.
            value = double(random.bounded(-1000000, 1000000)) / 128.0;
            break;
        case 3:
            // The shift leaves 53 bits, which a double holds exactly, and scaling by a power of
            // two adds no rounding.
            value = std::ldexp(double(qint64(random.generate64() >> 11)), random.bounded(-60, 0));
            break;
        case 4: // as a recording holds them: at most 12 significant digits
            value =
                QString::number(random.generateDouble() * std::pow(10.0, random.bounded(-9, 15)),
                                'g', random.bounded(1, 13))
                    .toDouble();
            break;
        default: // recorded times: at most 6 decimals
            // Up to a billion either way, divided by 1 to 1000000, since the upper bound of the
            // exponent is left out.
            value = double(qint64(random.bounded(2000000000)) - 1000000000)
                    / std::pow(10.0, random.bounded(0, 7));
            break;
        }
        fast = written([value](CsvWriter &w) {
            w.appendNumber(value);
            w.append(' ');
            // Fixed decimals get longer with every decade, so huge values are left out. NaN fails
            // the comparison too and gets no time cell. The reference below needs the same
            // condition, or the two texts would differ.
            if (std::fabs(value) < 1e30)
                w.appendTime(value);
        });
        reference = CsvWriter::referenceNumber(value) + ' '
                    + (std::fabs(value) < 1e30 ? CsvWriter::referenceTime(value) : QByteArray());
        // The message is built just for a mismatch, which keeps the loop quick. Its 17 digits are
        // enough to get the same double back.
        if (fast != reference)
            QFAIL(qPrintable(u"%1: %2 instead of %3"_s.arg(value, 0, 'g', 17)
                                 .arg(QString::fromLatin1(fast), QString::fromLatin1(reference))));
    }
}

// The quoted column is the text with quotes forced, the cell column has them just where the
// content needs them: for a comma, a quote or a line break of either kind. A quote inside is
// doubled, so a, "b" becomes "a, ""b""".
void TestCsvWriter::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("quoted");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("plain") << u"rpm"_s << "\"rpm\""_ba
                           << "rpm"_ba;
    QTest::newRow("empty") << QString() << "\"\""_ba
                           << ""_ba;
    QTest::newRow("comma") << u"Speed, front"_s << "\"Speed, front\""_ba
                           << "\"Speed, front\""_ba;
    QTest::newRow("quotes") << u"a, \"b\""_s << "\"a, \"\"b\"\"\""_ba
                            << "\"a, \"\"b\"\"\""_ba;
    QTest::newRow("only a quote") << u"\""_s << "\"\"\"\""_ba
                                  << "\"\"\"\""_ba;
    QTest::newRow("line break") << u"two\nlines"_s << "\"two\nlines\""_ba
                                << "\"two\nlines\""_ba;
    QTest::newRow("carriage return") << u"a\rb"_s << "\"a\rb\""_ba
                                     << "\"a\rb\""_ba;
    QTest::newRow("blanks stay") << u" a b "_s << "\" a b \""_ba
                                 << " a b "_ba;
    // The literals are split before the C because it is a hex digit too and would be read as part
    // of the escape.
    QTest::newRow("utf-8") << u"Drehzahl \u00b0C"_s
                           << "\"Drehzahl \xc2\xb0"
                              "C\""_ba
                           << "Drehzahl \xc2\xb0"
                              "C"_ba;
}

void TestCsvWriter::quoting()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, quoted);
    QFETCH(QByteArray, cell);

    QCOMPARE(written([&](CsvWriter &w) { w.appendQuoted(text); }), quoted);
    QCOMPARE(written([&](CsvWriter &w) { w.appendCell(text); }), cell);
}

void TestCsvWriter::largeTablesArriveWhole()
{
    // Several buffers' worth of rows: every row, in order, once.
    QByteArray expected;
    const QByteArray table = written([&expected](CsvWriter &w) {
        for (int row = 0; row < 300000; ++row) {
            w.appendTime(row * 0.5);
            w.append(',');
            w.appendNumber(row);
            w.endRow();
            // Built in the same loop as the table, so a lost, repeated or swapped row shows up as
            // a difference.
            expected +=
                CsvWriter::referenceTime(row * 0.5) + ',' + CsvWriter::referenceNumber(row) + '\n';
        }
    });
    // Sizes first: two numbers tell more about a lost piece than the plain yes or no of the next
    // line.
    QCOMPARE(table.size(), expected.size());
    QVERIFY(table == expected);
}

void TestCsvWriter::failedWriteIsReported()
{
    LimitedDevice device(1000);
    CsvWriter writer(device);
    // About 1.3 MB for a device that takes 1000 bytes. The loop doesn't look at the writer's
    // state, so adding rows after the failure must do no harm.
    for (int row = 0; row < 200000; ++row) {
        writer.appendNumber(row);
        writer.endRow();
    }
    QVERIFY(!writer.finish());
    // The failure can still be asked for after finish() has returned it.
    QVERIFY(writer.hasFailed());
    // Nothing after the failed piece reaches the device.
    QCOMPARE(device.data.size(), 1000);
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
