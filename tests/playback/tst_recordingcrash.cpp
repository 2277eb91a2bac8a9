#include "common/ptypair.h"
#include "common/recordprocess.h"

#include "playback/recordingreader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int LinesPerSecond = 5000;
// Lines older than this at the moment of the kill must be in the file: the
// recorder promises 100 ms, the rest is slack for a loaded machine.
constexpr qint64 MaxLossMs = 300;

} // namespace

class TestRecordingCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedRecorderKeepsWholeLines();
};

// A recorder fed at a steady rate is killed with SIGKILL at random moments.
// Each time its file must read back line by line, hold no partial line,
// hold the lines in the order sent without a gap, and hold every line sent
// more than MaxLossMs before the kill.
void TestRecordingCrash::killedRecorderKeepsWholeLines()
{
    const QRegularExpression linePattern(u"^(\\d+)\\.000000 seq=(\\d+)$"_s);
    QRandomGenerator random(11);
    for (int round = 0; round < 10; ++round) {
        QTemporaryDir project;
        QVERIFY(RecordProcess::makeProject(project.path()));
        PtyPair pty;
        RecordProcess recorder;
        QVERIFY(recorder.start(project.path(), pty.devicePath(), {u"--progress"_s, u"0"_s}));

        const qint64 killAt = 310 + random.bounded(250);
        QList<qint64> sentAt; // ms since the first line, per line
        qint64 killedAt = 0;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer feeder;
        feeder.setTimerType(Qt::PreciseTimer);
        feeder.setInterval(1);
        connect(&feeder, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.elapsed();
            if (now >= killAt) {
                recorder.process.kill();
                killedAt = clock.elapsed();
                loop.quit();
                return;
            }
            QByteArray chunk;
            while (sentAt.size() <= now * LinesPerSecond / 1000) {
                const QByteArray n = QByteArray::number(sentAt.size());
                chunk += n + " seq=" + n + '\n';
                sentAt.append(now);
            }
            if (!pty.write(chunk))
                loop.quit();
        });
        feeder.start();
        loop.exec();
        QVERIFY(killedAt > 0);
        QVERIFY(recorder.process.waitForFinished(10000));
        QCOMPARE(recorder.process.exitStatus(), QProcess::CrashExit);

        const QByteArray recorded = recorder.recorded();
        QVERIFY2(recorded.isEmpty() || recorded.endsWith('\n'), "a partial last line");
        const QList<QByteArray> lines = recorded.split('\n').mid(0, recorded.count('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto match = linePattern.match(QString::fromLatin1(lines.at(i)));
            QVERIFY2(match.hasMatch(), lines.at(i).constData());
            QCOMPARE(match.captured(1).toLongLong(), i);
            QCOMPARE(match.captured(2).toLongLong(), i);
        }
        const qsizetype due = std::count_if(sentAt.cbegin(), sentAt.cend(),
                                            [&](qint64 t) { return t < killedAt - MaxLossMs; });
        QVERIFY2(lines.size() >= due, qPrintable(u"round %1: %2 lines of %3 sent %4 ms or more "
                                                 "before the kill"_s.arg(round)
                                                     .arg(lines.size())
                                                     .arg(due)
                                                     .arg(MaxLossMs)));
        QVERIFY(lines.size() <= sentAt.size());

        // The reader makes the same of it: a frame per line, nothing lost.
        const auto recording = RecordingReader::readFile(recorder.path);
        QVERIFY(recording);
        QCOMPARE(recording->frameCount(), lines.size());
        const int seq = recording->signalIndex(u"seq"_s);
        for (int frame = 0; frame < recording->frameCount(); ++frame) {
            double value = -1;
            QVERIFY(recording->valueAt(seq, frame, &value));
            QCOMPARE(value, double(frame));
            QCOMPARE(recording->timeSec(frame), double(frame));
        }
    }
}

QTEST_GUILESS_MAIN(TestRecordingCrash)
#include "tst_recordingcrash.moc"
