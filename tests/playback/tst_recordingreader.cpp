/*
 * Feeds texts, files and devices to RecordingReader and checks the frames, names, times and
 * counters of the resulting Recording. Several tests build the same recording a second way, by
 * passing single lines through RecordingLineParser::parseText into a RecordingBuilder and calling
 * finish(), and require both to agree. dumpRecording turns frames into strings, so whole
 * recordings compare as lists. Two outcomes must be kept apart throughout: an empty optional means
 * the reading failed or was cancelled, while a recording without frames means it worked but found
 * nothing of substance.
 */
#include "recordingdump.h"

#include "playback/recordingbuilder.h"
#include "playback/recordinglineparser.h"
#include "playback/recordingreader.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The buffer is handed over unopened, so opening it is left to the reader.
std::optional<Recording> readText(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    return RecordingReader::read(buffer);
}

// A device that hands out its bytes and then fails, as a vanishing drive does.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        // QIODevice::read() refuses a closed device before it gets to readData(), so the failure
        // under test would not be reached.
        open(QIODevice::ReadOnly);
    }
    // A sequential device has no fixed size and no seeking, so how the data ends shows only in
    // what readData() returns.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // In QIODevice -1 stands for an error, whereas 0 would mean that no data is there at
        // present.
        if (m_bytes.isEmpty())
            return -1;
        // Hands over at most what was asked for and drops it from the front, so repeated calls go
        // through the bytes once.
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size());
        std::memcpy(data, m_bytes.constData(), n);
        m_bytes.remove(0, n);
        return n;
    }
    // Pure virtual in QIODevice, so it must be defined even though the device is opened for
    // reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace

class TestRecordingReader : public QObject
{
    Q_OBJECT

private slots:
    void readingRules_data();
    void readingRules();
    void fastPathMatchesPlainRules();
    void recordedExample();
    void unreadableFiles_data();
    void unreadableFiles();
    void fileOfOnlyComments();
    void linesAcrossChunksAndLineEndings();
    void progressReportsAndCancels();
    void readErrorIsAFailure();
    void overlongLinesAreSkipped();
    void garbageIsNoRecording_data();
    void garbageIsNoRecording();
    void namesAreBounded();
};

void TestRecordingReader::readingRules_data()
{
    QTest::addColumn<QByteArray>("text");
    // Frames are written in the notation of dumpFrame, e.g. 3 a=1 [g=A] !E1.
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<double>("maxTimestamp");

    QTest::newRow("comments skipped") << "# header\n1 a=1\n  # indented comment\n2 a=2\n"_ba
                                      << QStringList{u"1 a=1"_s, u"2 a=2"_s} << 2.0;
    // A line of blanks ending in a carriage return counts as blank too, so CRLF files get no extra
    // frames.
    QTest::newRow("blank lines skipped")
        << "\n   \n1 a=1\n\t \r\n\n"_ba << QStringList{u"1 a=1"_s} << 1.0;
    QTest::newRow("no time") << "rpm=5\n"_ba << QStringList{u"0 rpm=5"_s} << 0.0;
    // The last line is a time and nothing else, yet it makes a frame, with a=3 and b=2 carried
    // into it.
    QTest::newRow("values carried")
        << "0 a=1\n1 b=2\n2 a=3\n3\n"_ba
        << QStringList{u"0 a=1"_s, u"1 a=1 b=2"_s, u"2 a=3 b=2"_s, u"3 a=3 b=2"_s} << 3.0;
    QTest::newRow("mixed payload")
        << "1.5 a=1 ST_g=RUN ERR=E1\n"_ba << QStringList{u"1.5 a=1 [g=RUN] !E1"_s} << 1.5;
    QTest::newRow("runs of white space")
        << "  2.5 \t a=1    b=2\t\n"_ba << QStringList{u"2.5 a=1 b=2"_s} << 2.5;
    // White space between words shrinks to one blank and is dropped at the end.
    QTest::newRow("RAW with runs of blanks")
        << "0.5 RAW   a   b\t c  \n"_ba << QStringList{u"0.5 \"a b c\""_s} << 0.5;
    // The line still makes a frame, but an empty message is not kept.
    QTest::newRow("empty RAW") << "0.5 RAW\n0.75 RAW   \n1 a=1\n"_ba
                               << QStringList{u"0.5"_s, u"0.75"_s, u"1 a=1"_s} << 1.0;
    // After RAW the rest of the line is text, so x=5 sets no value and the second frame carries
    // just a=1.
    QTest::newRow("RAW keeps key=value words")
        << "1 a=1\n2 RAW x=5 ST_g=A ERR=E\n"_ba
        << QStringList{u"1 a=1"_s, u"2 a=1 \"x=5 ST_g=A ERR=E\""_s} << 2.0;
    QTest::newRow("RAW without time counts not for the maximum")
        << "1 a=1\nRAW late words\n"_ba << QStringList{u"1 a=1"_s, u"0 a=1 \"late words\""_s}
        << 1.0;
    // After a=1 the word RAW is an ignored token like any other, and so is raw in small letters.
    QTest::newRow("RAW only as first payload token")
        << "1 a=1 RAW x\n2 raw x\n"_ba << QStringList{u"1 a=1"_s, u"2 a=1"_s} << 2.0;
    // In this and the next rows the bad token is dropped but its line stays a frame, here at 3.
    QTest::newRow("ignored ERR=") << "3.0 ERR=\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s}
                                  << 4.0;
    QTest::newRow("ignored ST_=RUN")
        << "3.0 ST_=RUN\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s} << 4.0;
    QTest::newRow("ignored ST_g=")
        << "3.0 ST_g=\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s} << 4.0;
    QTest::newRow("ignored =5") << "3.0 =5\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s} << 4.0;
    // A key of white space alone, which no writer could write back. (Each
    // of these files holds one line with a value: a file of only such
    // lines holds no recording, see garbageIsNoRecording.)
    QTest::newRow("ignored key of only white space")
        << "3.0 \u2028=5 ST_\u00a0=RUN\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s} << 4.0;
    QTest::newRow("ignored x=abc")
        << "3.0 x=abc\n4 a=1\n"_ba << QStringList{u"3"_s, u"4 a=1"_s} << 4.0;
    QTest::newRow("ignored word") << "3.0 hello a=1\n"_ba << QStringList{u"3 a=1"_s} << 3.0;
    // States are events and both are kept, unlike a repeated value name, where the last one wins.
    QTest::newRow("two states of one group")
        << "3.0 ST_g=A ST_g=B\n"_ba << QStringList{u"3 [g=A] [g=B]"_s} << 3.0;
    QTest::newRow("events kept apart by kind, each in line order")
        << "1 ERR=E1 ST_g=A ERR=E2 ST_h=B\n"_ba << QStringList{u"1 [g=A] [h=B] !E1 !E2"_s} << 1.0;
    // Both tokens are split at their first equals sign: the state becomes A=B, while 1=2 is no
    // number and so x gets no value.
    QTest::newRow("state value after the first =")
        << "1 ST_g=A=B x=1=2\n"_ba << QStringList{u"1 [g=A=B]"_s} << 1.0;
    QTest::newRow("repeated name keeps the last")
        << "1 a=1 a=2\n"_ba << QStringList{u"1 a=2"_s} << 1.0;
    // In small letters err and st_g are ordinary value names.
    QTest::newRow("keys are case-sensitive")
        << "1 err=5 st_g=1 ERR=E\n"_ba << QStringList{u"1 err=5 st_g=1 !E"_s} << 1.0;
    QTest::newRow("exponent and signs")
        << "1e1 a=-2.5e-1 b=+3\n"_ba << QStringList{u"10 a=-0.25 b=3"_s} << 10.0;
    // 12,5 does not parse as a number, so it is taken for an unknown payload token and the line
    // has no time.
    QTest::newRow("comma is no time") << "12,5 a=1\n"_ba << QStringList{u"0 a=1"_s} << 0.0;
    // Frames keep the order of the file, and the maximum is the largest time, 5, not the last one.
    QTest::newRow("times may decrease and go negative")
        << "5 a=1\n2 a=2\n-1 a=3\n"_ba << QStringList{u"5 a=1"_s, u"2 a=2"_s, u"-1 a=3"_s} << 5.0;
    // The maximum does not go below 0, even when all times do.
    QTest::newRow("all times negative")
        << "-5 a=1\n-2 a=2\n"_ba << QStringList{u"-5 a=1"_s, u"-2 a=2"_s} << 0.0;
    // Such a word is still used up as the time: RAW after nan is the first payload token and gives
    // a message.
    QTest::newRow("nan and inf times count as 0")
        << "1 a=1\nnan RAW x\ninf ST_g=A\n-inf a=2\n"_ba
        << QStringList{u"1 a=1"_s, u"0 a=1 \"x\""_s, u"0 a=1 [g=A]"_s, u"0 a=2"_s} << 1.0;
    QTest::newRow("non-ASCII names and texts")
        << "1 temp\u00e9=2 ST_m\u00f6tor=L\u00e4uft\n2 RAW gr\u00fc\u00df dich\n"_ba
        << QStringList{u"1 temp\u00e9=2 [m\u00f6tor=L\u00e4uft]"_s,
                       u"2 temp\u00e9=2 \"gr\u00fc\u00df dich\""_s}
        << 2.0;
    // The garbage line becomes a frame at 0 because the other line has a value; on its own it
    // would make none.
    QTest::newRow("garbage bytes")
        << "\x01\x02\xff\xfe\n1 a=1\n"_ba << QStringList{u"0"_s, u"1 a=1"_s} << 1.0;
    // An empty file reads successfully, as a recording without frames.
    QTest::newRow("empty file") << QByteArray() << QStringList{} << 0.0;
}

void TestRecordingReader::readingRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, frames);
    QFETCH(double, maxTimestamp);

    const std::optional<Recording> recording = readText(text);
    QVERIFY(recording);
    QCOMPARE(dumpRecording(*recording), frames);
    QCOMPARE(recording->maxTimestamp(), maxTimestamp);

    // The plain rules, line by line, agree.
    RecordingBuilder plain;
    for (const QByteArray &line : text.split('\n'))
        RecordingLineParser::parseText(QString::fromUtf8(line), plain);
    const Recording reference = plain.finish();
    QCOMPARE(dumpRecording(reference), frames);
    QCOMPARE(reference.maxTimestamp(), maxTimestamp);
}

// The byte path against the plain rules on random lines built from the
// pieces the rules care about.
void TestRecordingReader::fastPathMatchesPlainRules()
{
    // Holds numbers that overflow or are cut short, near misses of the keywords, and lone
    // separators. Pieces may join up: ERR followed directly by =5 makes the token ERR=5.
    const QList<QByteArray> pieces{
        "1",     "-2.5",   "1e3",      "1e400", "nan",   "inf",  "-inf", "0x10", "1,5",
        ".5",    "+1",     "RAW",      "raw",   "ST_",   "ERR",  "=",    "==",   "a",
        "b",     "rpm",    "x y",      "#",     "ST_g=", "=5",   "a=",   "a=1",  "b=2e-3",
        "a=nan", "ERR=E1", "ST_m=RUN", "e=1=2", " ",     "\t",   "\v",   "\f",   "\r",
        "  ",    "1.5e",   "-",        "+.",    "x=abc", "ST_=A"};
    // The fixed seed gives the same text on each run, so a mismatch can be reproduced.
    QRandomGenerator random(4711);
    QByteArray text;
    for (int line = 0; line < 6000; ++line) {
        // From 0 to 7 pieces, so blank lines occur too.
        const int count = random.bounded(8);
        for (int i = 0; i < count; ++i) {
            text += pieces[random.bounded(pieces.size())];
            // A separator follows in about two of three cases; otherwise the next piece sticks to
            // this one.
            if (random.bounded(3) != 0)
                text += random.bounded(4) == 0 ? "\t " : " ";
        }
        text += '\n';
    }

    RecordingBuilder plain;
    for (const QByteArray &line : text.split('\n'))
        RecordingLineParser::parseText(QString::fromUtf8(line), plain);
    const Recording reference = plain.finish();
    const std::optional<Recording> recording = readText(text);
    QVERIFY(recording);
    // Two nearly empty recordings would agree as well, so at least half of the 6000 lines must
    // have become frames.
    QVERIFY(reference.frameCount() > 3000);
    QCOMPARE(dumpRecording(*recording), dumpRecording(reference));
    QCOMPARE(recording->maxTimestamp(), reference.maxTimestamp());
    QCOMPARE(recording->signalNames(), reference.signalNames());
}

void TestRecordingReader::recordedExample()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log_20250317_142530.rec"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("0.000000 rpm=1500 temp=21.5\n"
               "0.049812 ST_motor=RUN\n"
               "0.100230 rpm=1512 temp=21.5\n"
               "0.150004 ERR=E12\n"
               "0.200117 RAW boot complete ready\n"
               "0.250502 rpm=1530 temp=21.6\n");
    // Closing writes out what QFile still buffers, before the reader opens the path on its own.
    file.close();

    const std::optional<Recording> recording = RecordingReader::readFile(path);
    QVERIFY(recording);
    QCOMPARE(recording->frameCount(), 6);
    QCOMPARE(recording->signalNames(), (QStringList{u"rpm"_s, u"temp"_s}));
    QCOMPARE(recording->maxTimestamp(), 0.250502);

    const QList<double> times{0.0, 0.049812, 0.100230, 0.150004, 0.200117, 0.250502};
    // Values hold until they are set again: the second line brings only a state, so its frame
    // still shows rpm 1500 and temp 21.5.
    const QList<QMap<QString, double>> values{
        {{u"rpm"_s, 1500}, {u"temp"_s, 21.5}}, {{u"rpm"_s, 1500}, {u"temp"_s, 21.5}},
        {{u"rpm"_s, 1512}, {u"temp"_s, 21.5}}, {{u"rpm"_s, 1512}, {u"temp"_s, 21.5}},
        {{u"rpm"_s, 1512}, {u"temp"_s, 21.5}}, {{u"rpm"_s, 1530}, {u"temp"_s, 21.6}}};
    for (int i = 0; i < 6; ++i) {
        const PlaybackFrame frame = recording->frame(i);
        QCOMPARE(frame.timeSec, times[i]);
        QCOMPARE(frame.values, values[i]);
        // States, errors and messages belong to the frame of their own line and are not carried on
        // like values, so the other frames must have none.
        QCOMPARE(frame.states, (i == 1 ? QList<QPair<QString, QString>>{{u"motor"_s, u"RUN"_s}}
                                       : QList<QPair<QString, QString>>{}));
        QCOMPARE(frame.errors, (i == 3 ? QStringList{u"E12"_s} : QStringList{}));
        QCOMPARE(frame.messages, (i == 4 ? QStringList{u"boot complete ready"_s} : QStringList{}));
    }
}

void TestRecordingReader::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << u"missing.rec"_s;
    QTest::newRow("folder") << u"folder.rec"_s;
    QTest::newRow("no read permission") << u"locked.rec"_s;
    // Neither may hold the window: a pipe blocks the open until a writer
    // comes, a device like /dev/zero has no end.
    QTest::newRow("named pipe") << u"pipe.rec"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s;
}

void TestRecordingReader::unreadableFiles()
{
    QFETCH(QString, name);
    // Each row gets a fresh directory with the folder, the locked file and the pipe in it,
    // whichever of them it asks for; missing.rec is not created.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder.rec"_s));
    QFile locked(dir.filePath(u"locked.rec"_s));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("1 a=1\n");
    locked.close();
    // Write permission alone leaves the owner unable to read the file.
    QVERIFY(locked.setPermissions(QFileDevice::WriteOwner));
    // Root may open the file in spite of its mode, and then the row would prove nothing, so
    // opening it is tried first.
    if (name == u"locked.rec"_s && QFile(locked.fileName()).open(QIODevice::ReadOnly))
        QSKIP("running with permission to read any file");
    // Mode 0600 lets the owner read the pipe, so a refusal cannot come from its permissions.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"pipe.rec"_s)).constData(), 0600), 0);

    QVERIFY(!RecordingReader::readFile(dir.filePath(name)));
}

void TestRecordingReader::fileOfOnlyComments()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"comments.rec"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A # directly before a number makes a comment as well, so #1 a=1 sets nothing.
    file.write("# recorded by hand\n\n   \n#1 a=1\n");
    file.close();

    const std::optional<Recording> recording = RecordingReader::readFile(path);
    // Nothing to show is not an error: the optional is filled and the recording in it empty.
    QVERIFY(recording);
    QVERIFY(recording->isEmpty());
    QVERIFY(recording->signalNames().isEmpty());
    QCOMPARE(recording->maxTimestamp(), 0.0);
}

// Lines longer than the reader's chunks, lines across chunk boundaries,
// CRLF endings and a last line without a line feed read as the lines do one
// by one.
void TestRecordingReader::linesAcrossChunksAndLineEndings()
{
    QByteArray text;
    QStringList lines;
    // Grows to about 6 MiB, so the text spans several chunks.
    for (int i = 0; text.size() < 6 * (1 << 20); ++i) {
        QByteArray line = QByteArray::number(i * 0.001, 'f', 6) + " a=" + QByteArray::number(i)
                          + " b=" + QByteArray::number(i % 7);
        if (i % 1000 == 999)
            line += " RAW " + QByteArray(300000, 'x'); // a word, so an ignored token
        // The value c=1 comes after 3 MiB of filler, so it is found only if the line is put
        // together again up to its end.
        if (i == 5000)
            line += " " + QByteArray(3 * (1 << 20), 'y') + " c=1"; // longer than a chunk
        // Replaces the whole line, filler included. 5000 is not a multiple of 113, so the longest
        // line survives.
        if (i % 113 == 0)
            line = QByteArray::number(i * 0.001, 'f', 6) + " ST_g=S" + QByteArray::number(i);
        // Stored without its ending, so the reference does not depend on how line ends are
        // treated.
        lines.append(QString::fromUtf8(line));
        // Odd lines end in CRLF and even ones in a line feed, mixed within one text.
        text += line + (i % 2 ? "\r\n" : "\n");
    }
    text += "99 a=-1"; // no line feed

    RecordingBuilder builder;
    for (const QString &line : std::as_const(lines))
        RecordingLineParser::parseText(line, builder);
    RecordingLineParser::parseText(u"99 a=-1"_s, builder);
    const Recording expected = builder.finish();

    const std::optional<Recording> recording = readText(text);
    QVERIFY(recording);
    QCOMPARE(recording->frameCount(), expected.frameCount());
    QCOMPARE(dumpRecording(*recording), dumpRecording(expected));
}

void TestRecordingReader::progressReportsAndCancels()
{
    QByteArray text;
    // Gives 4,577,780 bytes, enough for the reader to report more than once.
    for (int i = 0; i < 300000; ++i)
        text += QByteArray::number(i) + " a=" + QByteArray::number(i) + '\n';

    QList<QPair<qint64, qint64>> calls;
    QBuffer buffer;
    buffer.setData(text);
    // The callback gets the bytes read so far and the total, and returns true to go on.
    const std::optional<Recording> recording =
        RecordingReader::read(buffer, [&](qint64 n, qint64 t) {
            calls.append({n, t});
            return true;
        });
    QVERIFY(recording);
    QCOMPARE(recording->frameCount(), 300000);
    QVERIFY(calls.size() > 1);
    // The last report must be the complete one, or a progress display would stop short of the end.
    QCOMPARE(calls.constLast(), (QPair<qint64, qint64>(text.size(), text.size())));
    for (qsizetype i = 1; i < calls.size(); ++i)
        QVERIFY(calls[i].first >= calls[i - 1].first);

    int callsBeforeCancel = 0;
    QBuffer again;
    again.setData(text);
    // Returns true on the first call, as 1 < 2, and false on the second, as 2 < 2.
    QVERIFY(!RecordingReader::read(again, [&](qint64, qint64) { return ++callsBeforeCancel < 2; }));
    // Exactly two calls show that the reader stops asking once it has been told to cancel.
    QCOMPARE(callsBeforeCancel, 2);
}

void TestRecordingReader::readErrorIsAFailure()
{
    // Two whole lines arrive before the error. They must not come back as a shorter recording,
    // since nobody could tell that the rest is missing.
    FailingDevice device("0 a=1\n1 a=2\n2 a=");
    QVERIFY(!RecordingReader::read(device));
}

// A file without line feeds must not cost its size in memory: lines past
// the bound are skipped whole and counted, the lines around them kept.
void TestRecordingReader::overlongLinesAreSkipped()
{
    // One byte over the bound, so it is too long even before anything is added to it.
    const QByteArray longLine(RecordingReader::maxLineLength + 1, 'x');
    const std::optional<Recording> recording = readText(
        "0 a=1\n" + longLine + "=5 b=2\n1 a=2\n" + longLine + longLine + "\n2 a=3\n" + longLine);
    QVERIFY(recording);
    // The three are the line ending in =5 b=2, the doubled one, which counts once, and the last
    // one without a line feed.
    QCOMPARE(recording->longLinesSkipped(), 3);
    QCOMPARE(recording->frameCount(), 3);
    // No b here: the tail of a skipped line must not be read as a line of its own.
    QCOMPARE(recording->signalNames(), QStringList{u"a"_s});
    QCOMPARE(recording->timeSec(2), 2.0);

    // At the bound a line is still a line.
    const std::optional<Recording> atBound =
        readText("0 RAW " + QByteArray(RecordingReader::maxLineLength - 6, 'y'));
    // The prefix "0 RAW " has 6 characters, so with the filler the line is exactly maxLineLength
    // long.
    QVERIFY(atBound);
    QCOMPARE(atBound->longLinesSkipped(), 0);
    QCOMPARE(atBound->eventCount(), 1);
}

void TestRecordingReader::garbageIsNoRecording_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("frames");

    QByteArray noise(100000, '\0');
    // A fixed seed again, so the noise is the same on each run.
    QRandomGenerator random(3);
    for (char &c : noise)
        c = char(random.bounded(256));
    noise.replace('=', 'x'); // no token that sets a value by chance
    noise.replace('#', 'x');
    QTest::newRow("random bytes") << noise << 0;
    QTest::newRow("words without values") << "hello world\nno values here\n"_ba << 0;
    // A time alone is no substance: without a value, state, error or message in the whole file
    // there are no frames.
    QTest::newRow("times only") << "0\n5\n0.000000 garbage\n"_ba << 0;
    // The line does contain x=1, but next to bytes that are not valid UTF-8 it does not make the
    // file a recording.
    QTest::newRow("a value in no text") << "\xff\xfe x=1\n"_ba << 0;
    // One line of substance makes the rest frames again.
    QTest::newRow("one value among words") << "hello world\nx=1\n"_ba << 2;
    // The line hello counts as well once there is an error in the file, hence two frames.
    QTest::newRow("one error among words") << "hello\n2.5 ERR=E1\n"_ba << 2;
    QTest::newRow("one message") << "RAW boot\n"_ba << 1;
}

void TestRecordingReader::garbageIsNoRecording()
{
    QFETCH(QByteArray, content);
    QFETCH(int, frames);
    const std::optional<Recording> recording = readText(content);
    // Garbage is not a read failure, so the optional must be filled even where no frames are
    // expected.
    QVERIFY(recording);
    QCOMPARE(recording->frameCount(), frames);
}

// A device on the wrong baud rate invents a name with nearly every token:
// the names kept are bounded, the rest counted.
void TestRecordingReader::namesAreBounded()
{
    const int extra = 1000;
    QByteArray text;
    // Each line brings one new value name and one new error, so both kinds run past the bound by
    // extra.
    for (int n = 0; n < RecordingBuilder::maxNames + extra; ++n)
        text += QByteArray::number(n) + " s" + QByteArray::number(n) + "=1 ERR=E"
                + QByteArray::number(n) + '\n';
    text += "99999999 s0=2 ERR=E0\n"; // names already kept go on
    const std::optional<Recording> recording = readText(text);
    QVERIFY(recording);
    // Lines whose names were dropped still make frames, and the closing line adds one.
    QCOMPARE(recording->frameCount(), RecordingBuilder::maxNames + extra + 1);
    QCOMPARE(recording->signalNames().size(), RecordingBuilder::maxNames);
    // Values and errors are bounded separately: maxNames different errors are kept, plus the
    // repeated E0 of the closing line.
    QCOMPARE(recording->eventCount(), RecordingBuilder::maxNames + 1);
    // Each of the 1000 lines past the bound loses its value and its error, 2000 in all.
    QCOMPARE(recording->droppedForNewNames(), 2 * extra);
    double last = 0;
    QVERIFY(
        recording->valueAt(recording->signalIndex(u"s0"_s), recording->frameCount() - 1, &last));
    // s0 was 1 in the first line, so 2 shows that a name already kept still takes new values after
    // the bound is reached.
    QCOMPARE(last, 2.0);
    QCOMPARE(recording->errors(recording->frameCount() - 1), QStringList{u"E0"_s});
}

QTEST_GUILESS_MAIN(TestRecordingReader)
#include "tst_recordingreader.moc"
