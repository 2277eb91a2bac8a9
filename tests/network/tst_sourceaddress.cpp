/*
 * Runs SourceAddress::parse over two tables, one of texts it must take apart and one of texts it
 * must refuse. Qt Test pairs each test method with the method of the same name plus _data and runs
 * it once per row, so the checks stay the same while the rows vary. For an accepted text the
 * fields of the result are compared. For a refused one the result must be empty and the error must
 * hold a given fragment.
 */
#include "network/sourceaddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSourceAddress : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

void TestSourceAddress::parses_data()
{
    // The values streamed into each row below must follow these columns in number, order and type,
    // because Qt Test checks that only at run time. The kind is held as an int, so the enum is
    // cast both here and in parses().
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("tls");

    // Text without a scheme is a serial device, whether a bare name or a path; the network fields
    // stay empty and the port 0.
    QTest::newRow("serial name") << u"ttyUSB0"_s << int(SourceAddress::Serial) << QString() << 0
                                 << QString() << QString() << false;
    QTest::newRow("serial path") << u"/dev/pts/7"_s << int(SourceAddress::Serial) << QString() << 0
                                 << QString() << QString() << false;
    QTest::newRow("tcp") << u"tcp://192.0.2.7:5000"_s << int(SourceAddress::Tcp) << u"192.0.2.7"_s
                         << 5000 << QString() << QString() << false;
    // The scheme is matched without regard to case.
    QTest::newRow("tcp host name") << u"TCP://bench-3.lab:23"_s << int(SourceAddress::Tcp)
                                   << u"bench-3.lab"_s << 23 << QString() << QString() << false;
    // The brackets keep the colons of the address apart from the one before the port, and the host
    // comes back without them.
    QTest::newRow("tcp ipv6") << u"tcp://[::1]:5000"_s << int(SourceAddress::Tcp) << u"::1"_s
                              << 5000 << QString() << QString() << false;
    QTest::newRow("udp every interface") << u"udp://:5005"_s << int(SourceAddress::Udp) << QString()
                                         << 5005 << QString() << QString() << false;
    QTest::newRow("udp loopback") << u"udp://127.0.0.1:5005"_s << int(SourceAddress::Udp)
                                  << u"127.0.0.1"_s << 5005 << QString() << QString() << false;
    // The topic is all that follows the first slash after the host, so its own slash stays:
    // bench1/serial.
    QTest::newRow("mqtt default port")
        << u"mqtt://broker/bench1/serial"_s << int(SourceAddress::Mqtt) << u"broker"_s << 1883
        << QString() << u"bench1/serial"_s << false;
    // A port in the text wins over the 8883 that mqtts gets without one.
    QTest::newRow("mqtts user and port")
        << u"mqtts://ann@broker:9000/b"_s << int(SourceAddress::Mqtt) << u"broker"_s << 9000
        << u"ann"_s << u"b"_s << true;
    QTest::newRow("mqtts default port") << u"mqtts://broker/b"_s << int(SourceAddress::Mqtt)
                                        << u"broker"_s << 8883 << QString() << u"b"_s << true;
}

void TestSourceAddress::parses()
{
    QFETCH(QString, text);
    QString error;
    const auto address = SourceAddress::parse(text, &error);
    // A failed QVERIFY2 leaves the method, so the empty optional is not dereferenced below.
    QVERIFY2(address, qPrintable(error));
    // QTEST compares with the column of that name in the current row, which is why only text is
    // fetched.
    QTEST(int(address->kind), "kind");
    QTEST(address->host, "host");
    QTEST(int(address->port), "port");
    QTEST(address->user, "user");
    QTEST(address->topic, "topic");
    QTEST(address->tls, "tls");
    QCOMPARE(address->text, text);
}

void TestSourceAddress::refuses_data()
{
    QTest::addColumn<QString>("text");
    // A fragment of the error, not the whole of it, since refuses() looks for it with contains().
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString() << u"No port given."_s;
    QTest::newRow("unknown scheme") << u"http://x:1"_s << u"Unknown kind of address"_s;
    QTest::newRow("tcp without port") << u"tcp://host"_s << u"needs a port"_s;
    QTest::newRow("tcp without host") << u"tcp://:5000"_s << u"needs a host"_s;
    // Ports have 16 bits, so 65535 is the highest.
    QTest::newRow("port out of range") << u"tcp://h:70000"_s << u"invalid port 70000"_s;
    QTest::newRow("tcp with a path") << u"tcp://h:1/x"_s << u"expected tcp://HOST:PORT"_s;
    QTest::newRow("udp on a name") << u"udp://bench:5005"_s << u"listen on an address"_s;
    // Without brackets ::1:5000 could also be read as an address with no port.
    QTest::newRow("bare ipv6") << u"tcp://::1:5000"_s << u"brackets"_s;
    QTest::newRow("mqtt without topic") << u"mqtt://broker"_s << u"needs a topic"_s;
    QTest::newRow("multi-level filter")
        << u"mqtt://broker/lab/#"_s << u"Topic filters with + or # are not supported"_s;
    QTest::newRow("single-level filter")
        << u"mqtt://broker/+/serial"_s << u"Topic filters with + or # are not supported"_s;
    QTest::newRow("password in the address")
        << u"mqtt://ann:pw@broker/b"_s << u"a password is never taken from an address"_s;
}

void TestSourceAddress::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!SourceAddress::parse(text, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // What is refused is never repeated back with a password in it.
    QVERIFY(!error.contains(u"pw@"_s));
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSourceAddress)
#include "tst_sourceaddress.moc"
