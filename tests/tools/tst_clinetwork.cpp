/*
 * Runs the command line tool against live sources: pseudo-terminals, TCP through socat, UDP
 * sockets and a Mosquitto broker. Most tests start a recorder, feed it lines, poll its recording
 * until the expected amount has arrived, and then end it with stopRecorder, which also returns its
 * messages. Runs that end by themselves go through runCli instead. The broker, project folder and
 * password file made in initTestCase are shared by the later tests, while the restart test kills a
 * broker of its own.
 */
#include "common/freeport.h"
#include "common/mosquittobroker.h"
#include "common/ptypair.h"
#include "common/recordingfixtures.h"
#include "common/recordprocess.h"
#include "common/testfiles.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

// A status of -1 means that there is no exit code: the tool did not start, ran too long or
// crashed. Real exit codes are not negative, so no expected status can match it by accident.
struct Finished
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end, waiting up to 30 s. With the default, empty environment the child
// inherits the one of the test.
Finished runCli(const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(QStringLiteral(POLAXIS_CLI), arguments);
    Finished run;
    // Also false if the program could not be started. The result then keeps its status of -1 and
    // empty output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed, which must not
        // happen while it still runs.
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() means nothing, so it is used for a normal exit only.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Adds to the inherited environment instead of replacing it, so the child keeps PATH and the rest.
QProcessEnvironment withPassword(const QByteArray &password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POLAXIS_MQTT_PASSWORD"_s, QString::fromUtf8(password));
    return environment;
}

// Ends a recorder as Ctrl+C would and returns what it said on standard
// error.
QByteArray stopRecorder(RecordProcess &recorder)
{
    // On Unix terminate() sends SIGTERM, which the recorder can handle to finish its recording and
    // print its last messages.
    recorder.process.terminate();
    if (!recorder.process.waitForFinished(15000))
        return "did not stop";
    // Reading drains the buffer: a caller that has read standard error before gets only what came
    // after that.
    return recorder.process.readAllStandardError();
}

// Device lines, most without time stamps so that the gateway stamps them,
// some with the device's own, which the gateway keeps.
QByteArray deviceLines(int from, int count)
{
    QByteArray lines;
    for (int n = from; n < from + count; ++n) {
        if (n % 50 == 25)
            lines += QByteArray::number(n / 1000.0) + ' ';
        lines += "seq=" + QByteArray::number(n) + " rpm=" + QByteArray::number(n % 7000);
        if (n % 100 == 0)
            lines += " ST_MODE=RUN ERR=E" + QByteArray::number(n % 3) + " note";
        lines += '\n';
    }
    return lines;
}

// Writes `count` lines at about `rate` lines per second.
bool writePaced(PtyPair &pty, int from, int count, int rate)
{
    constexpr int TickMs = 10;
    // At 5000 lines per second this is 50 lines a tick. Below 100 lines per second the division
    // gives 0, so at least 1 is used.
    const int perTick = std::max(1, rate * TickMs / 1000);
    QElapsedTimer clock;
    clock.start();
    for (int sent = 0; sent < count;) {
        // The amount due follows the clock, not the number of ticks, so a late tick catches up. At
        // 5000 lines per second 50 lines are due at once; if the next look comes after 12 ms, 60 +
        // 50 = 110 are due and 60 are sent.
        const int due = std::min<qint64>(count, clock.elapsed() * rate / 1000 + perTick);
        if (due > sent) {
            if (!pty.write(deviceLines(from + sent, due - sent)))
                return false;
            sent = due;
        }
        // Waits with the event loop running, so that sockets and processes are served between the
        // bursts.
        QTest::qWait(TickMs);
    }
    return true;
}

// Counts line feeds, so a last line that is still being written does not count yet.
int lineCount(const QByteArray &recording)
{
    return int(recording.count('\n'));
}

} // namespace

class TestCliNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void openFailuresNameThePort();
    void tcpThroughSocat_data();
    void tcpThroughSocat();
    void udpDatagrams_data();
    void udpDatagrams();
    void parseReadsALiveSource();
    void gatewayAndSubscriberRecordTheSame();
    void brokerRestartMidRun();
    void brokerProblemsAreClear_data();
    void brokerProblemsAreClear();
    void rightCredentialsConnect_data();
    void rightCredentialsConnect();

private:
    QTemporaryDir m_dir;
    // Created in initTestCase instead of with the object, so that a broker that does not come up
    // is reported as a test failure with its log.
    std::unique_ptr<MosquittoBroker> m_broker;
    QString m_project;
    QString m_passwordFile;
};

// QTest runs this before the other slots and their data functions, and runs none of them if it
// fails. The data functions may therefore use m_broker without a check.
void TestCliNetwork::initTestCase()
{
    m_broker = std::make_unique<MosquittoBroker>();
    QVERIFY2(m_broker->isReady(), m_broker->log().constData());
    m_project = m_dir.filePath(u"project"_s);
    QVERIFY(QDir().mkpath(m_project));
    QVERIFY(RecordProcess::makeProject(m_project));
    m_passwordFile = m_dir.filePath(u"password"_s);
    QFile file(m_passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The line feed is part of the test: logging in with this file works only if the tool does not
    // take it as part of the password.
    file.write(QByteArray(MosquittoBroker::Password) + '\n');
    file.close();
    // The tool refuses a password file that others may read, as a row of
    // brokerProblemsAreClear_data shows, so access is limited to the owner.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

void TestCliNetwork::openFailuresNameThePort()
{
    const Finished missing =
        runCli({u"record"_s, u"--project"_s, m_project, u"--port"_s, u"/dev/ttyUSB-none-9"_s});
    QCOMPARE(missing.status, 2);
    QCOMPARE(missing.err, "polaxis-cli record: Cannot open /dev/ttyUSB-none-9: No such file or "
                          "directory\n");

    // The first recorder keeps the device while the second one tries it. The second must name the
    // cause and end with 2 instead of sharing the port.
    PtyPair pty;
    RecordProcess holder;
    QVERIFY(holder.start(m_project, pty.devicePath(), {u"--progress"_s, u"0"_s}));
    const Finished held =
        runCli({u"record"_s, u"--project"_s, m_project, u"--port"_s, pty.devicePath()});
    QCOMPARE(held.status, 2);
    QCOMPARE(held.err, "polaxis-cli record: Cannot open " + pty.devicePath().toLocal8Bit()
                           + ": it is in use by another program\n");
    stopRecorder(holder);
}

// The same fixture rows feed the TCP and the UDP test, so both transports are held to the same
// expected recordings.
void TestCliNetwork::tcpThroughSocat_data()
{
    addRecordingFixtureRows();
}

// socat serves the device's bytes on a TCP port: the recording equals the
// one the same bytes give through a serial port.
void TestCliNetwork::tcpThroughSocat()
{
    QFETCH(QString, folder);
    const auto [device, expected] = recordingFixture(folder);
    const quint16 port = freeLoopbackPort();
    // With -u the bytes flow one way, from the file to the connection. There is no fork option, so
    // socat takes one connection and ends after it.
    QProcess socat;
    socat.start(u"socat"_s, {u"-u"_s, u"FILE:%1/device.txt"_s.arg(folder),
                             u"TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr"_s.arg(port)});
    QVERIFY(socat.waitForStarted());
    // Refused until socat listens, then retried: no ordering needed.
    RecordProcess recorder;
    QVERIFY(
        recorder.start(m_project, u"tcp://127.0.0.1:%1"_s.arg(port), {u"--progress"_s, u"0"_s}));
    // Waits for the full size before stopping, since an earlier stop would cut the recording
    // short. The contents are compared once the recorder has ended.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.recorded().size(), expected.size(), 20000);
    const QByteArray said = stopRecorder(recorder);
    QCOMPARE(recorder.process.exitCode(), 0);
    QCOMPARE(recorder.recorded(), expected);
    QVERIFY2(said.contains("TCP: connected to 127.0.0.1:"), said.constData());
    socat.waitForFinished(5000);
}

void TestCliNetwork::udpDatagrams_data()
{
    addRecordingFixtureRows();
}

// A small sender puts two lines in each datagram and leaves out the last
// line feed of each: the datagram's end ends the line.
void TestCliNetwork::udpDatagrams()
{
    QFETCH(QString, folder);
    const auto [device, expected] = recordingFixture(folder);
    const quint16 port = freeLoopbackPort();
    RecordProcess recorder;
    // The recorder has to listen before the first datagram is sent: UDP does not repeat what
    // arrives at a port without a socket.
    QVERIFY(
        recorder.start(m_project, u"udp://127.0.0.1:%1"_s.arg(port), {u"--progress"_s, u"0"_s}));
    QUdpSocket sender;
    const QList<QByteArray> lines = device.split('\n');
    // Lines A, B and C go out as "A\nB" and "C". If the device bytes end in a line feed, split()
    // adds an empty last element, and the second datagram becomes "C\n".
    for (qsizetype n = 0; n < lines.size(); n += 2) {
        QByteArray datagram = lines.at(n);
        if (n + 1 < lines.size())
            datagram += '\n' + lines.at(n + 1);
        // Returns the number of bytes sent, or -1 on failure, so this also catches a datagram that
        // could not be sent.
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port),
                 qint64(datagram.size()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.recorded().size(), expected.size(), 20000);
    const QByteArray said = stopRecorder(recorder);
    QCOMPARE(recorder.recorded(), expected);
    QVERIFY2(said.contains("UDP: listening on 127.0.0.1:"), said.constData());
}

// parse --port prints the events of a live source as they come; lines
// without a time stamp are timed from the moment it opened.
void TestCliNetwork::parseReadsALiveSource()
{
    const quint16 port = freeLoopbackPort();
    QProcess parse;
    parse.start(QStringLiteral(POLAXIS_CLI),
                {u"parse"_s, u"--json"_s, u"--port"_s, u"udp://127.0.0.1:%1"_s.arg(port)});
    QByteArray said;
    // QTRY evaluates its expression repeatedly and each read empties the buffer, so the pieces are
    // collected in said. Nothing may be sent until the tool listens.
    QTRY_VERIFY_WITH_TIMEOUT((said += parse.readAllStandardError()).contains("UDP: listening"),
                             10000);
    QUdpSocket sender;
    sender.writeDatagram("1.5 a=1\nboot ok", QHostAddress::LocalHost, port);
    QByteArray out;
    // The datagram holds two lines, and four events are expected from them, the first being the
    // raw text of the first line. The comparison is exact, so a fifth line that came with them
    // would fail it.
    QTRY_VERIFY_WITH_TIMEOUT((out += parse.readAllStandardOutput()).count('\n') == 4, 10000);
    QCOMPARE(out.split('\n').first(), R"({"event":"raw","t":1.5,"text":"1.5 a=1"})");
    QVERIFY2(out.contains(R"("event":"message")") && out.contains(R"("text":"boot ok")"),
             out.constData());
    parse.terminate();
    QVERIFY(parse.waitForFinished(10000));
    QCOMPARE(parse.exitCode(), 0);
}

// The bench's recording and one made from the broker on another seat are
// the same bytes, at 10,000 lines/s; the gateway leaves "offline" behind.
void TestCliNetwork::gatewayAndSubscriberRecordTheSame()
{
    const QString topic = u"bench-same"_s;
    QTemporaryDir subscriberProject;
    QVERIFY(RecordProcess::makeProject(subscriberProject.path()));
    RecordProcess subscriber;
    // The subscriber is started before the gateway, because a broker does not hand ordinary
    // messages to those who subscribe after them.
    QVERIFY(subscriber.start(subscriberProject.path(), m_broker->plainUrl(topic),
                             {u"--progress"_s, u"0"_s}));
    PtyPair pty;
    RecordProcess gateway;
    QVERIFY(gateway.start(m_project, pty.devicePath(),
                          {u"--progress"_s, u"0"_s, u"--publish"_s, m_broker->plainUrl(topic)}));

    constexpr int Lines = 10000;
    QVERIFY(writePaced(pty, 0, Lines, 10000));
    // 10,000 value lines and 100 lines each of states, errors and messages.
    constexpr int RecordingLines = Lines + 300;
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(gateway.recorded()), RecordingLines, 20000);
    // Both sizes are read again at each try. The gateway's recording is already complete here, so
    // this waits for the subscriber to catch up before either is stopped.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.recorded().size(), gateway.recorded().size(), 20000);
    const QByteArray gatewaySaid = stopRecorder(gateway);
    QCOMPARE(gateway.process.exitCode(), 0);
    QVERIFY2(gatewaySaid.contains("0 lines not published"), gatewaySaid.constData());
    stopRecorder(subscriber);
    QCOMPARE(subscriber.recorded(), gateway.recorded());

    // This client subscribes after the gateway has ended, so it can only receive a status the
    // broker has retained. -C 1 ends it after one message, and -W 5 after five seconds without
    // one.
    QProcess sub;
    sub.start(u"mosquitto_sub"_s,
              {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_broker->plainPort), u"-t"_s,
               topic + u"/status"_s, u"-C"_s, u"1"_s, u"-W"_s, u"5"_s});
    QVERIFY(sub.waitForFinished(10000));
    QCOMPARE(sub.readAllStandardOutput(), "offline\n");
}

// The broker dies mid-run and comes back: the bench's recording misses
// nothing, publishing resumes, the subscriber reconnects and says so.
void TestCliNetwork::brokerRestartMidRun()
{
    // A broker of its own, since killing the shared one would break the other tests.
    MosquittoBroker broker;
    QVERIFY2(broker.isReady(), broker.log().constData());
    const QString url = broker.plainUrl(u"bench-restart"_s);
    QTemporaryDir subscriberProject;
    QVERIFY(RecordProcess::makeProject(subscriberProject.path()));
    RecordProcess subscriber;
    QVERIFY(subscriber.start(subscriberProject.path(), url, {u"--progress"_s, u"0"_s}));
    PtyPair pty;
    QTemporaryDir gatewayProject;
    QVERIFY(RecordProcess::makeProject(gatewayProject.path()));
    RecordProcess gateway;
    QVERIFY(gateway.start(gatewayProject.path(), pty.devicePath(),
                          {u"--progress"_s, u"0.2"_s, u"--publish"_s, url}));

    QVERIFY(writePaced(pty, 0, 1000, 5000));
    // 1000 device lines make 1000 value lines and 10 each of states, errors and messages: 1030.
    // Waiting for the subscriber ensures that the first batch is through before the broker dies.
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(subscriber.recorded()), 1030, 10000);
    broker.kill();
    QVERIFY(writePaced(pty, 1000, 1000, 5000));
    // The gateway must have read the second batch while the broker is still down. Otherwise some
    // of its lines might be published after the restart.
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(gateway.recorded()), 2060, 10000);
    QVERIFY(broker.start());
    // Publishing resumes once the gateway is back on the broker.
    QByteArray gatewaySaid;
    // Both sides must be back before the third batch is written, or the subscriber could miss its
    // last line, which is waited for below.
    QByteArray subscriberSaid;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (gatewaySaid += gateway.process.readAllStandardError()).contains(" again"),
        gatewaySaid.constData(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT((subscriberSaid += subscriber.process.readAllStandardError())
                                  .contains("MQTT: reconnected to 127.0.0.1"),
                              subscriberSaid.constData(), 10000);
    QVERIFY(writePaced(pty, 2000, 1000, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(lineCount(gateway.recorded()), 3090, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.recorded().contains(" seq=2999\n"), 10000);

    // Replaces the text collected so far. What remains unread ends with the closing summary, which
    // is checked below.
    gatewaySaid = stopRecorder(gateway);
    QCOMPARE(gateway.process.exitCode(), 0);
    const QByteArray recorded = gateway.recorded();
    // The first and last line of each batch. The space and the line feed around the number keep
    // 999 from matching a longer one; they also require seq to come last in a recorded line,
    // although the device sends it first.
    for (const int seq : {0, 999, 1000, 1999, 2000, 2999})
        QVERIFY(recorded.contains(" seq=" + QByteArray::number(seq) + '\n'));
    // The lines read while the broker was away are counted, not hidden.
    const QByteArray last = gatewaySaid.trimmed().split('\n').last();
    // The space before the 0 matters: " 1000 lines not published" contains "0 lines not published"
    // but not " 0 lines not published".
    QVERIFY2(last.contains(" lines not published") && !last.contains(" 0 lines not published"),
             last.constData());
    stopRecorder(subscriber);
    // Lines from before the outage must still be in the recording that also received 2999 after
    // it.
    QVERIFY(subscriber.recorded().contains(" seq=999\n"));
}

// Status 2 marks a connection that fails, 1 a request turned down for its arguments, here a topic
// filter and a password file open to others. An empty password means that the variable is not set
// at all.
void TestCliNetwork::brokerProblemsAreClear_data()
{
    QTest::addColumn<QStringList>("arguments"); // after record --project DIR
    QTest::addColumn<QByteArray>("password");   // for POLAXIS_MQTT_PASSWORD, if any
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const MosquittoBroker &b = *m_broker;
    const QString withUser = u"mqtt://bench@127.0.0.1:%1/b"_s.arg(b.passwordPort);
    const QString tls = u"mqtts://127.0.0.1:%1/b"_s.arg(b.tlsPort);
    // Nothing listens on this port, so connecting to it is refused at once.
    const quint16 nobody = freeLoopbackPort();
    QTest::newRow("wrong password")
        << QStringList{u"--port"_s, withUser} << QByteArray("not-it") << 2
        << u"Cannot connect to %1: the broker refused the user name or password"_s.arg(withUser);
    QTest::newRow("no password") << QStringList{u"--port"_s, withUser} << QByteArray() << 2
                                 << u"the broker refused the user name or password"_s;
    // This authority did not sign the broker's certificate. The next row names none, and the
    // system's authorities do not know the test's own either.
    QTest::newRow("wrong authority")
        << QStringList{u"--port"_s, tls, u"--mqtt-ca"_s, b.otherCaFile()} << QByteArray() << 2
        << u"Cannot connect to %1: the broker's certificate could not be verified"_s.arg(tls);
    QTest::newRow("system authorities") << QStringList{u"--port"_s, tls} << QByteArray() << 2
                                        << u"the broker's certificate could not be verified"_s;
    QTest::newRow("wildcard filter")
        << QStringList{u"--port"_s, u"mqtt://127.0.0.1:%1/lab/+/serial"_s.arg(b.plainPort)}
        << QByteArray() << 1 << u"Topic filters with + or # are not supported"_s;
    QTest::newRow("refused connection")
        << QStringList{u"--port"_s, u"mqtt://127.0.0.1:%1/b"_s.arg(nobody)} << QByteArray() << 2
        << u"Cannot connect to mqtt://127.0.0.1:%1/b: Connection refused"_s.arg(nobody);
    // The UDP source opens without trouble, so the failure can only come from the publishing side.
    QTest::newRow("publish to nobody")
        << QStringList{u"--port"_s, u"udp://127.0.0.1:%1"_s.arg(freeLoopbackPort()), u"--publish"_s,
                       u"mqtt://127.0.0.1:%1/b"_s.arg(nobody)}
        << QByteArray() << 2
        << u"cannot publish to mqtt://127.0.0.1:%1/b: Connection refused"_s.arg(nobody);
    // The path is not known here; brokerProblemsAreClear creates the file and puts its path in
    // place of @open.
    QTest::newRow("password file others may read")
        << QStringList{u"--port"_s, withUser, u"--mqtt-password-file"_s, u"@open"_s} << QByteArray()
        << 1 << u"may be read by others"_s;
}

void TestCliNetwork::brokerProblemsAreClear()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, password);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString openFile = m_dir.filePath(u"open-password"_s);
    writeFileBytes(openFile, "x\n");
    QVERIFY(QFile::setPermissions(openFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    arguments.replaceInStrings(u"@open"_s, openFile);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password set in the shell that runs the tests would otherwise reach the rows that are
    // meant to have none.
    environment.remove(u"POLAXIS_MQTT_PASSWORD"_s);
    if (!password.isEmpty())
        environment = withPassword(password);
    const Finished run =
        runCli(QStringList{u"record"_s, u"--project"_s, m_project} + arguments, environment);
    QCOMPARE(run.status, status);
    const QString said = QString::fromLocal8Bit(run.err);
    QVERIFY2(said.contains(message), qPrintable(said));
    QVERIFY(run.out.isEmpty()); // no recording was made
    // The message may name the user and the broker, but the password must not show up in it.
    if (!password.isEmpty())
        QVERIFY(!said.contains(QString::fromUtf8(password)));
}

void TestCliNetwork::rightCredentialsConnect_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("password");
    const MosquittoBroker &b = *m_broker;
    const QString withUser = u"mqtt://bench@127.0.0.1:%1/b"_s.arg(b.passwordPort);
    QTest::newRow("password from the environment")
        << QStringList{u"--port"_s, withUser} << QByteArray(MosquittoBroker::Password);
    QTest::newRow("password file")
        << QStringList{u"--port"_s, withUser, u"--mqtt-password-file"_s, u"@file"_s}
        << QByteArray();
    // The counterpart of the "wrong authority" row: the same kind of address, but with the
    // authority that the broker's certificate belongs to.
    QTest::newRow("own authority")
        << QStringList{u"--port"_s, u"mqtts://127.0.0.1:%1/b"_s.arg(b.tlsPort), u"--mqtt-ca"_s,
                       b.caFile()}
        << QByteArray();
}

void TestCliNetwork::rightCredentialsConnect()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, password);
    arguments.replaceInStrings(u"@file"_s, m_passwordFile);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"POLAXIS_MQTT_PASSWORD"_s);
    if (!password.isEmpty())
        environment = withPassword(password);
    // The duration lets the recorder end by itself after half a second, well within the time
    // runCli allows.
    const Finished run = runCli(QStringList{u"record"_s, u"--project"_s, m_project, u"--duration"_s,
                                            u"0.5"_s, u"--progress"_s, u"0"_s}
                                    + arguments,
                                environment);
    QVERIFY2(run.status == 0, run.err.constData());
    // The path of the address is the topic, so /b must lead to a subscription to b. The exit
    // status alone would not show that the broker accepted it.
    QVERIFY2(run.err.contains("subscribed to b"), run.err.constData());
    QVERIFY(!run.err.contains(MosquittoBroker::Password));
}

// The application object made here provides the event loop that qWait and the QTRY macros run
// while they wait.
QTEST_GUILESS_MAIN(TestCliNetwork)
#include "tst_clinetwork.moc"
