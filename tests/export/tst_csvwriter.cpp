/*
 * Checks the bytes CsvWriter sends to a QIODevice: how text is quoted, whether long tables arrive
 * complete, and how a failing device is reported. Most tests go through written(), which runs a
 * fill callback on a writer over a memory buffer and returns what arrived. The failure test uses a
 * device with limited room instead, and asks the writer for its state after finish().
 */
#include "export/csvwriter.h"
#include "protocol/numbertext.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray written(const std::function<void(CsvWriter &)> &fill)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer);
    fill(writer);
    // finish() has to run before the buffer is read, as text may still wait in the writer. On
    // failure a text no test expects is returned, so the comparison shows what went wrong.
    if (!writer.finish())
        return "write failed";
    return buffer.data();
}

// Accepts only the first limit bytes, the way a full disk does.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 limit)
        : m_limit(limit)
    {
        // QIODevice refuses writes while it is closed, so the device opens itself.
        open(QIODevice::WriteOnly);
    }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Takes what fits and then reports an error: with a limit of 1000 and 990 bytes stored, a
    // piece of 50 adds 10 bytes and returns -1.
    qint64 writeData(const char *bytes, qint64 size) override
    {
        const qint64 room = qMax<qint64>(0, m_limit - data.size());
        data.append(bytes, qMin(size, room));
        return size <= room ? size : -1;
    }

private:
    qint64 m_limit;
};

} // namespace

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
    void largeTablesArriveWhole();
    void failedWriteIsReported();
};

void TestCsvWriter::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("quoted");
    // appendQuoted wraps every text, while appendCell adds quotes only for a comma, a quote, a
    // line feed or a carriage return.
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("plain") << u"rpm"_s << "\"rpm\""_ba
                           << "rpm"_ba;
    QTest::newRow("empty") << QString() << "\"\""_ba
                           << ""_ba;
    QTest::newRow("comma") << u"Speed, front"_s << "\"Speed, front\""_ba
                           << "\"Speed, front\""_ba;
    QTest::newRow("quotes") << u"a, \"b\""_s << "\"a, \"\"b\"\"\""_ba
                            << "\"a, \"\"b\"\"\""_ba;
    // One quote becomes four: the inner one is doubled and a pair goes around it.
    QTest::newRow("only a quote") << u"\""_s << "\"\"\"\""_ba
                                  << "\"\"\"\""_ba;
    QTest::newRow("line break") << u"two\nlines"_s << "\"two\nlines\""_ba
                                << "\"two\nlines\""_ba;
    QTest::newRow("carriage return") << u"a\rb"_s << "\"a\rb\""_ba
                                     << "\"a\rb\""_ba;
    QTest::newRow("blanks stay") << u" a b "_s << "\" a b \""_ba
                                 << " a b "_ba;
    // The expected literals are split before the C because a hex escape takes as many hex digits
    // as follow, so \xb0C would be read as one number.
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
            expected +=
                NumberText::referenceTime(row * 0.5) + ',' + NumberText::referenceValue(row) + '\n';
        }
    });
    // The sizes go first, so lost or repeated rows show as two numbers; the contents are then
    // compared as a plain yes or no, since they run to millions of bytes.
    QCOMPARE(table.size(), expected.size());
    QVERIFY(table == expected);
}

void TestCsvWriter::failedWriteIsReported()
{
    LimitedDevice device(1000);
    CsvWriter writer(device);
    // The loop makes about 1.3 MB for a device with room for 1000 bytes, and goes on appending
    // after the failure. The writer must bear that and still remember the error at the end.
    for (int row = 0; row < 200000; ++row) {
        writer.appendNumber(row);
        writer.endRow();
    }
    QVERIFY(!writer.finish());
    QVERIFY(writer.hasFailed());
    // Nothing after the failed piece reaches the device.
    QCOMPARE(device.data.size(), 1000);
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
