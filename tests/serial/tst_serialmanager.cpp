/*
 * Runs SerialManager against a pseudo terminal: PtyPair plays the device, its path is opened as
 * the port, and what a test writes to the pair arrives as received data. Lines come back as
 * signals from the event loop, so a test writes first and then waits with a QTRY_ macro or
 * QSignalSpy::wait before it looks at results. The tests follow a connection through opening,
 * receiving, reopening and losing the device, and watch that stamps, partial lines and the dropped
 * count do not carry over to the next connection.
 */
#include "common/ptypair.h"

#include "serial/serialmanager.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <termios.h>

using namespace Qt::StringLiterals;

namespace {

// The other fields keep the defaults of SerialSettings, and opensWithTheChosenSettings relies on
// those defaults as well.
SerialSettings settingsFor(const PtyPair &pty, int baudRate = 115200)
{
    SerialSettings settings;
    settings.portName = pty.devicePath();
    settings.baudRate = baudRate;
    return settings;
}

// User and system time of the whole process, all threads included. 2 s and 500000 microseconds
// give 2.5.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestSerialManager : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheChosenSettings();
    void deliversEventsInLineOrderWithPortClockStamps();
    void reconnectRestartsTheTimeBase();
    void failedOpenReportsAnError_data();
    void failedOpenReportsAnError();
    void reopenDropsPartialLine();
    void runawayLineIsBoundedAndCounted();
    void vanishedDeviceClosesThePortOnce();
};

void TestSerialManager::opensWithTheChosenSettings()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialManager manager;
    QVERIFY(!manager.isOpen());
    QVERIFY(manager.open(settingsFor(pty, 57600)));
    QVERIFY(manager.isOpen());

    termios attributes{};
    // The settings are read back from the terminal itself and so show what has reached the driver.
    QCOMPARE(::tcgetattr(pty.terminalFd(), &attributes), 0);
    QCOMPARE(::cfgetispeed(&attributes), speed_t(B57600));
    QCOMPARE(::cfgetospeed(&attributes), speed_t(B57600));
    // CS8 is a value within the CSIZE bits and not a flag of its own, so the field is masked and
    // compared as a whole.
    QCOMPARE(attributes.c_cflag & CSIZE, tcflag_t(CS8));
    // With these flags clear there is no parity, one stop bit and no RTS/CTS flow control.
    QCOMPARE(attributes.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));

    // Opening an open port reopens it with the new settings.
    QVERIFY(manager.open(settingsFor(pty, 9600)));
    QCOMPARE(::tcgetattr(pty.terminalFd(), &attributes), 0);
    QCOMPARE(::cfgetispeed(&attributes), speed_t(B9600));
    manager.close();
    QVERIFY(!manager.isOpen());
}

void TestSerialManager::deliversEventsInLineOrderWithPortClockStamps()
{
    PtyPair pty;
    SerialManager manager;
    QStringList order;
    QList<double> stamps;
    // A single recorder behind all five signals keeps their order relative to each other, which
    // separate spies would lose. order and stamps match by index.
    auto record = [&](const QString &what, double t) {
        order << what;
        stamps << t;
    };
    connect(&manager, &SerialManager::rawLineReceived, this,
            [&](double t, const QString &raw) { record(u"raw:"_s + raw, t); });
    connect(&manager, &SerialManager::stateParsed, this,
            [&](double t, const QString &g, const QString &s) {
                record(u"state:"_s + g + u'=' + s, t);
            });
    connect(&manager, &SerialManager::errorParsed, this,
            [&](double t, const QString &e) { record(u"error:"_s + e, t); });
    connect(&manager, &SerialManager::lineParsed, this,
            [&](double t, const QMap<QString, double> &v) {
                record(u"values:"_s + QStringList(v.keys()).join(u','), t);
            });
    connect(&manager, &SerialManager::unrecognizedParsed, this,
            [&](double t, const QString &text) { record(u"text:"_s + text, t); });

    // Started before open and thus before the port's clock, so its reading after the last event
    // bounds the stamps from above.
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    QVERIFY(manager.open(settingsFor(pty)));
    QVERIFY(pty.write("rpm=1 ST_MODE=RUN go ERR=E1 a=2\r\n12.5 x=1\n"));
    // Five events come from the first line and two from the second.
    QTRY_COMPARE(order.size(), 7);
    const double upperBound = sinceOpen.elapsed() / 1000.0;
    QCOMPARE(order, (QStringList{u"raw:rpm=1 ST_MODE=RUN go ERR=E1 a=2"_s, u"state:MODE=RUN"_s,
                                 u"error:E1"_s, u"values:a,rpm"_s, u"text:go"_s, u"raw:12.5 x=1"_s,
                                 u"values:x"_s}));
    // The events of one line share one stamp from the port's clock, in seconds. The second line
    // brings its own stamp, 12.5, which is used in its place.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(stamps.at(i), stamps.at(0));
        QVERIFY(stamps.at(i) >= 0.0 && stamps.at(i) <= upperBound);
    }
    QCOMPARE(stamps.at(5), 12.5);
}

void TestSerialManager::reconnectRestartsTheTimeBase()
{
    PtyPair pty;
    SerialManager manager;
    QSignalSpy raw(&manager, &SerialManager::rawLineReceived);
    QVERIFY(manager.open(settingsFor(pty)));
    // Started after open, so 300 ms on this timer mean at least 0.3 s on the port's clock.
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    QTRY_VERIFY(sinceOpen.elapsed() >= 300);
    QVERIFY(pty.write("a=1\n"));
    QTRY_COMPARE(raw.size(), 1);
    // The first index picks the emission and the second the argument of the signal, here the time
    // stamp.
    const double first = raw.at(0).at(0).toDouble();
    QVERIFY2(first >= 0.3, qPrintable(QString::number(first)));

    manager.close();
    QVERIFY(manager.open(settingsFor(pty)));
    QVERIFY(pty.write("a=1\n"));
    QTRY_COMPARE(raw.size(), 2);
    // A clock that ran on through the reconnect would give a larger stamp than the first one.
    QVERIFY(raw.at(1).at(0).toDouble() < first);
}

void TestSerialManager::failedOpenReportsAnError_data()
{
    QTest::addColumn<QString>("portName");
    QTest::newRow("no such device") << u"/dev/polaxis-no-such-port"_s;
    QTest::newRow("empty name") << QString();
}

void TestSerialManager::failedOpenReportsAnError()
{
    QFETCH(QString, portName);
    SerialManager manager;
    QSignalSpy errors(&manager, &SerialManager::errorOccurred);
    SerialSettings settings;
    settings.portName = portName;
    QVERIFY(!manager.open(settings));
    QVERIFY(!manager.isOpen());
    // There is no wait before this check, so the error has to be signalled while open is still
    // running.
    QVERIFY(!errors.isEmpty());
    QVERIFY(!errors.constLast().at(0).toString().isEmpty());
}

void TestSerialManager::reopenDropsPartialLine()
{
    PtyPair pty;
    SerialManager manager;
    QSignalSpy raw(&manager, &SerialManager::rawLineReceived);
    QSignalSpy values(&manager, &SerialManager::lineParsed);
    QVERIFY(manager.open(settingsFor(pty)));
    QVERIFY(pty.write("a=1\npartial="));
    QTRY_COMPARE(raw.size(), 1);
    QTRY_COMPARE(pty.pendingInput(), 0); // the partial line is in the manager's buffer

    manager.close();
    QVERIFY(manager.open(settingsFor(pty)));
    // If the old bytes were kept, this would complete partial=2 and give a third frame of values.
    // A lone 2 is just a stamp, so frames come from a=1 and b=3 only.
    QVERIFY(pty.write("2\nb=3\n"));
    QTRY_COMPARE(raw.size(), 3);
    QCOMPARE(raw.at(1).at(1).toString(), u"2"_s);
    QCOMPARE(values.size(), 2);
    using Frame = QMap<QString, double>;
    QCOMPARE(values.at(1).at(1).value<Frame>(), (Frame{{u"b"_s, 3}}));
}

void TestSerialManager::runawayLineIsBoundedAndCounted()
{
    PtyPair pty;
    SerialManager manager;
    QSignalSpy raw(&manager, &SerialManager::rawLineReceived);
    QSignalSpy dropped(&manager, &SerialManager::droppedBytesChanged);
    QVERIFY(manager.open(settingsFor(pty)));
    // The line passes the framer's limit by 500 KiB, so counting has to go on after the limit is
    // reached.
    const qsizetype runaway = LineFramer::DefaultMaxLineLength + 500 * 1024;
    QVERIFY(pty.write("a=1\n"));
    QVERIFY(pty.write(QByteArray(runaway, 'U')));
    QVERIFY(pty.write("\nb=2\n"));
    QTRY_COMPARE(raw.size(), 2);
    QCOMPARE(raw.at(0).at(1).toString(), u"a=1"_s);
    QCOMPARE(raw.at(1).at(1).toString(), u"b=2"_s);
    // The count covers the line from its first byte, without the line feed that ends it.
    QCOMPARE(manager.droppedBytes(), runaway);
    QVERIFY(!dropped.isEmpty());
    // The signal may come several times while the line runs on; its last emission must carry the
    // total.
    QCOMPARE(dropped.constLast().at(0).toLongLong(), runaway);

    // The count starts again with the next connection.
    QVERIFY(manager.open(settingsFor(pty)));
    QCOMPARE(manager.droppedBytes(), 0);
}

void TestSerialManager::vanishedDeviceClosesThePortOnce()
{
    PtyPair pty;
    SerialManager manager;
    QSignalSpy errors(&manager, &SerialManager::errorOccurred);
    QSignalSpy closed(&manager, &SerialManager::portClosed);
    QSignalSpy raw(&manager, &SerialManager::rawLineReceived);
    QVERIFY(manager.open(settingsFor(pty)));
    QVERIFY(pty.write("a=1\n"));
    QTRY_COMPARE(raw.size(), 1);

    // The device side goes away while the port is open, as when an adapter is pulled out.
    pty.closeDevice();
    QVERIFY(closed.wait(5000));
    QVERIFY(!manager.isOpen());
    QCOMPARE(errors.size(), 1);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());

    // Nothing keeps firing: no further errors, and the process idles.
    const double cpuBefore = cpuSeconds();
    // This wait is meant to time out, as a signal would be a second error. Meanwhile the event
    // loop runs for 500 ms, and a notifier that keeps firing for the lost device would use more
    // CPU time than the 0.25 s allowed below.
    QVERIFY(!errors.wait(500));
    QVERIFY2(cpuSeconds() - cpuBefore < 0.25, "the event loop kept spinning");
    QCOMPARE(closed.size(), 1);
}

QTEST_MAIN(TestSerialManager)
#include "tst_serialmanager.moc"
