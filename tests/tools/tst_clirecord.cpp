/*
 * Runs polaxis-cli record as a child process that reads from a pseudo terminal, and checks the
 * recording, the messages and the exit status. The recording tests follow one path: make a
 * project, start the recorder on the terminal's device side, write device lines, let the recorder
 * end, then compare the file with the expected bytes. The statuses told apart are 0 for a stop by
 * signal or duration, 1 for bad options, 2 for something that cannot be opened or written, and 3
 * for a device that vanishes.
 */
#include "common/ptypair.h"
#include "common/recordingfixtures.h"
#include "common/recordprocess.h"

#include "playback/recordingreader.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

int runCli(const QStringList &arguments, QByteArray *output = nullptr)
{
    // Every failure to start, finish in ten seconds or exit normally becomes -1, which matches
    // none of the statuses expected here. A child still running at the return is killed by the
    // destructor of QProcess.
    QProcess process;
    process.start(QStringLiteral(POLAXIS_CLI), arguments);
    if (!process.waitForFinished(10000))
        return -1;
    // Standard output only; what the tool says on standard error is dropped.
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestCliRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordsDeviceLinesByteForByte_data();
    void recordsDeviceLinesByteForByte();
    void stopSignalWritesEverything_data();
    void stopSignalWritesEverything();
    void durationEndsTheRecording();
    void vanishedDeviceEndsWithStatus3();
    void badOptions_data();
    void badOptions();
    void nothingToOpen_data();
    void nothingToOpen();
    void fullDiskEndsWithStatus2();
};

void TestCliRecord::recordsDeviceLinesByteForByte_data()
{
    addRecordingFixtureRows();
}

void TestCliRecord::recordsDeviceLinesByteForByte()
{
    QFETCH(QString, folder);
    const auto [device, expected] = recordingFixture(folder);
    // Two empty arrays would compare equal below, and the test would pass with nothing recorded.
    QVERIFY(!device.isEmpty() && !expected.isEmpty());
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    QVERIFY(recorder.start(project.path(), pty.devicePath(), {u"--progress"_s, u"0"_s}));

    const QFileInfo file(recorder.path);
    QCOMPARE(file.absolutePath(), QDir(project.filePath(u"recordings"_s)).absolutePath());
    QVERIFY2(QRegularExpression(u"^log_\\d{8}_\\d{6}\\.rec$"_s).match(file.fileName()).hasMatch(),
             qPrintable(file.fileName()));
    // The definitions are copied beside the recording: log_X.rec gets log_X.signals.h.
    // completeBaseName() takes off only the last suffix.
    QCOMPARE(readFileBytes(file.absolutePath() + u'/' + file.completeBaseName() + u".signals.h"_s),
             RecordProcess::definitions());

    QVERIFY(pty.write(device));
    // Generous: the child starts a whole Qt application on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.recorded().size(), expected.size(), 30000);
    // Sent only once the file has its full size, so this test shows that lines reach the disk
    // while the recorder still runs. The case of lines still in memory is
    // stopSignalWritesEverything().
    recorder.process.terminate();
    QVERIFY(recorder.process.waitForFinished(10000));
    // SIGTERM kills a process by default, which would be a crash exit; a normal one means that the
    // recorder handles the signal.
    QCOMPARE(recorder.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(recorder.process.exitCode(), 0);
    QCOMPARE(recorder.recorded(), expected);
}

void TestCliRecord::stopSignalWritesEverything_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// Lines read from the port but still gathered in memory are written when
// the recorder is stopped.
void TestCliRecord::stopSignalWritesEverything()
{
    QFETCH(int, signalNumber);
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    QVERIFY(recorder.start(project.path(), pty.devicePath()));
    QByteArray device;
    QByteArray expected;
    for (int n = 0; n < 500; ++n) {
        device += QByteArray::number(n) + " seq=" + QByteArray::number(n) + '\n';
        expected += QByteArray::number(n) + ".000000 seq=" + QByteArray::number(n) + '\n';
    }
    QVERIFY(pty.write(device));
    // Every line taken in by the recorder before it is told to stop; the
    // child may still be starting on a busy machine.
    // The terminal's queue reads empty for a moment while the kernel still
    // moves written bytes into it, so empty must hold over a few polls.
    int emptyPolls = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // One poll that finds bytes starts the count again: pending 0, 0, 3, 0 gives 1, 2, 0,
            // 1.
            emptyPolls = pty.pendingInput() == 0 ? emptyPolls + 1 : 0;
            return emptyPolls >= 5;
        },
        30000));
    QCOMPARE(pty.pendingInput(), 0);
    // Sent with kill() because QProcess::terminate() can send SIGTERM but not SIGINT.
    QCOMPARE(::kill(pid_t(recorder.process.processId()), signalNumber), 0);
    QVERIFY(recorder.process.waitForFinished(10000));
    QCOMPARE(recorder.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(recorder.process.exitCode(), 0);
    QCOMPARE(recorder.recorded(), expected);
    // Read after the process has ended, so the summary is complete. Its byte count must equal the
    // size of the recording.
    const QByteArray summary = recorder.process.readAllStandardError();
    QVERIFY2(summary.contains("500 lines  500 events  " + QByteArray::number(expected.size())
                              + " bytes"),
             summary.constData());
}

void TestCliRecord::durationEndsTheRecording()
{
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    QVERIFY(recorder.start(project.path(), pty.devicePath(),
                           {u"--duration"_s, u"0.5"_s, u"--progress"_s, u"0.1"_s}));
    // One device line with a state and a value becomes two recorded lines with the same time, the
    // state first. They take 21 and 15 bytes, which makes the 36 bytes of the summary.
    QVERIFY(pty.write("1 rpm=2 ST_mode=RUN\n"));
    QVERIFY(recorder.process.waitForFinished(10000));
    QCOMPARE(recorder.process.exitCode(), 0);
    QCOMPARE(recorder.recorded(), "0.000000 ST_mode=RUN\n0.000000 rpm=2\n"_ba);
    // Progress lines while recording, then the summary.
    const QList<QByteArray> lines = recorder.process.readAllStandardError().trimmed().split('\n');
    // Half a second with a report every 0.1 s has room for about five reports. Asking for three
    // and the summary leaves slack for late timers.
    QVERIFY2(lines.size() >= 4, lines.join('\n').constData());
    QVERIFY2(lines.constLast().contains("duration reached"), lines.constLast().constData());
    QVERIFY2(lines.constLast().endsWith("2 lines  2 events  36 bytes"),
             lines.constLast().constData());
}

void TestCliRecord::vanishedDeviceEndsWithStatus3()
{
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    QVERIFY(recorder.start(project.path(), pty.devicePath()));
    // Time counts from the first line, so device times 1 and 2 are recorded as 0 and 1.
    const QByteArray expected = "0.000000 rpm=2\n1.000000 rpm=3\n";
    QVERIFY(pty.write("1 rpm=2\n2 rpm=3\n"));
    // Both lines must be in the file before the device is closed; bytes not yet read could be lost
    // with the terminal, and the comparison would then fail by chance.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.recorded(), expected, 30000);
    pty.closeDevice();
    QVERIFY(recorder.process.waitForFinished(10000));
    QCOMPARE(recorder.process.exitStatus(), QProcess::NormalExit);
    // A status of its own lets a caller tell a lost device from a write error, which gives 2.
    QCOMPARE(recorder.process.exitCode(), 3);
    QCOMPARE(recorder.recorded(), expected);
    QVERIFY(recorder.process.readAllStandardError().contains("the device went away"));
}

void TestCliRecord::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Complete and valid, so a row that adds to it is refused for what it adds. The "." stands for
    // the project folder, which exists only once badOptions() runs.
    const QStringList base{u"--project"_s, u"."_s, u"--port"_s, u"/dev/null"_s};
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no port") << QStringList{u"--project"_s, u"."_s};
    QTest::newRow("no project") << QStringList{u"--port"_s, u"/dev/null"_s};
    QTest::newRow("baud not a number") << base + QStringList{u"--baud"_s, u"fast"_s};
    QTest::newRow("baud zero") << base + QStringList{u"--baud"_s, u"0"_s};
    QTest::newRow("negative duration") << base + QStringList{u"--duration"_s, u"-1"_s};
    // Zero is refused for the duration but not for the progress interval:
    // recordsDeviceLinesByteForByte() passes --progress 0.
    QTest::newRow("zero duration") << base + QStringList{u"--duration"_s, u"0"_s};
    QTest::newRow("duration not a number") << base + QStringList{u"--duration"_s, u"1h"_s};
    QTest::newRow("progress not a number") << base + QStringList{u"--progress"_s, u"often"_s};
    QTest::newRow("unknown option") << base + QStringList{u"--append"_s};
    QTest::newRow("stray argument") << base + QStringList{u"extra"_s};
}

void TestCliRecord::badOptions()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    // The pattern is anchored, so only an argument that is exactly "." becomes the project path;
    // the dots in other arguments stay.
    arguments.replaceInStrings(QRegularExpression(u"^\\.$"_s), project.path());
    QByteArray output;
    QCOMPARE(runCli(QStringList{u"record"_s} + arguments, &output), 1);
    QCOMPARE(output, QByteArray());
    // Options are checked before anything is made on disk, so a refused call leaves no recordings
    // folder behind.
    QVERIFY(!QFileInfo::exists(project.filePath(u"recordings"_s)));
}

void TestCliRecord::nothingToOpen_data()
{
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<bool>("recordingsIsAFile");
    QTest::addColumn<QString>("port");
    // An empty port tells the test to use its own working terminal, so this row and the last one
    // fail for the project and not for the port.
    QTest::newRow("no definitions file") << false << false << QString();
    QTest::newRow("no such port") << true << false << u"/dev/no-such-port"_s;
    QTest::newRow("recordings folder cannot be made") << true << true << QString();
}

void TestCliRecord::nothingToOpen()
{
    QFETCH(bool, definitions);
    QFETCH(bool, recordingsIsAFile);
    QFETCH(QString, port);
    QTemporaryDir project;
    if (definitions)
        QVERIFY(RecordProcess::makeProject(project.path()));
    if (recordingsIsAFile) {
        // A regular file with the folder's name keeps the folder from being made, whatever rights
        // the user has. It is closed at the end of the block but stays on disk.
        QFile blocker(project.filePath(u"recordings"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    PtyPair pty;
    QByteArray output;
    QCOMPARE(runCli({u"record"_s, u"--project"_s, project.path(), u"--port"_s,
                     port.isEmpty() ? pty.devicePath() : port},
                    &output),
             2);
    QCOMPARE(output, QByteArray());
}

// A child limited in the size of the files it writes, as a full disk
// limits it.
void TestCliRecord::fullDiskEndsWithStatus2()
{
    constexpr rlim_t limit = 2000;
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    // Runs in the child between fork and exec, so the limit holds for the recorder alone and the
    // test can still write its own files. It must be set before start().
    recorder.process.setChildProcessModifier([] {
        rlimit limited{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    });
    QVERIFY(recorder.start(project.path(), pty.devicePath()));
    QByteArray expected;
    // A recorded line takes 13 bytes and twice the digits of n, so 400 lines need 7380 bytes, well
    // over the limit of 2000.
    for (int n = 0; n < 400; ++n) {
        QVERIFY(pty.write(QByteArray::number(n) + " seq=" + QByteArray::number(n) + '\n'));
        expected += QByteArray::number(n) + ".000000 seq=" + QByteArray::number(n) + '\n';
    }
    QVERIFY(recorder.process.waitForFinished(10000));
    // Going over the limit also raises SIGXFSZ, which kills a process by default. Only a recorder
    // that does not die from it sees the failed write and can report "File too large".
    QCOMPARE(recorder.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(recorder.process.exitCode(), 2);
    const QByteArray messages = recorder.process.readAllStandardError();
    QVERIFY2(messages.contains("Recording stopped: could not write to " + recorder.path.toUtf8()
                               + ": File too large"),
             messages.constData());
    const QByteArray recorded = recorder.recorded();
    // Whole lines fill at most 1984 of the 2000 bytes: 10 lines of 15 bytes, 90 of 17 and 16 of
    // 19.
    QVERIFY(recorded.size() > 0 && recorded.size() <= qsizetype(limit));
    // No half line may stay at the end, although the limit falls in the middle of one.
    QVERIFY(recorded.endsWith('\n'));
    // What was saved must be an unbroken start of the stream; a line lost in the middle would
    // shift the rest.
    QCOMPARE(recorded, expected.first(recorded.size()));
    const auto recording = RecordingReader::readFile(recorder.path);
    QVERIFY(recording);
    // The cut file must still load, with one frame for each line.
    QCOMPARE(recording->frameCount(), recorded.count('\n'));
}

QTEST_GUILESS_MAIN(TestCliRecord)
#include "tst_clirecord.moc"
