/*
 * Checks what a RecordingWriter leaves on disk: exact bytes, file names, counters and the state
 * after a failed write. One test sends device bytes through a pseudo-terminal to a SerialManager,
 * whose signals drive the writer, while ExpectedFrames listens to the same signals and works out
 * what the file must read back to. The others call the writer's slots directly. Lines are gathered
 * in memory first, so the tests flush, close or wait before they compare a file's content.
 */
#include "common/filesizelimit.h"
#include "common/ptypair.h"
#include "common/recordingfixtures.h"
#include "recordingdump.h"

#include "playback/recordingreader.h"
#include "playback/recordingwriter.h"
#include "serial/serialmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Fixed, because the file names are made from it: this time gives log_20250317_142530.
const QDateTime startTime(QDate(2025, 3, 17), QTime(14, 25, 30));

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void connectRecorder(SerialManager &manager, RecordingWriter &writer)
{
    // To be connected before the port is opened, or events of the first lines would go unrecorded.
    QObject::connect(&manager, &SerialManager::lineParsed, &writer, &RecordingWriter::writeValues);
    QObject::connect(&manager, &SerialManager::stateParsed, &writer, &RecordingWriter::writeState);
    QObject::connect(&manager, &SerialManager::errorParsed, &writer, &RecordingWriter::writeError);
    QObject::connect(&manager, &SerialManager::unrecognizedParsed, &writer,
                     &RecordingWriter::writeMessage);
}

// The frames a recording of what `manager` sends must read back to, as
// dumpRecording() shows them: one per event, timed from the first finite
// time stamp, with the values carried.
class ExpectedFrames : public QObject
{
public:
    // Each handler turns one kind of event into one frame. For values, insert() merges the new
    // ones into the carried ones before add() runs, so the frame shows its own line's values
    // beside the older ones.
    explicit ExpectedFrames(SerialManager &manager)
    {
        connect(&manager, &SerialManager::lineParsed, this,
                [this](double t, const QMap<QString, double> &values) {
                    carried.insert(values);
                    add(t, {});
                });
        connect(&manager, &SerialManager::stateParsed, this,
                [this](double t, const QString &group, const QString &state) {
                    add(t, u'[' + group + u'=' + state + u']');
                });
        connect(&manager, &SerialManager::errorParsed, this,
                [this](double t, const QString &id) { add(t, u'!' + id); });
        connect(&manager, &SerialManager::unrecognizedParsed, this,
                [this](double t, const QString &text) { add(t, u'"' + text + u'"'); });
    }

    QStringList frames;

private:
    void add(double timestamp, const QString &event)
    {
        // The first finite time of any kind of event becomes the origin: times 7 and 7.5 give 0
        // and 0.5. A nan before that leaves the origin unset.
        if (!originSet && std::isfinite(timestamp)) {
            origin = timestamp;
            originSet = true;
        }
        // The reader takes a time field of nan or infinity as 0.
        const double time = std::isfinite(timestamp) ? timestamp - origin : 0.0;
        QStringList parts{QString::number(time)};
        // QMap iterates in key order and QString::number() gives six significant digits. Both have
        // to agree with dumpRecording(), as the frames are compared as strings.
        for (auto it = carried.cbegin(); it != carried.cend(); ++it)
            parts.append(it.key() + u'=' + QString::number(it.value()));
        if (!event.isEmpty())
            parts.append(event);
        frames.append(parts.join(u' '));
    }

    QMap<QString, double> carried;
    double origin = 0.0;
    // A flag of its own, because 0.0 is also a possible origin.
    bool originSet = false;
};

// A line of exactly `length` bytes with its line feed, numbered.
QByteArray numberedLine(int n, int length)
{
    // The prefix has 13 bytes. For n = 7 and length 20, the number and its blank make 15, then
    // four x and the line feed fill it up. A length too short for the number gets no padding, and
    // the line comes out longer than asked.
    QByteArray line = "0.000000 RAW " + QByteArray::number(n) + ' ';
    line += QByteArray(length - 1 - line.size(), 'x');
    return line + '\n';
}

} // namespace

class TestRecordingWriter : public QObject
{
    Q_OBJECT

private slots:
    void deviceLinesRecordByteForByte_data();
    void deviceLinesRecordByteForByte();
    void sameSecondRecordingsGetTheirOwnNames();
    void unusableFolderFailsToOpen();
    void linesReachTheFileWithinTheFlushInterval();
    void fullDiskKeepsEveryWholeLine_data();
    void fullDiskKeepsEveryWholeLine();
};

void TestRecordingWriter::deviceLinesRecordByteForByte_data()
{
    addRecordingFixtureRows();
}

// Device lines go through a pseudo-terminal and the serial manager into the
// writer, exactly as the window records them.
void TestRecordingWriter::deviceLinesRecordByteForByte()
{
    QFETCH(QString, folder);
    const auto [device, expected] = recordingFixture(folder);
    // Empty fixtures would let the comparisons below pass with nothing recorded.
    QVERIFY(!device.isEmpty() && !expected.isEmpty());

    QTemporaryDir dir;
    const QString defs = dir.filePath(u"dashboard_signals.def"_s);
    QVERIFY(writeFile(defs, "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"));
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialManager manager;
    RecordingWriter writer;
    connectRecorder(manager, writer);
    // Connected before the port opens, so that it hears the same events as the writer.
    ExpectedFrames sent(manager);
    SerialSettings settings;
    settings.portName = pty.devicePath();
    QVERIFY(manager.open(settings));
    // A writer that is not open ignores events, so this has to come before the device sends.
    QVERIFY(writer.open(dir.filePath(u"recordings"_s), defs, startTime));

    QVERIFY(pty.write(device));
    // Runs the event loop until the manager has counted each line feed sent. The close() after it
    // writes out what the writer still holds.
    QTRY_COMPARE(manager.linesReceived(), device.count('\n'));
    writer.close();
    QCOMPARE(writer.fileName(), dir.filePath(u"recordings/log_20250317_142530.rec"_s));
    QCOMPARE(readFileBytes(writer.fileName()), expected);
    QCOMPARE(writer.bytesWritten(), expected.size());
    QCOMPARE(writer.linesWritten(), expected.count('\n'));

    // It reads back to the events the device sent.
    const auto recording = RecordingReader::readFile(writer.fileName());
    QVERIFY(recording);
    QCOMPARE(dumpRecording(*recording), sent.frames);
}

void TestRecordingWriter::sameSecondRecordingsGetTheirOwnNames()
{
    QTemporaryDir dir;
    const QString defs = dir.filePath(u"dashboard_signals.def"_s);
    const QByteArray definitions = "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n";
    QVERIFY(writeFile(defs, definitions));
    // The folder is made with its missing parents.
    const QString recordings = dir.filePath(u"project/recordings"_s);

    RecordingWriter first;
    QVERIFY(first.open(recordings, defs, startTime));
    first.writeState(3, u"mode"_s, u"RUN"_s);
    first.close();
    const QByteArray firstContent = readFileBytes(first.fileName());
    // The first event sets the origin, so its time 3 is written as 0.000000.
    QCOMPARE(firstContent, "0.000000 ST_mode=RUN\n"_ba);

    // A stale copy of a later name's definitions is replaced.
    QVERIFY(writeFile(recordings + u"/log_20250317_142530_3.signals.h"_s, "stale"));

    RecordingWriter second;
    RecordingWriter third;
    // Both are open at the same time, so the third name has to avoid a file still being recorded
    // as well as the closed first one.
    QVERIFY(second.open(recordings, defs, startTime));
    QVERIFY(third.open(recordings, defs, startTime));
    second.writeError(1, u"E1"_s);
    third.writeError(2, u"E2"_s);
    second.close();
    third.close();

    // Listing the whole folder, sorted by name, also shows that no other file was left behind.
    QCOMPARE(QDir(recordings).entryList(QDir::Files),
             (QStringList{u"log_20250317_142530.rec"_s, u"log_20250317_142530.signals.h"_s,
                          u"log_20250317_142530_2.rec"_s, u"log_20250317_142530_2.signals.h"_s,
                          u"log_20250317_142530_3.rec"_s, u"log_20250317_142530_3.signals.h"_s}));
    QCOMPARE(second.fileName(), recordings + u"/log_20250317_142530_2.rec"_s);
    QCOMPARE(third.definitionsCopyFileName(), recordings + u"/log_20250317_142530_3.signals.h"_s);
    QCOMPARE(readFileBytes(first.fileName()), firstContent);
    QCOMPARE(readFileBytes(second.fileName()), "0.000000 ERR=E1\n"_ba);
    QCOMPARE(readFileBytes(third.fileName()), "0.000000 ERR=E2\n"_ba);
    for (const RecordingWriter *writer : {&first, &second, &third})
        QCOMPARE(readFileBytes(writer->definitionsCopyFileName()), definitions);
}

void TestRecordingWriter::unusableFolderFailsToOpen()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(u"recordings"_s);
    QVERIFY(writeFile(blocker, "a file where the folder should be"));
    RecordingWriter writer;
    // A plain file occupies the path, so the folder cannot be made there.
    QVERIFY(!writer.open(blocker, QString(), startTime));
    QVERIFY(!writer.isOpen());
    QVERIFY(writer.errorString().contains(blocker));
    writer.writeState(1, u"g"_s, u"s"_s); // ignored, no crash
    QCOMPARE(writer.linesWritten(), 0);

    // A missing definitions file only means no copy.
    QVERIFY(writer.open(dir.filePath(u"other"_s), dir.filePath(u"missing.def"_s), startTime));
    QVERIFY(!QFile::exists(writer.definitionsCopyFileName()));
}

void TestRecordingWriter::linesReachTheFileWithinTheFlushInterval()
{
    QTemporaryDir dir;
    RecordingWriter writer;
    QVERIFY(writer.open(dir.path(), QString(), startTime));
    // A second handle on the same file sees what has reached the file, not what the writer still
    // holds.
    QFile file(writer.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));

    writer.writeValues(7, {{u"a"_s, 1}, {u"b"_s, 2}});
    // Gathered, not written line by line...
    QCOMPARE(file.size(), 0);
    // ...and written by the timer.
    const QByteArray first = "0.000000 a=1 b=2\n";
    QTRY_COMPARE(file.size(), first.size());

    // A thread too busy to run its timers still writes lines that waited
    // longer than the interval, with the next line.
    writer.writeMessage(7.5, u"hello"_s);
    QElapsedTimer busy;
    busy.start();
    // Spins without handling events, so the timer stays silent past its interval. The next call
    // then has to write the waiting line together with its own.
    while (!busy.hasExpired(RecordingWriter::FlushIntervalMs + 50)) {
    }
    writer.writeError(8, u"E1"_s);
    QCOMPARE(file.readAll(), first + "0.500000 RAW hello\n1.000000 ERR=E1\n");
    QCOMPARE(writer.linesWritten(), 3);
    // Values count one by one: a and b are two events on one line, and the message and the error
    // make it 4 events on 3 lines.
    QCOMPARE(writer.eventsWritten(), 4);
    QCOMPARE(writer.bytesWritten(), file.size());
}

void TestRecordingWriter::fullDiskKeepsEveryWholeLine_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("linesPerFlush");
    // With lines of 20 bytes, 1010 is 50 lines and half of the next, while 1000 is 50 lines
    // exactly.
    QTest::newRow("limit inside a line") << 1010 << 64;
    QTest::newRow("limit at a line end") << 1000 << 64;
    // Seven lines are 140 bytes, so seven flushes write 980 bytes and the eighth meets the limit
    // after one more whole line.
    QTest::newRow("limit reached by a later flush") << 1010 << 7;
}

void TestRecordingWriter::fullDiskKeepsEveryWholeLine()
{
    QFETCH(int, limit);
    QFETCH(int, linesPerFlush);
    constexpr int lineLength = 20;
    QTemporaryDir dir;
    RecordingWriter writer;
    QVERIFY(writer.open(dir.path(), QString(), startTime));
    QSignalSpy failed(&writer, &RecordingWriter::writeFailed);
    QByteArray sent;
    {
        FileSizeLimit fileSizeLimit{rlim_t(limit)};
        QVERIFY(fileSizeLimit.isActive());
        for (int n = 0; n < 200; ++n) {
            const QByteArray line = numberedLine(n, lineLength);
            // Cuts off the 13-byte prefix and the line feed, which the writer adds itself. The
            // time 0 is written as 0.000000, so `sent` holds the bytes that an unlimited file
            // would get.
            writer.writeMessage(0, QString::fromLatin1(line.sliced(13).chopped(1)));
            sent += line;
            if (n % linesPerFlush == linesPerFlush - 1)
                writer.flush();
        }
        // 200 is a multiple of neither 64 nor 7, so some lines are left over for this call.
        writer.flush();
        writer.close();
    }

    // One signal in total, although flush() and close() are called again after the failure.
    QCOMPARE(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(
        message.startsWith(u"Recording stopped: could not write to %1: "_s.arg(writer.fileName())),
        qPrintable(message));
    // The system's text for EFBIG, the error for writing past a file size limit.
    QVERIFY2(message.endsWith(u"File too large"_s), qPrintable(message));
    QCOMPARE(writer.errorString(), message);
    QVERIFY(!writer.isOpen());
    QVERIFY(!writer.flush());

    const QByteArray kept = readFileBytes(writer.fileName());
    const int wholeLines = limit / lineLength;
    QCOMPARE(kept, sent.first(wholeLines * lineLength));
    // The counters cover what the file kept, not the lines handed to the writer.
    QCOMPARE(writer.linesWritten(), wholeLines);
    QCOMPARE(writer.bytesWritten(), kept.size());

    // Later events are ignored: no second message, the file stays as it is.
    writer.writeState(1, u"g"_s, u"s"_s);
    writer.close();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(readFileBytes(writer.fileName()), kept);
}

QTEST_GUILESS_MAIN(TestRecordingWriter)
#include "tst_recordingwriter.moc"
