#pragma once

#include <QString>

#include <optional>

// Where a dashboard or recorder reads its lines: a serial port (a name or a
// device path, anything without "://") or a network address:
//   tcp://HOST:PORT                      connect and read the stream
//   udp://[ADDR]:PORT                    listen; empty ADDR: every interface
//   mqtt://[USER@]HOST[:PORT]/TOPIC      subscribe to one topic
//   mqtts://[USER@]HOST[:PORT]/TOPIC     the same over TLS
// Broker passwords never come from an address: one there is refused, so
// that it cannot end up in a shell history, a settings file or a title bar.
struct SourceAddress
{
    enum Kind { Serial, Tcp, Udp, Mqtt };

    Kind kind = Serial;
    QString text; // as given
    QString host; // TCP and MQTT: the peer; UDP: the address to listen on, empty for all
    quint16 port = 0;
    QString user;  // MQTT only, may be empty
    QString topic; // MQTT only
    bool tls = false;

    // Null with a message that says what is wrong and how it should look.
    static std::optional<SourceAddress> parse(const QString &text, QString *error);
    static bool isNetwork(const QString &text) { return text.contains(u"://"); }

    // The short word for messages: "Serial", "TCP", "UDP", "MQTT".
    QString kindName() const;
    // HOST:PORT with brackets around IPv6 hosts.
    QString hostAndPort() const;
};
