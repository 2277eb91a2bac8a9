/*
 * Drives a real main window with the address of a source and reads the outcome where a user would:
 * the status bar, the Connect button and two labels, plus latestValues() and the messages widget.
 * The other end is real too: a pseudo-terminal, a recorder process, a TCP server inside the test
 * or an MQTT broker. Network results arrive through the event loop and are awaited with QTRY
 * macros, while serial opens and refused addresses are settled when connectTo() returns. init()
 * resets the project definitions before each test.
 */
#include "common/freeport.h"
#include "common/mosquittobroker.h"
#include "common/ptypair.h"
#include "common/recordprocess.h"
#include "protocol/linesource.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/consolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "windowfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A missing label gives a text such as "no label droppedLabel", so a renamed label fails the
// comparison with a readable message and is not mistaken for an empty one.
QString label(Polaxis &window, const QString &name)
{
    const auto *found = window.findChild<QLabel *>(name);
    return found ? found->text() : u"no label %1"_s.arg(name);
}

} // namespace

// The window reading from other sources than a serial port, and what it
// says when a source cannot be opened.
class TestWindowSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void failedSerialOpenNamesThePort();
    void portHeldByAnotherProgram();
    void droppedBytesShowBesideTheLineRate();
    void tcpSourceFeedsTheDashboard();
    void refusedConnectionIsSaidOnceAndRetried();
    void unusableAddressIsRefused();
    void mqttSubscriberShowsTheLines();
    void mqttsChecksTheBroker_data();
    void mqttsChecksTheBroker();
};

void TestWindowSources::initTestCase()
{
    // Sends QStandardPaths to test locations; it has to happen before the first window is built,
    // or the tests could touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
}

void TestWindowSources::init()
{
    installProjectDefinitions(nullptr);
}

void TestWindowSources::failedSerialOpenNamesThePort()
{
    Polaxis window;
    window.connectTo(u"/dev/ttyUSB-none-9"_s, 0);
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
    QCOMPARE(window.statusBar()->currentMessage(),
             u"Serial: Cannot open /dev/ttyUSB-none-9: No such file or directory"_s);
}

// A recorder on the same port holds its lock: the window says so instead
// of speaking of permissions.
void TestWindowSources::portHeldByAnotherProgram()
{
    QTemporaryDir project;
    QVERIFY(RecordProcess::makeProject(project.path()));
    PtyPair pty;
    RecordProcess recorder;
    // The recorder must be running before connectTo(), as the test needs the device already taken
    // at that moment.
    QVERIFY(recorder.start(project.path(), pty.devicePath(), {u"--progress"_s, u"0"_s}));

    Polaxis window;
    window.connectTo(pty.devicePath(), 0);
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(window.statusBar()->currentMessage(),
             u"Serial: Cannot open %1: it is in use by another program"_s.arg(pty.devicePath()));
    recorder.process.terminate();
    QVERIFY(recorder.process.waitForFinished(10000));
}

void TestWindowSources::droppedBytesShowBesideTheLineRate()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    window.connectTo(pty.devicePath(), 0);
    QVERIFY(window.serial()->isOpen());
    QCOMPARE(label(window, u"droppedLabel"_s), QString());
    // Ten bytes over 1 MiB. The whole line counts as dropped, not just the ten bytes of excess, so
    // the label reads "1048586 bytes dropped"; the newline is not counted.
    const qsizetype longLine = 1024 * 1024 + 10;
    // The short line behind the long one shows that reading picks up again at the next newline.
    // Once its value is in, the long line has been dealt with, so the label needs no wait.
    QVERIFY(pty.write(QByteArray(longLine, 'x') + "\nrpm=5\n"));
    QTRY_COMPARE(window.latestValues().value(u"rpm"_s), 5.0);
    QCOMPARE(label(window, u"droppedLabel"_s), u"%1 bytes dropped"_s.arg(longLine));
    // A new connection starts counting again.
    connectButton(window)->click();
    QCOMPARE(label(window, u"droppedLabel"_s), QString());
}

void TestWindowSources::tcpSourceFeedsTheDashboard()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString address = u"tcp://127.0.0.1:%1"_s.arg(server.serverPort());
    Polaxis window;
    auto *messages = place(window, new MessagesConsoleWidget);
    window.connectTo(address, 0);
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);
    QVERIFY(window.source() != window.serial());
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_COMPARE(window.statusBar()->currentMessage(),
                 u"TCP: connected to 127.0.0.1:%1"_s.arg(server.serverPort()));

    // The first line sets a signal, the second is a message whose leading 7.5 becomes the [7.500s]
    // stamp. As rpm comes first, its value is in once the message shows, and both lines count in
    // the 2 lines/s.
    peer->write("rpm=900\n7.5 boot ok\n");
    QTRY_COMPARE(messages->lines(), QStringList{u"[7.500s] boot ok"_s});
    QCOMPARE(window.latestValues().value(u"rpm"_s), 900.0);
    QTRY_COMPARE_WITH_TIMEOUT(label(window, u"lineRateLabel"_s), u"2 lines/s"_s, 3000);

    // The peer goes: the status bar says so once and the window waits for
    // it; Disconnect ends the waiting.
    peer->close();
    QTRY_COMPARE(
        window.statusBar()->currentMessage(),
        u"TCP: Lost %1: the peer closed the connection; trying again every second"_s.arg(address));
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);
    // The server is still listening, so the window's next try lands here without a new
    // connectTo().
    QTRY_VERIFY(server.hasPendingConnections());
    peer = server.nextPendingConnection();
    QTRY_COMPARE(window.statusBar()->currentMessage(),
                 u"TCP: reconnected to 127.0.0.1:%1"_s.arg(server.serverPort()));
    peer->write("rpm=901\n");
    QTRY_COMPARE(window.latestValues().value(u"rpm"_s), 901.0);
    connectButton(window)->click();
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
    QVERIFY(!window.source()->isOpen());
}

void TestWindowSources::refusedConnectionIsSaidOnceAndRetried()
{
    const quint16 port = freeLoopbackPort();
    Polaxis window;
    // The spy has to exist before connectTo() so that it records every message from the first
    // refusal on.
    QSignalSpy messages(window.statusBar(), &QStatusBar::messageChanged);
    window.connectTo(u"tcp://127.0.0.1:%1"_s.arg(port), 0);
    const QString refused =
        u"TCP: Cannot connect to tcp://127.0.0.1:%1: Connection refused"_s.arg(port);
    QTRY_COMPARE(window.statusBar()->currentMessage(), refused);
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);
    QTRY_VERIFY_WITH_TIMEOUT(label(window, u"lineRateLabel"_s).endsWith(u"failed tries)"_s), 5000);
    QVERIFY(label(window, u"lineRateLabel"_s).startsWith(u"waiting for tcp://127.0.0.1:"_s));

    // Listening on the port that refused so far lets one of the next tries succeed.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(),
                              u"TCP: connected to 127.0.0.1:%1"_s.arg(port), 5000);
    // Repeated failures show in the line rate label, so the refusal text may appear in the status
    // bar just once over all tries.
    int refusals = 0;
    for (const QList<QVariant> &shown : std::as_const(messages))
        refusals += shown.at(0).toString() == refused;
    QCOMPARE(refusals, 1);
}

void TestWindowSources::unusableAddressIsRefused()
{
    Polaxis window;
    window.connectTo(u"mqtt://127.0.0.1/lab/#"_s, 0);
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
    QVERIFY(window.statusBar()->currentMessage().startsWith(
        u"Topic filters with + or # are not supported"_s));
    QCOMPARE(window.source(), window.serial());
}

void TestWindowSources::mqttSubscriberShowsTheLines()
{
    MosquittoBroker broker;
    QVERIFY2(broker.isReady(), broker.log().constData());
    Polaxis window;
    auto *messages = place(window, new MessagesConsoleWidget);
    window.connectTo(broker.plainUrl(u"bench1"_s), 0);
    // The message below is published without the retain flag, so the broker would not keep it for
    // a subscriber that comes later: the subscription must stand first.
    QTRY_COMPARE_WITH_TIMEOUT(
        window.statusBar()->currentMessage(),
        u"MQTT: connected to 127.0.0.1:%1, subscribed to bench1"_s.arg(broker.plainPort), 10000);
    // One MQTT message carries two lines. The second has no newline, so the end of the message
    // must end the line as well.
    QVERIFY(MosquittoBroker::run(
        u"mosquitto_pub"_s, {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(broker.plainPort),
                             u"-t"_s, u"bench1"_s, u"-m"_s, u"2.25 rpm=1200\n2.5 hello bench"_s}));
    QTRY_COMPARE(messages->lines(), QStringList{u"[2.500s] hello bench"_s});
    QCOMPARE(window.latestValues().value(u"rpm"_s), 1200.0);
}

void TestWindowSources::mqttsChecksTheBroker_data()
{
    QTest::addColumn<bool>("ownAuthority");
    QTest::addColumn<QString>("status");
    // The %1 stays open in both rows, because the port is known only once the test has started its
    // broker.
    QTest::newRow("the test's authority")
        << true << u"MQTT: connected to 127.0.0.1:%1, subscribed to b"_s;
    QTest::newRow("the system's authorities")
        << false
        << u"MQTT: Cannot connect to mqtts://127.0.0.1:%1/b: the broker's certificate could not "
           "be verified"_s;
}

void TestWindowSources::mqttsChecksTheBroker()
{
    QFETCH(bool, ownAuthority);
    QFETCH(QString, status);
    MosquittoBroker broker;
    QVERIFY2(broker.isReady(), broker.log().constData());
    Polaxis window;
    // Without a file of its own the window falls back on the system's authorities, which do not
    // know the one that signed the broker's certificate.
    window.setMqttFiles(QString(), ownAuthority ? broker.caFile() : QString());
    window.connectTo(u"mqtts://127.0.0.1:%1/b"_s.arg(broker.tlsPort), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), status.arg(broker.tlsPort),
                              10000);
}

QTEST_MAIN(TestWindowSources)
#include "tst_windowsources.moc"
