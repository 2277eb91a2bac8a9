/*
 * Drives a SignalPlaybackEngine through tick readings chosen by hand and compares the signals it
 * sends, turned into text, with the expected sequence. A test builds a recording in memory or
 * loads one from a temporary file, hands it to the engine and then usually connects an EngineLog,
 * so that the log starts after loading. The usual course is start(), a take() that drops what
 * start sent, then tick() with readings in milliseconds counted from that start. Seeks, rate
 * changes and reloads are put between these calls to see what is sent again and where the index
 * and clock end up. One test leaves the ticks to the engine itself and runs on the event loop.
 */
#include "playback/recordingbuilder.h"
#include "playback/signalplaybackengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The engine with its tick in the test's hands: the test passes the
// elapsed-timer readings, so no test waits on the wall clock.
class Engine : public SignalPlaybackEngine
{
public:
    using SignalPlaybackEngine::tick;
};

// QMap iterates in key order, so the text does not depend on the order in which signals were set.
// An empty map gives an empty string, which leaves a bare prefix such as "2: " in a logged line.
QString valuesText(const QMap<QString, double> &values)
{
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    return parts.join(u' ');
}

// Every signal of the engine as one line of text, in emission order.
class EngineLog : public QObject
{
public:
    // The log is the context object of its connections, so they end with it. Engine and log live
    // in one thread, so a line is in the log before the emitting call returns, and take() right
    // after tick() sees what the tick sent.
    explicit EngineLog(SignalPlaybackEngine &engine)
    {
        using E = SignalPlaybackEngine;
        connect(&engine, &E::signalValuesUpdated, this,
                [this](const QMap<QString, double> &v) { add(u"values "_s + valuesText(v)); });
        connect(&engine, &E::signalValuesUpdatedAt, this,
                [this](double t, const QMap<QString, double> &v) {
                    // The values are appended after arg() has run, so a percent sign in a signal
                    // name cannot be taken for a placeholder. arg() writes a double with six
                    // significant digits, which hides the rounding of summed steps: 0.05 stays
                    // "0.05".
                    add(u"valuesAt %1 "_s.arg(t) + valuesText(v));
                });
        connect(&engine, &E::playbackFinished, this, [this] { add(u"finished"_s); });
        connect(&engine, &E::stateEvent, this,
                [this](double t, const QString &g, const QString &s) {
                    // The two-argument arg() fills %2 and %3 in one pass, so a group name holding
                    // a placeholder would not swallow the state text.
                    add(u"state %1 %2=%3"_s.arg(t).arg(g, s));
                });
        connect(&engine, &E::errorEvent, this,
                [this](double t, const QString &id) { add(u"error %1 %2"_s.arg(t).arg(id)); });
        connect(&engine, &E::errorReset, this, [this] { add(u"errorReset"_s); });
        connect(&engine, &E::messageEvent, this, [this](double t, const QString &text) {
            add(u"message %1 %2"_s.arg(t).arg(text));
        });
        connect(&engine, &E::messageReset, this, [this] { add(u"messageReset"_s); });
        connect(&engine, &E::dataReset, this, [this] { add(u"dataReset"_s); });
        connect(&engine, &E::playbackTimeAdvanced, this,
                [this](double t) { add(u"time %1"_s.arg(t)); });
        connect(&engine, &E::sliderPositionChanged, this,
                [this](int v) { add(u"slider %1"_s.arg(v)); });
    }

    // The lines logged since the last take, without those whose first word
    // is in `ignored`.
    QStringList take(const QStringList &ignored = {})
    {
        QStringList kept;
        // The whole first word is compared, so ignoring "values" still keeps "valuesAt" lines. The
        // log is cleared afterwards, ignored lines included; they cannot be fetched by a later
        // take().
        for (const QString &line : std::as_const(m_lines)) {
            if (!ignored.contains(line.section(u' ', 0, 0)))
                kept.append(line);
        }
        m_lines.clear();
        return kept;
    }

private:
    void add(const QString &line) { m_lines.append(line); }
    QStringList m_lines;
};

// First words of the lines that report the moving clock. Tests about frames pass this to take() so
// that the clock lines between frames do not clutter the expected lists.
const QStringList Clock{u"time"_s, u"slider"_s};

// Signal a holds the frame's index, so a logged value tells which frame was sent even when several
// frames share a time or the times run backwards.
Recording recordingOf(const QList<double> &times)
{
    RecordingBuilder builder;
    for (qsizetype i = 0; i < times.size(); ++i) {
        builder.addFrame(times[i]);
        builder.setValue(u"a"_s, double(i));
    }
    return builder.finish();
}

// Ticks every 50 ms from `fromMs` until the log shows `line`; the tick
// reading at which it did, or -1.
qint64 tickUntil(Engine &engine, EngineLog &log, const QString &line, qint64 fromMs,
                 qint64 toMs = 10000)
{
    // The log is emptied at each step, so on return the lines before the match, and those sent in
    // the same tick, are gone. Readings must continue from the caller's last tick: a caller that
    // has ticked at 50 passes 100.
    for (qint64 ms = fromMs; ms <= toMs; ms += 50) {
        engine.tick(ms);
        if (log.take(Clock).contains(line))
            return ms;
    }
    return -1;
}

} // namespace

// The slots each build their own engine, so they do not depend on the order they run in. A slot
// ending in _data fills the table for the slot of the same name, which then runs once per row.
class TestSignalPlaybackEngine : public QObject
{
    Q_OBJECT

private slots:
    void framesComeWithTheScaledClock_data();
    void framesComeWithTheScaledClock();
    void startReemitsThePendingFrame();
    void tickEmitsFramesInFull();
    void seekWhilePausedRebuildsHistory_data();
    void seekWhilePausedRebuildsHistory();
    void seekBeforeTheFirstFrame();
    void seekPastTheLastFrame();
    void seekWhilePlayingMovesTheClock();
    void stateGroupNeverSeenGetsAnEmptyState();
    void sliderPositions();
    void gapsOfTwoSecondsAdvanceNothing();
    void backwardsTimesReplayInFileOrder();
    void playbackRateChangesFromTheNextTick();
    void endOfRecording();
    void loadKeepsThePosition();
    void playsOnTheRealClock();
    void lineValuesAreTheLinesOwn();
    void aTickWorksABoundedTime();
};

void TestSignalPlaybackEngine::framesComeWithTheScaledClock_data()
{
    QTest::addColumn<double>("rate");
    // Due time is the frame's 1.0 s divided by the rate: 1000 ms at rate 1, 500 at 2, 2000 at 0.5.
    // The numbers are multiples of the 50 ms tick, and since they are compared exactly, rounding
    // in the summed steps must not push the frame to the next tick.
    QTest::addColumn<qint64>("dueMs");
    QTest::newRow("rate 1") << 1.0 << qint64(1000);
    QTest::newRow("rate 2") << 2.0 << qint64(500);
    QTest::newRow("rate 0.5") << 0.5 << qint64(2000);
}

void TestSignalPlaybackEngine::framesComeWithTheScaledClock()
{
    QFETCH(double, rate);
    QFETCH(qint64, dueMs);

    Engine engine;
    engine.setRecording(recordingOf({0.0, 0.0, 1.0}));
    engine.setPlaybackRate(rate);
    EngineLog log(engine);
    engine.start();
    log.take();

    engine.tick(50); // both frames at 0 in the first tick
    QCOMPARE(log.take(Clock), (QStringList{u"values a=0"_s, u"valuesAt 0 a=0"_s, u"values a=1"_s,
                                           u"valuesAt 0 a=1"_s}));
    // The index names the next frame to send, not the last one sent: frames 0 and 1 are out, so it
    // is 2.
    QCOMPARE(engine.currentIndex(), 2);
    QCOMPARE(tickUntil(engine, log, u"valuesAt 1 a=2"_s, 100), dueMs);
    // tickUntil has emptied the log along with whatever else the due tick sent, so this tick is
    // seen alone. With no frame left it reports the end and sends no values.
    engine.tick(dueMs + 50);
    QCOMPARE(log.take(Clock), QStringList{u"finished"_s});
    QVERIFY(!engine.isPlaying());
}

void TestSignalPlaybackEngine::startReemitsThePendingFrame()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 1.0}));
    EngineLog log(engine);
    engine.start();
    QVERIFY(engine.isPlaying());
    // start() sends the pending frame through signalValuesUpdatedAt but not through
    // signalValuesUpdated, then reports the time. The first tick sends the same frame in full, so
    // a receiver of the timed signal gets it twice.
    QCOMPARE(log.take(), (QStringList{u"valuesAt 0 a=0"_s, u"time 0"_s}));
    engine.tick(50);
    // No slider was attached, yet a slider position is still reported, and it is 0.
    QCOMPARE(log.take(),
             (QStringList{u"values a=0"_s, u"valuesAt 0 a=0"_s, u"time 0.05"_s, u"slider 0"_s}));

    // Resumed between frames, nothing is pending at the position.
    engine.stop();
    engine.seek(0.5);
    log.take();
    engine.start();
    // The clock stands at 0.5 s, but start() already sends the values of the next frame, stamped
    // 1, ahead of its time.
    QCOMPARE(log.take(), (QStringList{u"valuesAt 1 a=1"_s, u"time 0.5"_s}));
}

void TestSignalPlaybackEngine::tickEmitsFramesInFull()
{
    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.setValue(u"rpm"_s, 1500);
    // This frame sets no value; it still reports rpm=1500 below because a snapshot carries earlier
    // values forward.
    builder.addFrame(0.02);
    builder.addState(u"motor"_s, u"RUN"_s);
    builder.addError(u"E12"_s);
    builder.addMessage(u"boot complete"_s);
    builder.addState(u"pump"_s, u"OFF"_s);
    builder.addFrame(0.04);
    builder.setValue(u"temp"_s, 21.5);
    Engine engine;
    engine.setRecording(builder.finish());
    EngineLog log(engine);
    engine.start();
    log.take();
    engine.tick(50);
    // One 50 ms tick covers the frames at 0, 0.02 and 0.04 s and the end. Within a frame the order
    // is values, states, errors, messages, whatever order they were added in: pump was added after
    // the message but comes before the error.
    QCOMPARE(log.take(Clock),
             (QStringList{u"values rpm=1500"_s, u"valuesAt 0 rpm=1500"_s, u"values rpm=1500"_s,
                          u"valuesAt 0.02 rpm=1500"_s, u"state 0.02 motor=RUN"_s,
                          u"state 0.02 pump=OFF"_s, u"error 0.02 E12"_s,
                          u"message 0.02 boot complete"_s, u"values rpm=1500 temp=21.5"_s,
                          u"valuesAt 0.04 rpm=1500 temp=21.5"_s, u"finished"_s}));
}

void TestSignalPlaybackEngine::seekWhilePausedRebuildsHistory_data()
{
    QTest::addColumn<double>("history");
    QTest::addColumn<double>("firstHistoryTime");
    QTest::newRow("history 10") << 10.0 << 0.0;
    // The window reaches from 5.0 - 2 = 3.0 s to the position, and the frame at exactly 3.0 s
    // belongs to it. With a window of 10 the start would be -5 s, so the history begins at the
    // first frame.
    QTest::newRow("history 2") << 2.0 << 3.0;
}

void TestSignalPlaybackEngine::seekWhilePausedRebuildsHistory()
{
    QFETCH(double, history);
    QFETCH(double, firstHistoryTime);

    // Frames every 0.5 s from 0 to 9.5 s; a = the frame's index; events on
    // some frames, after the seek position too.
    RecordingBuilder builder;
    for (int i = 0; i < 20; ++i) {
        builder.addFrame(i * 0.5);
        builder.setValue(u"a"_s, i);
        if (i == 1)
            builder.addState(u"motor"_s, u"START"_s);
        if (i == 2)
            builder.addError(u"E1"_s);
        // This replaces the START set at 0.5 s, so the seek must report RUN for motor and leave
        // START out.
        if (i == 3) {
            builder.addState(u"motor"_s, u"RUN"_s);
            builder.addState(u"door"_s, u"OPEN"_s);
            builder.addMessage(u"warm"_s);
        }
        if (i == 8)
            builder.addError(u"E2"_s);
        // This frame is at 6.0 s, after the seek to 5.0 s. Its STOP, E3 and message must not show
        // up in the rebuilt history.
        if (i == 12) {
            builder.addState(u"motor"_s, u"STOP"_s);
            builder.addError(u"E3"_s);
            builder.addMessage(u"late"_s);
        }
    }
    Engine engine;
    engine.setRecording(builder.finish());
    engine.setHistoryWindow(history);
    EngineLog log(engine);

    engine.seek(5.0);
    QStringList expected{u"dataReset"_s};
    // History is made of the frames before the position, 0 to 9. Frame 10 lies exactly at 5.0 s
    // and stays pending, so playback sends it once the clock moves.
    for (int i = 0; i < 10; ++i) {
        if (i * 0.5 >= firstHistoryTime)
            expected.append(u"valuesAt %1 a=%2"_s.arg(i * 0.5).arg(i));
    }
    // States carry the time of the last frame before the position, 4.5, not the time they were
    // set, and come sorted by group: door before motor. Errors and messages keep their own times
    // and ignore the window: with a window of 2 s, starting at 3.0, the error at 1 s is still
    // listed.
    expected += QStringList{u"values a=9"_s,   u"state 4.5 door=OPEN"_s, u"state 4.5 motor=RUN"_s,
                            u"errorReset"_s,   u"error 1 E1"_s,          u"error 4 E2"_s,
                            u"messageReset"_s, u"message 1.5 warm"_s};
    QCOMPARE(log.take(), expected);
    QCOMPARE(engine.currentIndex(), 10);
    QCOMPARE(engine.playTime(), 5.0);

    // Playback resumes with the frame at 5.0 s.
    engine.start();
    log.take();
    engine.tick(50);
    QCOMPARE(log.take(Clock), (QStringList{u"values a=10"_s, u"valuesAt 5 a=10"_s}));
}

void TestSignalPlaybackEngine::seekBeforeTheFirstFrame()
{
    RecordingBuilder builder;
    builder.addFrame(1.0);
    builder.setValue(u"a"_s, 7);
    builder.addState(u"motor"_s, u"RUN"_s);
    builder.addError(u"E1"_s);
    builder.addMessage(u"hello"_s);
    // A second frame keeps the recording from ending as soon as frame 0 has been sent.
    builder.addFrame(2.0);
    Engine engine;
    engine.setRecording(builder.finish());
    EngineLog log(engine);

    // Frame 0 is the reference: its values and states are shown; its error
    // and message come once, when playback reaches the frame.
    engine.seek(0.5);
    QCOMPARE(engine.currentIndex(), 0);
    // No valuesAt line appears because no frame lies before 0.5 s. The state is stamped 1, the
    // time of frame 0, although that is later than the position.
    QCOMPARE(log.take(), (QStringList{u"dataReset"_s, u"values a=7"_s, u"state 1 motor=RUN"_s,
                                      u"errorReset"_s, u"messageReset"_s}));
    engine.start();
    // From 0.5 s the frame at 1.0 s is 500 ms away at rate 1.
    QCOMPARE(tickUntil(engine, log, u"message 1 hello"_s, 50), qint64(500));

    // The engine has to be stopped for the full rebuild: a seek during playback leaves out
    // dataReset and the history frames.
    engine.stop();
    engine.seek(1.0); // a time equal to the first frame's leaves it pending too
    QCOMPARE(engine.currentIndex(), 0);
    QCOMPARE(log.take(), (QStringList{u"dataReset"_s, u"values a=7"_s, u"state 1 motor=RUN"_s,
                                      u"errorReset"_s, u"messageReset"_s}));
}

void TestSignalPlaybackEngine::seekPastTheLastFrame()
{
    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.setValue(u"a"_s, 1);
    builder.addError(u"E1"_s);
    builder.addFrame(1.0);
    builder.setValue(u"a"_s, 2);
    builder.addMessage(u"done"_s);
    Engine engine;
    engine.setRecording(builder.finish());
    // After the seek to 30 s the window starts at 29.5 s, behind both frames, so no valuesAt line
    // is expected. Error and message are listed all the same, as the window does not limit them.
    engine.setHistoryWindow(0.5);
    EngineLog log(engine);

    engine.seek(30.0);
    // Index 2 equals the frame count and means that nothing is left to send.
    QCOMPARE(engine.currentIndex(), 2);
    QCOMPARE(log.take(), (QStringList{u"dataReset"_s, u"values a=2"_s, u"errorReset"_s,
                                      u"error 0 E1"_s, u"messageReset"_s, u"message 1 done"_s}));
    engine.start();
    // The position is kept at 30 s, not pulled back to the last timestamp. With no pending frame,
    // start() reports the time and nothing else.
    QCOMPARE(log.take(), QStringList{u"time 30"_s});
    engine.tick(50);
    QCOMPARE(log.take(), QStringList{u"finished"_s});
    QVERIFY(!engine.isPlaying());
}

void TestSignalPlaybackEngine::seekWhilePlayingMovesTheClock()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 1.0, 2.0, 3.0}));
    EngineLog log(engine);
    engine.start();
    log.take();
    engine.seek(2.5);
    // While playing, a seek sends the snapshot of the last frame before the position, here a=2 at
    // 2.0 s, and clears errors and messages. It sends neither dataReset nor earlier frames, unlike
    // a stopped seek.
    QCOMPARE(log.take(), (QStringList{u"values a=2"_s, u"errorReset"_s, u"messageReset"_s}));
    // Playback goes on from the new position.
    engine.tick(50);
    QCOMPARE(engine.playTime(), 2.55);
    QCOMPARE(log.take(Clock), QStringList{});
    // The reading is 450 ms after the last one, so the clock goes from 2.55 to 3.0 s and the last
    // frame is just due. The end is reported in the same tick.
    engine.tick(500);
    QCOMPARE(log.take(Clock), (QStringList{u"values a=3"_s, u"valuesAt 3 a=3"_s, u"finished"_s}));
}

void TestSignalPlaybackEngine::stateGroupNeverSeenGetsAnEmptyState()
{
    RecordingBuilder builder;
    builder.addFrame(0.0);
    builder.addState(u"motor"_s, u"RUN"_s);
    builder.addFrame(1.0);
    builder.addState(u"zeta"_s, u"ON"_s);
    builder.addFrame(2.0);
    builder.addState(u"motor"_s, u"STOP"_s);
    Engine engine;
    engine.setRecording(builder.finish());
    // Groups the engine should report even if the recording has not mentioned them by the seek
    // position. The order here is deliberately not alphabetical, so the result shows which order
    // is used.
    engine.setStateGroups({u"pump"_s, u"motor"_s, u"alpha"_s});
    EngineLog log(engine);

    engine.seek(1.5);
    // The unseen groups come first, in the order they were set: pump, then alpha. The seen ones
    // follow by name, and zeta is among them although it was not set as a group. The STOP at 2.0 s
    // lies after the position and does not count.
    QCOMPARE(
        log.take({u"dataReset"_s, u"valuesAt"_s, u"values"_s, u"errorReset"_s, u"messageReset"_s}),
        (QStringList{u"state 1 pump="_s, u"state 1 alpha="_s, u"state 1 motor=RUN"_s,
                     u"state 1 zeta=ON"_s}));
}

void TestSignalPlaybackEngine::sliderPositions()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 2.0, 4.0, 6.0, 8.0, 10.0}));
    // Position is time over the last timestamp, scaled to this maximum: 5 s of 10 s gives 500.
    engine.attachSlider(1000);
    EngineLog log(engine);
    engine.start();
    log.take();

    QStringList sliders;
    for (qint64 ms = 50; ms <= 10000; ms += 50) {
        engine.tick(ms);
        const QStringList lines = log.take();
        if (ms == 5000)
            QVERIFY(lines.contains(u"slider 500"_s));
        if (lines.contains(u"valuesAt 10 a=5"_s))
            QCOMPARE(lines.filter(u"slider"_s), QStringList{u"slider 1000"_s});
        sliders += lines.filter(u"slider"_s);
    }
    // 10000 ms in 50 ms steps makes 200 ticks with one slider line per tick.
    QCOMPARE(sliders.size(), 200);
    QCOMPARE(sliders.constLast(), u"slider 1000"_s);
    // The maximum is kept for the end: the tick at 9950 ms stands at 995, and 1000 may not appear
    // before the last tick.
    QVERIFY(!sliders.sliced(0, 199).contains(u"slider 1000"_s));

    engine.reset();
    // reset() moves index, clock and slider back to the start without sending dataReset or values.
    QCOMPARE(log.take(), QStringList{u"slider 0"_s});
    QCOMPARE(engine.currentIndex(), 0);
    QCOMPARE(engine.playTime(), 0.0);
}

void TestSignalPlaybackEngine::gapsOfTwoSecondsAdvanceNothing()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 100.0}));
    engine.start();
    engine.tick(1999); // the longest step that still counts
    QCOMPARE(engine.playTime(), 1.999);
    engine.tick(3999); // 2 s: a blocked event loop or a sleeping machine
    QCOMPARE(engine.playTime(), 1.999);
    // The skipped step still counts as the last reading, so 4049 - 3999 = 50 ms are added and not
    // the two seconds before them.
    engine.tick(4049);
    QCOMPARE(engine.playTime(), 2.049);
    engine.tick(4049); // no time passed
    engine.tick(4000); // the clock went backwards
    QCOMPARE(engine.playTime(), 2.049);
    engine.tick(4050); // measured from the last reading, even a backward one
    // 4050 - 4000 = 50 ms are added. Measured from the highest reading, 4049, it would be 1 ms and
    // the clock would show 2.05.
    QCOMPARE(engine.playTime(), 2.099);
}

void TestSignalPlaybackEngine::backwardsTimesReplayInFileOrder()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 3.0, 1.0, 2.0, 5.0, 4.0}));
    // The largest time counts, not that of the last frame, which is 4.0 here.
    QCOMPARE(engine.maxTimestamp(), 5.0);
    EngineLog log(engine);
    engine.start();
    log.take();

    QStringList order;
    for (qint64 ms = 50; ms <= 6000 && engine.isPlaying(); ms += 50) {
        engine.tick(ms);
        // The clock's "time" and the "finished" lines are still in this list; the prefix test
        // below leaves them out.
        for (const QString &line : log.take({u"values"_s, u"slider"_s})) {
            if (line.startsWith(u"valuesAt"_s))
                order.append(u"%1@%2"_s.arg(line.section(u' ', 1, 1)).arg(ms));
        }
    }
    // Each frame once every frame before it is out and its own time has come.
    QCOMPARE(order, (QStringList{u"0@50"_s, u"3@3000"_s, u"1@3000"_s, u"2@3000"_s, u"5@5000"_s,
                                 u"4@5000"_s}));

    // A seek finds the first frame in file order at or after the position.
    engine.seek(1.5);
    // Frame 1 at 3.0 s is the first in file order not before 1.5 s, so the index stops there.
    // Frame 2 at 1.0 s lies before the position in time but after the index, so it is missing from
    // the history.
    QCOMPARE(engine.currentIndex(), 1);
    QCOMPARE(log.take({u"dataReset"_s, u"errorReset"_s, u"messageReset"_s}),
             (QStringList{u"valuesAt 0 a=0"_s, u"values a=0"_s}));
}

void TestSignalPlaybackEngine::playbackRateChangesFromTheNextTick()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 100.0}));
    engine.start();
    engine.tick(500);
    QCOMPARE(engine.playTime(), 0.5);
    engine.setPlaybackRate(4.0);
    QCOMPARE(engine.playTime(), 0.5);
    // 50 ms at rate 4 add 0.2 s: 0.5 becomes 0.7. The time played before the change is not scaled
    // again.
    engine.tick(550);
    QCOMPARE(engine.playTime(), 0.7);
    // Zero, negative, NaN and infinite rates are ignored, and the last valid rate stays in force.
    for (const double invalid : {0.0, -1.0, qQNaN(), qInf()}) {
        engine.setPlaybackRate(invalid);
        QCOMPARE(engine.playbackRate(), 4.0);
    }
    engine.setPlaybackRate(0.25);
    // 400 ms at rate 0.25 add 0.1 s: 0.7 becomes 0.8.
    engine.tick(950);
    QCOMPARE(engine.playTime(), 0.8);
}

// At the end, a speed change emits nothing and start() finishes at the
// first tick, once, without replaying anything.
void TestSignalPlaybackEngine::endOfRecording()
{
    Engine engine;
    engine.setRecording(recordingOf({0.0, 0.5}));
    engine.attachSlider(1000);
    EngineLog log(engine);
    engine.start();
    // The end is reported in the very tick that sends the last frame, at 500 ms, not one tick
    // later.
    QCOMPARE(tickUntil(engine, log, u"finished"_s, 50), qint64(500));
    QVERIFY(!engine.isPlaying());

    engine.setPlaybackRate(3.0);
    QCOMPARE(log.take(), QStringList{});
    engine.start();
    // start() does not go back to the beginning; the clock stays at 0.5 s and no frame is sent
    // ahead.
    QCOMPARE(log.take(), QStringList{u"time 0.5"_s});
    engine.tick(50);
    QCOMPARE(log.take(), QStringList{u"finished"_s});

    // An empty engine, too.
    Engine empty;
    EngineLog emptyLog(empty);
    empty.start();
    empty.tick(50);
    QCOMPARE(emptyLog.take(), (QStringList{u"time 0"_s, u"finished"_s}));
    empty.seek(1.0);
    // A seek without a recording sends nothing, not even dataReset.
    QCOMPARE(emptyLog.take(), QStringList{});
    QCOMPARE(empty.currentIndex(), 0);
}

void TestSignalPlaybackEngine::loadKeepsThePosition()
{
    QTemporaryDir dir;
    const QString longer = dir.filePath(u"long.rec"_s);
    const QString shorter = dir.filePath(u"short.rec"_s);
    QFile file(longer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0.000000 a=1\n1.000000 a=2\n2.000000 a=3\n3.000000 a=4\n");
    file.close();
    // One QFile object writes both files. It must be closed before the name changes, and closing
    // also flushes the text so that load() can read it.
    file.setFileName(shorter);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0.000000 a=1\n");
    file.close();

    Engine engine;
    QVERIFY(engine.load(longer));
    QCOMPARE(engine.recording().frameCount(), 4);
    QCOMPARE(engine.maxTimestamp(), 3.0);
    engine.seek(2.5);
    // Loading keeps the clock at 2.5 s and looks up the index for that time in the new frames: the
    // frame at 3.0 s is number 3.
    QVERIFY(engine.load(longer));
    QCOMPARE(engine.currentIndex(), 3);
    QCOMPARE(engine.playTime(), 2.5);

    QVERIFY(engine.load(shorter));
    // The short recording has a single frame at 0 s, so the kept 2.5 s lies past its end and the
    // index equals the frame count. Playback then ends at the first tick.
    QCOMPARE(engine.currentIndex(), 1);
    EngineLog log(engine);
    engine.start();
    engine.tick(50);
    QCOMPARE(log.take(), (QStringList{u"time 2.5"_s, u"finished"_s}));

    QVERIFY(!engine.load(dir.filePath(u"gone.rec"_s)));
    // A failed load does not leave the previous recording in place; the engine ends up empty, with
    // index 0.
    QVERIFY(engine.recording().isEmpty());
    QCOMPARE(engine.maxTimestamp(), 0.0);
    QCOMPARE(engine.currentIndex(), 0);
}

void TestSignalPlaybackEngine::playsOnTheRealClock()
{
    // The plain engine is used here, so its ticks come from its own timer while finished.wait()
    // runs the event loop.
    SignalPlaybackEngine engine;
    engine.setRecording(recordingOf({0.0, 0.1, 0.2, 0.3}));
    engine.setPlaybackRate(2.0);
    QSignalSpy values(&engine, &SignalPlaybackEngine::signalValuesUpdated);
    QSignalSpy finished(&engine, &SignalPlaybackEngine::playbackFinished);
    QElapsedTimer wall;
    // The wall clock starts before the engine, so it cannot read less than the engine's own time.
    // Just a lower bound is checked, because a busy machine may take longer.
    wall.start();
    engine.start();
    QVERIFY(finished.wait(5000));
    // 0.3 s of recording at rate 2 takes at least 150 ms of wall-clock time.
    QVERIFY2(wall.elapsed() >= 150, qPrintable(QString::number(wall.elapsed())));
    QCOMPARE(finished.size(), 1);
    // Four frames give four signals: what start() sends ahead does not go through
    // signalValuesUpdated.
    QCOMPARE(values.size(), 4);
    using Values = QMap<QString, double>;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(values[i][0].value<Values>().value(u"a"_s), double(i));
    QVERIFY(!engine.isPlaying());
}

// A line's own values travel apart from the snapshot: a line that sets no
// value sends none, one that repeats a value sends it again. A stopped seek
// first sends each signal's last line before the history it re-sends.
void TestSignalPlaybackEngine::lineValuesAreTheLinesOwn()
{
    RecordingBuilder builder;
    builder.addFrame(0);
    builder.setValue(u"a"_s, 1);
    builder.setValue(u"b"_s, 2);
    builder.addFrame(1);
    builder.setValue(u"a"_s, 1);
    builder.addFrame(2);
    builder.addState(u"motor"_s, u"RUN"_s);
    builder.addFrame(3);
    builder.setValue(u"b"_s, 3);
    builder.addFrame(4);
    builder.setValue(u"a"_s, 4);
    Engine engine;
    engine.setRecording(builder.finish());
    QStringList lines;
    // EngineLog does not listen to this signal, so the lines are collected here.
    connect(&engine, &SignalPlaybackEngine::lineValuesAt, this,
            [&](double t, const QMap<QString, double> &v) {
                lines.append(u"%1: "_s.arg(t) + valuesText(v));
            });

    engine.start();
    for (qint64 ms = 50; engine.isPlaying() && ms < 10000; ms += 50)
        engine.tick(ms);
    // The line at 0 appears twice: start() sends it ahead and the first tick sends it when due.
    // The line at 2 holds just a state, so its signal comes with an empty map.
    QCOMPARE(lines, (QStringList{u"0: a=1 b=2"_s, u"0: a=1 b=2"_s, u"1: a=1"_s, u"2: "_s,
                                 u"3: b=3"_s, u"4: a=4"_s}));

    lines.clear();
    engine.setHistoryWindow(1.5);
    engine.seek(4.5);
    // The window starts at 4.5 - 1.5 = 3.0 s. Before it, b was last set at 0 and a at 1, so these
    // two lines come first with that one signal: a=1 is missing from the line at 0. The lines at 3
    // and 4 follow from the window itself.
    QCOMPARE(lines, (QStringList{u"0: b=2"_s, u"1: a=1"_s, u"3: b=3"_s, u"4: a=4"_s}));
}

// A tick that cannot emit every due frame within its budget stops there and
// holds the clock at the last frame it emitted; the next ticks go on from
// it, so every frame still comes, in order, and the clock never runs ahead
// of what was shown.
void TestSignalPlaybackEngine::aTickWorksABoundedTime()
{
    // Far more frames, all due at once, than any machine emits in 25 ms to a
    // receiver.
    constexpr int frames = 3000000;
    RecordingBuilder builder;
    // The slot is looked up once, so the loop below does not pass the name for each of its frames.
    const int a = builder.signalSlot(u"a"_s);
    for (int i = 0; i < frames; ++i) {
        builder.addFrame(i / double(frames));
        builder.setValue(a, i);
    }
    Engine engine;
    engine.setRecording(builder.finish());
    int expected = 0;
    bool inOrder = true;
    connect(&engine, &SignalPlaybackEngine::lineValuesAt, this,
            [&](double, const QMap<QString, double> &v) {
                // The default of -1 differs from any expected index, so a line without a fails the
                // check too. A flag is kept because a QVERIFY in here would leave just the lambda,
                // not the test.
                inOrder = inOrder && v.value(u"a"_s, -1) == expected;
                ++expected;
            });
    engine.start();
    expected = 0; // start sends the first frame ahead
    QElapsedTimer tick;
    tick.start();
    // The frames all lie below 1 s, so a step of 1.5 s makes them due together, and it is still
    // short enough not to be skipped as a gap of two seconds.
    engine.tick(1500);
    QVERIFY(tick.elapsed() < 1000);
    const int first = engine.currentIndex();
    QVERIFY2(first > 0 && first < frames, qPrintable(QString::number(first)));
    // The clock stands at the time of the last sent frame, number first - 1, and not at the 1.5 s
    // the reading would give.
    QCOMPARE(engine.playTime(), engine.recording().timeSec(first - 1));
    for (qint64 ms = 1550; engine.isPlaying() && ms < 100000; ms += 50)
        engine.tick(ms);
    // The exact count together with the order flag shows that no frame was lost or sent twice
    // where one tick stopped and the next went on.
    QCOMPARE(expected, frames);
    QVERIFY(inOrder);
}

// The guiless main still creates a QCoreApplication, which the test on the real clock needs for
// timers. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestSignalPlaybackEngine)
#include "tst_signalplaybackengine.moc"
