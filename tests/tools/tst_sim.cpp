/*
 * Runs the simulator as a child process and judges its output with the dashboard's own code. Most
 * output comes from runSim(), passes through the line framer and classifier in classified(), and
 * ends up in a Collected, whose sets are compared with the parsed definitions. One test streams
 * over a pseudo terminal into SerialManager instead, to check that no line is lost at speed. The
 * rest check repeatable seeds, the default demo file, and which arguments are refused or accepted.
 */
#include "common/ptypair.h"

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"
#include "serial/serialmanager.h"
#include "signals/projecttemplate.h"
#include "signals/signaldefinitions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString demoDefs = QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo/dashboard_signals.def");

QByteArray runSim(const QStringList &arguments, const QString &defs = demoDefs)
{
    // Neither the exit status nor a timeout is reported: a run that fails shows only as short or
    // empty output.
    QProcess process;
    process.start(QStringLiteral(POLAXIS_SIM), QStringList{u"--defs"_s, defs} + arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Gathers what the classifier reports, without the times. The sets drop repeats, so they tell what
// occurred, while the two counters tell how often.
struct Collected : LineSink
{
    void rawLine(double, const QString &) override { ++lines; }
    void state(double, const QString &g, const QString &s) override
    {
        // The group is part of the key, as in "MODE/RUN", so equal state names in two groups stay
        // apart.
        states.insert(g + u'/' + s);
        groups.insert(g);
    }
    void error(double, const QString &e) override { errors.insert(e); }
    void values(double, const QMap<QString, double> &v) override
    {
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            names.insert(it.key());
            auto found = ranges.find(it.key());
            // The first value is both lowest and highest; starting from zero would invent a value
            // that was never sent. The values 90, 85, 95 give the pairs (90, 90), (85, 90), (85,
            // 95).
            if (found == ranges.end())
                found = ranges.insert(it.key(), {it.value(), it.value()});
            auto &range = *found;
            range.first = std::min(range.first, it.value());
            range.second = std::max(range.second, it.value());
        }
    }
    void message(double, const QString &text) override
    {
        ++messages;
        texts.insert(text);
    }

    int lines = 0;
    int messages = 0;
    QSet<QString> names, groups, states, errors, texts;
    QHash<QString, std::pair<double, double>> ranges;
};

// The events the dashboard makes of the simulator's output.
Collected classified(const QByteArray &output)
{
    // Declared before the classifier, which reports into it through a pointer, so it outlives the
    // classifier.
    Collected events;
    LineClassifier classifier(&events);
    LineFramer framer;
    framer.feed(output, [&](QByteArrayView line) { classifier.classifyLine(line); });
    return events;
}

} // namespace

class TestSim : public QObject
{
    Q_OBJECT

private slots:
    void streamsExactlyTheDeclaredSignalsStatesAndErrors();
    void messagesFitTheDefinitions_data();
    void messagesFitTheDefinitions();
    void seedRepeats();
    void installedSimulatorPlaysTheDemoByDefault();
    void ptyStreamReachesSerialManagerWithoutLoss();
    void refusedArguments_data();
    void refusedArguments();
    void boundsAreAccepted();
};

void TestSim::streamsExactlyTheDeclaredSignalsStatesAndErrors()
{
    SignalDefinitions defs(demoDefs);
    // Fills the lists read below, so it has to come first.
    QVERIFY(defs.parse());
    // 60 s of device time.
    const QByteArray output =
        runSim({u"--rate"_s, u"500"_s, u"--count"_s, u"30000"_s, u"--burst"_s});
    const Collected events = classified(output);
    // 30000 lines at 500 per second make the minute. Each line sent must arrive as one raw line,
    // whatever else is read from it.
    QCOMPARE(events.lines, 30000);

    QSet<QString> declaredSignals, declaredGroups, declaredStates, declaredErrors;
    for (const SignalInfo &s : defs.signalList())
        declaredSignals.insert(s.name);
    for (const StateGroupInfo &g : defs.groupList())
        declaredGroups.insert(g.id);
    for (const StateInfo &s : defs.stateList())
        declaredStates.insert(s.groupId + u'/' + s.stateId);
    for (const ErrorInfo &e : defs.errorList())
        declaredErrors.insert(e.name);
    // Equal sets check both directions: a signal that is declared but never sent fails, and so
    // does one that is sent but not declared.
    QCOMPARE(events.names, declaredSignals);
    QCOMPARE(events.groups, declaredGroups);
    QCOMPARE(events.states, declaredStates); // every state visited in a minute
    QVERIFY(!events.errors.isEmpty());
    // Errors need only be declared ones, since not every error has to turn up within a minute.
    // subtract() changes the set it is called on, hence the copy.
    QVERIFY(QSet<QString>(events.errors).subtract(declaredErrors).isEmpty());
    QVERIFY(events.messages > 0);

    // Physical values stay in plausible ranges.
    const auto physical = [&](const QString &name) {
        // The ranges hold values as sent and are converted only here. The lower end stays the
        // lower one only for a mapping that rises; a falling one would swap the pair.
        const auto range = events.ranges.value(name);
        return std::pair{defs.toPhysical(name, range.first), defs.toPhysical(name, range.second)};
    };
    QVERIFY(physical(u"coolant"_s).first >= 15 && physical(u"coolant"_s).second <= 110);
    QVERIFY(physical(u"vbat"_s).first >= 11 && physical(u"vbat"_s).second <= 15);
    QVERIFY(physical(u"throttle"_s).first >= 0 && physical(u"throttle"_s).second <= 100.5);
    // A signal stuck at a plausible value would pass a range check, so the engine speed must also
    // move by more than 1000.
    QVERIFY(physical(u"rpm"_s).second > physical(u"rpm"_s).first + 1000);
}

void TestSim::messagesFitTheDefinitions_data()
{
    QTest::addColumn<QByteArray>("definitions");
    QTest::addColumn<QStringList>("messages"); // every text the device may print

    // The text after "self-test passed: " is a signal's label, and the one after "cleared: "
    // belongs to an error.
    QTest::newRow("new project's template")
        << ProjectTemplate::definitions()
        << QStringList{u"self-test passed: Board temperature [degC]"_s,
                       u"cleared: Board over temperature"_s};
    QTest::newRow("states only: nothing to talk about")
        << QByteArray("DASHBOARD_STATE(MODE, RUN, \"Running\")\n") << QStringList{};
    // "=" would make a word a value or a state; a leading number a time stamp.
    QTest::newRow("labels that would not read as text")
        << QByteArray("DASHBOARD_SIGNAL(a, \"12 V rail\", RAW)\n"
                      "DASHBOARD_SIGNAL(b, \"x=1\", RAW)\n")
        << QStringList{u"self-test passed: 12 V rail"_s};
}

void TestSim::messagesFitTheDefinitions()
{
    QFETCH(QByteArray, definitions);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dashboard_signals.def"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(definitions);
    // Flushes the content to disk before the simulator opens the file.
    file.close();

    // A minute of device time: a text every few seconds.
    const QByteArray output =
        runSim({u"--rate"_s, u"100"_s, u"--count"_s, u"6000"_s, u"--burst"_s}, path);
    // Checked before the texts: the row without messages expects an empty set, which a simulator
    // that failed to run would give as well.
    QCOMPARE(output.count('\n'), 6000);
    const Collected events = classified(output);
    const QSet<QString> expected(messages.cbegin(), messages.cend());
    // Every expected text must occur and no other. In the last row "12 V rail" is usable because
    // the words before it keep the number from leading the line, while the label with "=" must not
    // appear.
    QCOMPARE(events.texts, expected);
}

void TestSim::seedRepeats()
{
    // With --timestamps the device times are part of the output, so they have to repeat too.
    const QStringList common{u"--count"_s, u"2000"_s, u"--burst"_s, u"--timestamps"_s};
    const QByteArray first = runSim(common + QStringList{u"--seed"_s, u"5"_s});
    QCOMPARE(first.count('\n'), 2000);
    QCOMPARE(runSim(common + QStringList{u"--seed"_s, u"5"_s}), first);
    QVERIFY(runSim(common + QStringList{u"--seed"_s, u"6"_s}) != first);
}

void TestSim::installedSimulatorPlaysTheDemoByDefault()
{
    // The layout of an installation: bin/ beside share/polaxis/examples/demo.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(u"bin"_s));
    QVERIFY(QDir(prefix.path()).mkpath(u"share/polaxis/examples/demo"_s));
    const QString sim = prefix.filePath(u"bin/polaxis-sim"_s);
    // The simulator looks for the demo relative to its own place, so it is copied into the tree
    // and started from there.
    QVERIFY(QFile::copy(QStringLiteral(POLAXIS_SIM), sim));
    // Started directly because runSim() passes --defs every time, which would hide the default.
    QProcess bare;
    bare.start(sim, {u"--count"_s, u"3"_s});
    QVERIFY(bare.waitForFinished(30000));
    QCOMPARE(bare.exitCode(), 1); // no demo beside it yet
    QCOMPARE(bare.readAllStandardError(), "polaxis-sim: --defs FILE is required\n"_ba);

    QVERIFY(QFile::copy(demoDefs,
                        prefix.filePath(u"share/polaxis/examples/demo/dashboard_signals.def"_s)));
    QProcess installed;
    installed.start(sim, {u"--count"_s, u"10"_s, u"--burst"_s});
    QVERIFY(installed.waitForFinished(30000));
    QCOMPARE(installed.exitCode(), 0);
    const QByteArray output = installed.readAllStandardOutput();
    QCOMPARE(output.count('\n'), 10);
    // The same bytes as with --defs given: the default finds the same definitions, and a run
    // without --seed repeats as well.
    QCOMPARE(output, runSim({u"--count"_s, u"10"_s, u"--burst"_s}));
}

void TestSim::ptyStreamReachesSerialManagerWithoutLoss()
{
    const int rate = 20000;
    QProcess sim;
    sim.start(QStringLiteral(POLAXIS_SIM), {u"--defs"_s, demoDefs, u"--pty"_s, u"--timestamps"_s,
                                            u"--rate"_s, QString::number(rate)});
    // With --pty the simulator first prints the path of its terminal, which has to be known before
    // the port can be opened.
    QVERIFY(sim.waitForReadyRead(10000));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY(path.startsWith(u"/dev/"_s));

    SerialManager manager;
    // Device time of every line that arrives once the terminal's backlog is
    // drained: a simulator kept waiting more than a second by a slow start
    // skips ahead, as a real device would, but a steady stream must be whole.
    QList<double> stamps;
    QElapsedTimer sinceOpen;
    connect(&manager, &SerialManager::rawLineReceived, this, [&](double t, const QString &) {
        // Half a second more than the wait after which the simulator skips ahead, so a jump caused
        // by a slow start is not counted as a loss.
        if (sinceOpen.elapsed() > 1500)
            stamps.append(t);
    });
    SerialSettings settings;
    settings.portName = path;
    QVERIFY(manager.open(settings));
    sinceOpen.start();
    // 40000 lines, about two seconds of the stream after the part left out.
    QTRY_VERIFY_WITH_TIMEOUT(stamps.size() > 2 * rate, 20000);
    // Closed before the list is read, so no further line is added while the loop runs or after the
    // captured variables are gone.
    manager.close();
    // Started without --count or --duration, the simulator would go on streaming.
    sim.kill();
    sim.waitForFinished();

    // At 20000 lines a second the stamps lie 0.00005 s apart, and times the rate that gives 1. One
    // lost line gives 2, far outside the tolerance of 0.01.
    for (qsizetype i = 1; i < stamps.size(); ++i)
        QVERIFY2(std::abs((stamps.at(i) - stamps.at(i - 1)) * rate - 1) < 0.01,
                 qPrintable(u"gap after line %1"_s.arg(i)));
}

void TestSim::refusedArguments_data()
{
    // "FIFO" stands for a FIFO nobody writes to, made by the test.
    QTest::addColumn<QStringList>("arguments");
    // A definitions file that cannot be used gives 2, an option value out of range gives 1.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("definitions from a device")
        << QStringList{u"--defs"_s, u"/dev/null"_s} << 2 << u"Not a regular file: /dev/null\n"_s;
    QTest::newRow("definitions from a FIFO")
        << QStringList{u"--defs"_s, u"FIFO"_s} << 2 << u"Not a regular file: FIFO\n"_s;

    const QString rateMessage =
        u"polaxis-sim: --rate expects lines per second from 0.01 to 10000000\n"_s;
    // 0.001 and 10000001 lie just outside the two bounds. "nan" is a case of its own, as it
    // compares false with both of them. The last word is no number at all.
    for (const QString &rate : {u"1e22"_s, u"inf"_s, u"-inf"_s, u"nan"_s, u"0"_s, u"-5"_s,
                                u"0.001"_s, u"10000001"_s, u"fast"_s}) {
        // The count makes a run end by itself if its rate were accepted, so the row fails on the
        // status and not on a timeout.
        QTest::addRow("rate %s", qPrintable(rate))
            << QStringList{u"--defs"_s, demoDefs, u"--rate"_s, rate, u"--count"_s, u"10"_s} << 1
            << rateMessage;
    }
    const QString durationMessage =
        u"polaxis-sim: --duration expects seconds from 0 to 1000000000\n"_s;
    for (const QString &duration : {u"nan"_s, u"inf"_s, u"-1"_s, u"1e10"_s, u"soon"_s}) {
        QTest::addRow("duration %s", qPrintable(duration))
            << QStringList{u"--defs"_s, demoDefs, u"--duration"_s, duration, u"--burst"_s} << 1
            << durationMessage;
    }
}

void TestSim::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo.def"_s);
    // Opening a FIFO for reading blocks until someone writes to it, so the simulator has to look
    // at the type of the file before it opens it. One that did not would hang until the wait below
    // fails.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    arguments.replaceInStrings(u"FIFO"_s, fifo);
    // The message names the file, so it needs the same path as the arguments.
    message.replace(u"FIFO"_s, fifo);

    QProcess process;
    process.start(QStringLiteral(POLAXIS_SIM), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), message);
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// At the fastest rate, 10000000 lines a second for 0.0001 s make 1000 lines.
void TestSim::boundsAreAccepted()
{
    // The fastest and slowest rates and a zero duration still run and end.
    QCOMPARE(runSim({u"--rate"_s, u"10000000"_s, u"--duration"_s, u"0.0001"_s, u"--burst"_s})
                 .count('\n'),
             1000);
    // The second line lies 100 s of device time after the start, more than the 60 s runSim()
    // waits, so --burst must print it without waiting.
    const QList<QByteArray> slow =
        runSim({u"--rate"_s, u"0.01"_s, u"--count"_s, u"2"_s, u"--burst"_s, u"--timestamps"_s})
            .split('\n');
    // Two lines, each with a line feed, split into three parts, the last one empty.
    QCOMPARE(slow.size(), 3);
    // One line at 0.01 per second takes 1 / 0.01 = 100 s, printed with three decimals.
    QVERIFY2(slow.at(1).startsWith("100.000 "), slow.at(1).constData());
    QVERIFY(runSim({u"--duration"_s, u"0"_s}).isEmpty());
}

QTEST_MAIN(TestSim)
#include "tst_sim.moc"
