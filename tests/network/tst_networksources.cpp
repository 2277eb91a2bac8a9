/*
 * Runs the TCP, UDP and MQTT line sources against real peers on the loopback interface and checks
 * the lines, status texts and errors they signal. Signal spies are attached before open(), because
 * a source may signal during that call. The tests then act as the other end and wait with wait()
 * or the QTRY macros, which keep the event loop running so that the signals can arrive. Where a
 * connection is lost or refused, the source has to say so once and come back without a second
 * open().
 */
#include "common/freeport.h"
#include "common/mosquittobroker.h"

#include "network/mqttsource.h"
#include "network/tcpsource.h"
#include "network/udpsource.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

SourceAddress address(const QString &text)
{
    QString error;
    const auto parsed = SourceAddress::parse(text, &error);
    // A bad address is a mistake in the test itself, so the program stops with the parser's
    // message instead of going on without an address.
    if (!parsed)
        qFatal("%s", qPrintable(error));
    return *parsed;
}

QStringList rawLines(const QSignalSpy &spy)
{
    QStringList lines;
    // Each recorded call is the list of the signal's arguments, and the line's text is the second
    // of them.
    for (const QList<QVariant> &call : spy)
        lines << call.at(1).toString();
    return lines;
}

} // namespace

class TestNetworkSources : public QObject
{
    Q_OBJECT

private slots:
    void tcpStreamIsFramedAndRetried();
    void tcpRefusalIsSaidOnce();
    void udpDatagramsEndTheirLines();
    void udpPortInUseIsAFailedOpen();
    void mqttMessagesAndBrokerRestart();
};

void TestNetworkSources::tcpStreamIsFramedAndRetried()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, which serverPort() then tells.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TcpSource source(address(u"tcp://127.0.0.1:%1"_s.arg(server.serverPort())));
    QSignalSpy connected(&source, &LineSource::connected);
    QSignalSpy raw(&source, &LineSource::rawLineReceived);
    QSignalSpy values(&source, &LineSource::lineParsed);
    QSignalSpy errors(&source, &LineSource::errorOccurred);
    QVERIFY(source.open());
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    // wait() notices only signals that come after it starts. If connected was already emitted it
    // times out, and the count of 1 then decides.
    QVERIFY(connected.wait(5000) || connected.size() == 1);
    QCOMPARE(source.connectionText(), u"connected to 127.0.0.1:%1"_s.arg(server.serverPort()));

    // Lines split anywhere, CR LF endings, and a last line without its
    // line feed when the peer closes: as a serial port would give them,
    // plus the last line.
    for (const QByteArray chunk : {"1.5 a=1\r\nb=", "2 ST_M=RUN\n", "c=3"}) {
        // The chunks do not match the lines: "b=" ends the first and "2 ST_M=RUN" begins the
        // second, so the source has to hold the unfinished part until the line feed comes.
        peer->write(chunk);
        peer->flush();
        QTest::qWait(0); // let each chunk travel on its own
    }
    // Closing also ends the last line: "c=3" has no line feed and is delivered only because the
    // stream is over.
    peer->disconnectFromHost();
    QVERIFY(errors.wait(5000));
    QCOMPARE(rawLines(raw), (QStringList{u"1.5 a=1"_s, u"b=2 ST_M=RUN"_s, u"c=3"_s}));
    QCOMPARE(values.size(), 3);
    // The number that starts the line is the first argument of lineParsed.
    QCOMPARE(values.at(0).at(0).toDouble(), 1.5);
    QCOMPARE(
        errors.takeFirst().at(0).toString(),
        u"Lost tcp://127.0.0.1:%1: the peer closed the connection; trying again every second"_s.arg(
            server.serverPort()));
    // Open and connected are separate states: after a loss the source stays open while it keeps
    // trying.
    QVERIFY(source.isOpen());
    QVERIFY(!source.isConnected());

    // The server is still there: the source comes back by itself.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 5000);
    // The text differs from that of the first connection, so a user can see that there was a
    // break.
    QCOMPARE(source.connectionText(), u"reconnected to 127.0.0.1:%1"_s.arg(server.serverPort()));
    source.close();
    QVERIFY(!source.isOpen());
}

void TestNetworkSources::tcpRefusalIsSaidOnce()
{
    const quint16 port = freeLoopbackPort();
    TcpSource source(address(u"tcp://127.0.0.1:%1"_s.arg(port)));
    QSignalSpy errors(&source, &LineSource::errorOccurred);
    QSignalSpy connected(&source, &LineSource::connected);
    // open() succeeds although nobody listens on the port; the refusal arrives later as a signal.
    QVERIFY(source.open());
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.at(0).at(0).toString(),
             u"Cannot connect to tcp://127.0.0.1:%1: Connection refused"_s.arg(port));
    QVERIFY(!source.hasConnected());

    // Retried about once a second, without saying it again, until the peer
    // is there.
    QTRY_VERIFY_WITH_TIMEOUT(source.failedAttempts() >= 3, 5000);
    QCOMPARE(errors.size(), 1);
    QTcpServer server;
    // Listens on the very port the source keeps trying, so its next attempt succeeds.
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    QVERIFY(connected.wait(5000));
    QVERIFY(source.hasConnected());
    QCOMPARE(errors.size(), 1);
    // A successful connection sets the count of failed attempts back to zero.
    QCOMPARE(source.failedAttempts(), 0);
}

void TestNetworkSources::udpDatagramsEndTheirLines()
{
    const quint16 port = freeLoopbackPort();
    UdpSource source(address(u"udp://127.0.0.1:%1"_s.arg(port)));
    QSignalSpy connected(&source, &LineSource::connected);
    QSignalSpy raw(&source, &LineSource::rawLineReceived);
    QVERIFY(source.open());
    // UDP has no handshake, so connected is emitted within open() and needs no waiting.
    QCOMPARE(connected.size(), 1);
    QCOMPARE(source.connectionText(), u"listening on 127.0.0.1:%1 only"_s.arg(port));

    QUdpSocket sender;
    // The end of a datagram ends its line: "b=2" and "c=3" stay apart though no line feed lies
    // between them. The third datagram gives "d=4", an empty line and "e=5", which makes 2 + 1 + 3
    // = 6 lines received but only 5 signalled.
    for (const QByteArray datagram : {"2.5 a=1\nb=2", "c=3\n", "d=4\r\n\ne=5"})
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port),
                 qint64(datagram.size()));
    QTRY_COMPARE(raw.size(), 5);
    QCOMPARE(rawLines(raw), (QStringList{u"2.5 a=1"_s, u"b=2"_s, u"c=3"_s, u"d=4"_s, u"e=5"_s}));
    QCOMPARE(source.linesReceived(), 6); // the empty line is read and says nothing

    // Without a host in the address the source listens on all interfaces, and its status text has
    // to say so.
    UdpSource everywhere(address(u"udp://:%1"_s.arg(freeLoopbackPort())));
    QVERIFY(everywhere.open());
    QVERIFY(everywhere.connectionText().contains(u"of every interface"_s));
}

void TestNetworkSources::udpPortInUseIsAFailedOpen()
{
    QUdpSocket holder;
    // The holder lives until the test ends and keeps the port taken all that time.
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    UdpSource source(address(u"udp://127.0.0.1:%1"_s.arg(holder.localPort())));
    QSignalSpy errors(&source, &LineSource::errorOccurred);
    // Unlike a refused TCP connection, a port in use is known at once, so open() itself returns
    // false and the error is already recorded.
    QVERIFY(!source.open());
    QVERIFY(!source.isOpen());
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.at(0).at(0).toString().startsWith(
        u"Cannot listen on udp://127.0.0.1:%1: "_s.arg(holder.localPort())));
}

void TestNetworkSources::mqttMessagesAndBrokerRestart()
{
    MosquittoBroker broker;
    QVERIFY2(broker.isReady(), broker.log().constData());
    MqttSource source(address(broker.plainUrl(u"bench1"_s)), MqttSecurity{});
    QSignalSpy connected(&source, &LineSource::connected);
    QSignalSpy raw(&source, &LineSource::rawLineReceived);
    QSignalSpy errors(&source, &LineSource::errorOccurred);
    QSignalSpy dropped(&source, &LineSource::droppedMessagesChanged);
    QVERIFY(source.open());
    QVERIFY(connected.wait(10000));
    QCOMPARE(source.connectionText(),
             u"connected to 127.0.0.1:%1, subscribed to bench1"_s.arg(broker.plainPort));

    // Quality of service 1 makes mosquitto_pub wait for the broker's acknowledgement, so a
    // successful run means the broker has taken the message.
    const auto publish = [&](const QStringList &extra) {
        return MosquittoBroker::run(u"mosquitto_pub"_s,
                                    QStringList{u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                                QString::number(broker.plainPort), u"-q"_s, u"1"_s,
                                                u"-t"_s, u"bench1"_s}
                                        + extra);
    };
    // One message may carry several lines, and its end closes the last one, as with a datagram.
    QVERIFY(publish({u"-m"_s, u"1.5 a=1\nhello"_s}));
    QTRY_COMPARE(rawLines(raw), (QStringList{u"1.5 a=1"_s, u"hello"_s}));

    // A message over 1 MiB is dropped whole and counted; the next one
    // arrives.
    QTemporaryDir dir;
    QFile big(dir.filePath(u"big"_s));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 1024 * 1024 + 1 is 1048577 bytes, one more than the limit, so the test sits right at the
    // edge.
    big.write(QByteArray(1024 * 1024 + 1, 'x'));
    // Closed first, so that the other program finds the whole file on disk.
    big.close();
    QVERIFY(publish({u"-f"_s, big.fileName()}));
    QVERIFY(publish({u"-m"_s, u"b=2"_s}));
    // The small message is sent after the large one, so its arrival marks the moment when the drop
    // can be counted.
    QTRY_COMPARE(raw.size(), 3);
    QCOMPARE(raw.at(2).at(1).toString(), u"b=2"_s);
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(source.droppedMessages(), 1);

    // The broker dies and comes back on the same port: the loss is said
    // once, the subscription is renewed, and lines flow again.
    broker.kill();
    QVERIFY(errors.wait(10000));
    QVERIFY2(
        errors.at(0).at(0).toString().startsWith(u"Lost %1: "_s.arg(broker.plainUrl(u"bench1"_s))),
        qPrintable(errors.at(0).at(0).toString()));
    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
    QVERIFY(source.connectionText().startsWith(u"reconnected"_s));
    // Sent only after the second connected signal: a message without the retain flag goes to
    // clients subscribed at that moment, so an earlier one could be lost.
    QVERIFY(publish({u"-m"_s, u"c=3"_s}));
    QTRY_COMPARE(raw.size(), 4);
    // Still one error, so the attempts made while the broker was down were not reported again.
    QCOMPARE(errors.size(), 1);
}

QTEST_GUILESS_MAIN(TestNetworkSources)
#include "tst_networksources.moc"
