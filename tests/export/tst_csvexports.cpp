/*
 * Checks the CSV exports of signals and events, both in the bytes they write and in how they stop
 * early. Fixture recordings are exported into memory and compared with stored tables, while random
 * recordings are compared with a table that a plain second implementation builds from the same
 * options. The remaining tests pass a progress callback or a device that refuses writes, and look
 * at when the export gives up. Helpers that cannot load a fixture end the whole run, so the tests
 * use their results unchecked.
 */
#include "exportcases.h"

#include "common/testfiles.h"

#include "export/eventscsvexport.h"
#include "export/signalscsvexport.h"
#include "playback/recordingbuilder.h"
#include "playback/recordingreader.h"
#include "protocol/numbertext.h"
#include "signals/signaldefinitions.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// Lets the data tables carry whole case structs from newRow() to QFETCH.
Q_DECLARE_METATYPE(SignalsExportCase)
Q_DECLARE_METATYPE(EventsExportCase)

namespace {

// Ends the run through qFatal when the file cannot be read, so the dereference at the end has a
// value.
Recording fixtureRecording(const QString &folder)
{
    const std::optional<Recording> recording =
        RecordingReader::readFile(exportFixture(folder, u"recording.rec"_s));
    if (!recording)
        qFatal("cannot read the recording of %s", qPrintable(folder));
    return *recording;
}

// The caller owns the result and must keep it alive during the export, because Options takes a raw
// pointer to it.
std::unique_ptr<SignalDefinitions> fixtureDefinitions(const QString &folder)
{
    auto definitions =
        std::make_unique<SignalDefinitions>(exportFixture(folder, u"dashboard_signals.def"_s));
    if (!definitions->parse())
        qFatal("cannot read the definitions of %s", qPrintable(folder));
    return definitions;
}

// Runs one export into memory. A failed export gives a fixed text instead of the partial table, so
// a comparison shows the failure and not a puzzling difference.
QByteArray exported(const std::function<bool(QIODevice &)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return "export failed";
    return buffer.data();
}

// The table as the rules put it, one full value snapshot per line and a
// held map for resampling: slow, plain, and independent of the cursors.
QByteArray referenceSignalsTable(const Recording &recording,
                                 const SignalsCsvExport::Options &options)
{
    QByteArray table = "time";
    for (const QString &title : SignalsCsvExport::columnTitles(options))
        table += ',' + title.toUtf8();
    table += '\n';
    const auto row = [&](double time, const QMap<QString, double> &values) {
        table += NumberText::referenceTime(time);
        for (const QString &name : options.signalNames) {
            // A name missing from the row's values becomes NaN, which then takes the same path
            // through mapping and formatting as a number.
            double value = values.value(name, std::nan(""));
            if (options.applyMappings && options.definitions)
                value = options.definitions->toPhysical(name, value);
            table += ',' + NumberText::referenceValue(value);
        }
        table += '\n';
    };
    if (options.rateHz <= 0) {
        for (int f = 0; f < recording.frameCount(); ++f)
            row(recording.timeSec(f), recording.frame(f).values);
        return table;
    }
    QMap<QString, double> held;
    // Resampling starts at the first frame's time, so a positive rate needs a recording with at
    // least one frame.
    double time = recording.timeSec(0);
    int next = 0;
    for (;;) {
        // Takes over the frames in file order up to the sample time, later values replacing
        // earlier ones. With frames at 0, 0.3 and 1.2 s and 2 Hz, the row at 0.5 includes the
        // second frame, and the row at 1.5 takes the third and ends the table. A frame whose time
        // goes back waits behind the ones before it: with 0, 1 and 0.4 s the last is taken at 1 s.
        for (; next < recording.frameCount() && time >= recording.timeSec(next); ++next)
            held.insert(recording.frame(next).values);
        row(time, held);
        if (next == recording.frameCount())
            return table;
        // Steps are added up, not computed as index / rate, because rounding decides which row a
        // frame falls into. Ten additions of 0.1 to 0 give slightly less than 1, so a frame at
        // exactly 1 s first shows in the row after.
        time += 1.0 / options.rateHz;
    }
}

// Signals that start late, lines of events only, times that go back now
// and then, and values from every decade.
Recording randomRecording(QRandomGenerator &random, int frames)
{
    RecordingBuilder builder;
    double time = 0.0;
    for (int f = 0; f < frames; ++f) {
        // About one step in ten goes back by less than 0.5 s; the others go forward by less than
        // 0.3 s.
        time += random.bounded(10) == 0 ? -random.bounded(0.5) : random.bounded(0.3);
        builder.addFrame(time);
        // Each signal is left out of about a third of the frames. The exponent spreads the sizes:
        // s0 stays within 0.00005 of zero, s5 within 500000.
        for (int s = 0; s < 6; ++s) {
            if (random.bounded(3) == 0)
                builder.setValue(u"s%1"_s.arg(s),
                                 (random.generateDouble() - 0.5) * std::pow(10.0, s * 2 - 4));
        }
        if (random.bounded(5) == 0)
            builder.addError(u"E%1"_s.arg(random.bounded(3)));
    }
    return builder.finish();
}

// Refuses every write, as a vanished drive does, and counts the attempts.
class RefusingDevice : public QIODevice
{
public:
    // QIODevice passes a write on to writeData() only when the device is open.
    RefusingDevice() { open(QIODevice::WriteOnly); }
    int attempts = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        ++attempts;
        return -1;
    }
};

} // namespace

// A slot ending in _data fills the table for the slot it is named after, which then runs once per
// row.
class TestCsvExports : public QObject
{
    Q_OBJECT

private slots:
    void signalsFixtures_data();
    void signalsFixtures();
    void signalsAsTheRulesPutThem_data();
    void signalsAsTheRulesPutThem();
    void eventsFixtures_data();
    void eventsFixtures();
    void hugeTimesEndTheTable();
    void cancelAndFailedWrites_data();
    void cancelAndFailedWrites();
    void checksComeByBytesNotRows_data();
    void checksComeByBytesNotRows();
};

void TestCsvExports::signalsFixtures_data()
{
    QTest::addColumn<SignalsExportCase>("exportCase");
    for (const SignalsExportCase &c : signalsExportCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

void TestCsvExports::signalsFixtures()
{
    QFETCH(SignalsExportCase, exportCase);
    const Recording recording = fixtureRecording(exportCase.folder);
    const std::unique_ptr<SignalDefinitions> definitions =
        exportCase.definitions ? fixtureDefinitions(exportCase.folder) : nullptr;

    SignalsCsvExport::Options options;
    options.signalNames =
        exportCase.columns.isEmpty() ? recording.signalNames() : exportCase.columns;
    options.rateHz = exportCase.rateHz;
    // Stays true in the case "mapped without definitions", where the pointer below is null and the
    // raw table is expected.
    options.applyMappings = exportCase.mapped;
    options.definitions = definitions.get();
    const QByteArray table = exported(
        [&](QIODevice &device) { return SignalsCsvExport::write(recording, options, device); });
    QCOMPARE(table, fileBytes(exportFixture(exportCase.folder, exportCase.expected)));
}

void TestCsvExports::signalsAsTheRulesPutThem_data()
{
    QTest::addColumn<double>("rateHz");
    QTest::addColumn<bool>("mapped");

    QTest::newRow("native") << 0.0 << false;
    QTest::newRow("native, mapped") << 0.0 << true;
    QTest::newRow("7 Hz") << 7.0 << false;
    QTest::newRow("100 Hz, mapped") << 100.0 << true;
    QTest::newRow("0.5 Hz") << 0.5 << false;
}

void TestCsvExports::signalsAsTheRulesPutThem()
{
    QFETCH(double, rateHz);
    QFETCH(bool, mapped);

    // A fixed seed per row keeps failures repeatable: 0 and 1 for the native rows, 70, 1001 and 5
    // for the others.
    QRandomGenerator random(uint(rateHz * 10) + mapped);
    const Recording recording = randomRecording(random, 3000);
    SignalDefinitions definitions(exportFixture(u"mapped"_s, u"dashboard_signals.def"_s));
    // parse() is not called here, so the definitions are fed line by line. Signals without a line,
    // such as s0, cover names the definitions do not know.
    for (const QString &line :
         {u"DASHBOARD_MAPPING(M, -40, 0.1)"_s, u"DASHBOARD_SIGNAL(s1, \"First\", M)"_s,
          u"DASHBOARD_SIGNAL(s4, \"Fourth\", RAW)"_s})
        QVERIFY(definitions.parseLine(line));

    SignalsCsvExport::Options options;
    // The columns are out of order on purpose, and "never" is in no frame, so its column has no
    // value in any row.
    options.signalNames = {u"s3"_s, u"s1"_s, u"never"_s, u"s0"_s, u"s4"_s, u"s5"_s, u"s2"_s};
    options.rateHz = rateHz;
    options.applyMappings = mapped;
    options.definitions = &definitions;
    const QByteArray table = exported(
        [&](QIODevice &device) { return SignalsCsvExport::write(recording, options, device); });
    const QByteArray expected = referenceSignalsTable(recording, options);
    // Comparing the line counts first gives a readable message when rows are missing or extra.
    QCOMPARE(table.count('\n'), expected.count('\n'));
    QVERIFY(table == expected);
}

void TestCsvExports::eventsFixtures_data()
{
    QTest::addColumn<EventsExportCase>("exportCase");
    for (const EventsExportCase &c : eventsExportCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

void TestCsvExports::eventsFixtures()
{
    QFETCH(EventsExportCase, exportCase);
    const Recording recording = fixtureRecording(exportCase.folder);
    const std::unique_ptr<SignalDefinitions> definitions =
        exportCase.definitions ? fixtureDefinitions(exportCase.folder) : nullptr;
    const QByteArray table = exported([&](QIODevice &device) {
        return EventsCsvExport::write(recording, definitions.get(), device);
    });
    QCOMPARE(table, fileBytes(exportFixture(exportCase.folder, exportCase.expected)));
}

void TestCsvExports::hugeTimesEndTheTable()
{
    // At 1e17 s a step of one second no longer moves the sample time: the
    // sample times would stand still and the rows never end.
    QBuffer buffer;
    buffer.setData("100000000000000000 a=1\n100000000000001000 a=2\n");
    const std::optional<Recording> recording = RecordingReader::read(buffer);
    QVERIFY(recording);
    SignalsCsvExport::Options options;
    options.signalNames = {u"a"_s};
    options.rateHz = 1.0;
    const QByteArray table = exported(
        [&](QIODevice &device) { return SignalsCsvExport::write(*recording, options, device); });
    // Doubles near 1e17 are 16 apart, so adding 1 rounds back to the same time. The one row is at
    // the start time yet holds the last value, 2. The reference table cannot serve here: its loop
    // would wait forever for the second frame.
    QCOMPARE(table, "time,a\n100000000000000000.000000,2\n"_ba);
}

void TestCsvExports::cancelAndFailedWrites_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("cancel");

    QTest::newRow("signals, cancelled") << false << true;
    QTest::newRow("signals, write fails") << false << false;
    QTest::newRow("events, cancelled") << true << true;
    QTest::newRow("events, write fails") << true << false;
}

void TestCsvExports::cancelAndFailedWrites()
{
    QFETCH(bool, events);
    QFETCH(bool, cancel);

    QRandomGenerator random(7);
    // Long enough for a third progress report to come well before the last row.
    const Recording recording = randomRecording(random, 200000);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    RefusingDevice refusing;
    // The cast gives both branches a common type, so the device is bound by reference and not
    // copied.
    QIODevice &device = cancel ? static_cast<QIODevice &>(buffer) : refusing;
    QList<int> reported;
    int total = 0;
    const auto progress = [&](int done, int of) {
        reported << done;
        total = of;
        // Returning false asks the export to stop, here at the third report. In the failing rows
        // the answer stays true, so that the refused write is what ends the export.
        return !cancel || reported.size() < 3;
    };
    SignalsCsvExport::Options options;
    options.signalNames = recording.signalNames();
    const bool written = events ? EventsCsvExport::write(recording, nullptr, device, progress)
                                : SignalsCsvExport::write(recording, options, device, progress);
    QVERIFY(!written);
    if (cancel) {
        // Progress climbs through the recording and the export stops at once.
        QCOMPARE(reported.size(), 3);
        QCOMPARE(total, recording.frameCount()); // rows, one per line
        QVERIFY(reported[0] > 0 && reported[0] < reported[1] && reported[1] < reported[2]);
        QVERIFY(reported[2] < total);
    } else {
        // Nothing is written after the first failed piece.
        QCOMPARE(refusing.attempts, 1);
    }
}

void TestCsvExports::checksComeByBytesNotRows_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<int>("columns"); // signals on the first line, or bytes per message
    QTest::addColumn<int>("frames");

    QTest::newRow("signals, narrow") << false << 1 << 100000;
    QTest::newRow("signals, 5000 columns") << false << 5000 << 2000;
    QTest::newRow("events, 20 KB messages") << true << 20000 << 2000;
}

// A Cancel, and a failed write, are noticed after a bounded amount of text
// whatever a row holds: an export of wide rows onto a full disk must not
// format for minutes before it looks.
void TestCsvExports::checksComeByBytesNotRows()
{
    QFETCH(bool, events);
    QFETCH(int, columns);
    QFETCH(int, frames);

    RecordingBuilder builder;
    for (int f = 0; f < frames; ++f) {
        builder.addFrame(f);
        if (events) {
            builder.addMessage(QString(columns, u'm'));
        } else if (f == 0) {
            // Values on the first frame are enough to give the recording all its signal names.
            // Later rows stay wide, since each column still has its comma.
            for (int c = 0; c < columns; ++c)
                builder.setValue(u"s%1"_s.arg(c), 1);
        }
    }
    const Recording recording = builder.finish();
    SignalsCsvExport::Options options;
    options.signalNames = recording.signalNames();
    const auto write = [&](QIODevice &device, const SignalsCsvExport::Progress &progress) {
        return events ? EventsCsvExport::write(recording, nullptr, device, progress)
                      : SignalsCsvExport::write(recording, options, device, progress);
    };
    // Average row size from a complete export without a callback, header included and rounded
    // down.
    const qsizetype bytesPerRow =
        exported([&](QIODevice &d) { return write(d, {}); }).size() / frames;

    // Stays -1 if the callback is not called at all, which the check for a positive count catches
    // too.
    int firstReport = -1;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(!write(buffer, [&](int done, int) {
        firstReport = done;
        return false;
    }));
    QVERIFY(firstReport > 0);
    // The limit is 131072 bytes of text. Rows of 20000 bytes allow a first report after 6 rows at
    // most (120000 bytes), rows of 5000 bytes after 26.
    QVERIFY2(
        qint64(firstReport) * bytesPerRow <= 128 * 1024,
        qPrintable(u"first look after %1 rows of %2 bytes"_s.arg(firstReport).arg(bytesPerRow)));
}

// Runs on a core application, so the tests need no display.
QTEST_GUILESS_MAIN(TestCsvExports)
#include "tst_csvexports.moc"
