/*
 * Turns the text of an address into its checked parts and back into words for messages. parse()
 * takes the scheme first, then divides the rest at the first slash, removes an MQTT user name, and
 * leaves host and port to splitHostPort() and parsePort(). The rules that differ by kind are
 * applied in parse(), as the helpers know nothing of the scheme.
 */
#include "sourceaddress.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 MqttPort = 1883;
constexpr quint16 MqttsPort = 8883;

// Splits "HOST:PORT", "[V6]:PORT", "HOST" or ":PORT"; false when malformed.
bool splitHostPort(const QString &authority, QString *host, QString *port)
{
    // "[::1]:5000" gives the host "::1" and the port "5000"; the brackets are not stored. Anything
    // but a colon after the closing bracket is refused.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return false;
        *host = authority.mid(1, close - 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return false;
        *port = rest.mid(1);
        return true;
    }
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon < 0) {
        *host = authority;
        // A missing port comes out as an empty string, as does the one in "HOST:"; parse() decides
        // whether that is allowed.
        port->clear();
        return true;
    }
    if (authority.indexOf(u':') != colon)
        return false; // a bare IPv6 address needs its brackets
    *host = authority.left(colon);
    *port = authority.mid(colon + 1);
    return true;
}

std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The range is checked before narrowing to 16 bits, where 65537 would otherwise turn into 1.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

std::optional<SourceAddress> SourceAddress::parse(const QString &text, QString *error)
{
    SourceAddress address;
    address.text = text.trimmed();
    const qsizetype schemeEnd = address.text.indexOf(u"://");
    // Text without a scheme is taken as a serial port name and returned with the default kind, its
    // existence unchecked.
    if (schemeEnd < 0) {
        if (address.text.isEmpty()) {
            *error = u"No port given."_s;
            return std::nullopt;
        }
        return address;
    }
    const QString scheme = address.text.left(schemeEnd).toLower();
    const QString rest = address.text.mid(schemeEnd + 3);
    if (scheme == u"tcp")
        address.kind = Tcp;
    else if (scheme == u"udp")
        address.kind = Udp;
    else if (scheme == u"mqtt" || scheme == u"mqtts")
        address.kind = Mqtt;
    else {
        *error = u"Unknown kind of address %1: use a serial port, tcp://HOST:PORT, "
                 "udp://[ADDR]:PORT or mqtt[s]://[USER@]HOST[:PORT]/TOPIC."_s.arg(address.text);
        return std::nullopt;
    }
    address.tls = scheme == u"mqtts";

    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    if (address.kind == Mqtt) {
        // Splitting at the last @ lets a user name contain one: "a@b@host" is the user "a@b" on
        // "host".
        const qsizetype at = authority.lastIndexOf(u'@');
        if (at >= 0) {
            address.user = authority.left(at);
            authority = authority.mid(at + 1);
            // The message names the scheme only, because quoting the address would repeat the
            // password in it.
            if (address.user.contains(u':')) {
                *error = u"%1: a password is never taken from an address; set "
                         "POLAXIS_MQTT_PASSWORD or use a password file."_s.arg(scheme);
                return std::nullopt;
            }
        }
        address.topic = path;
        if (address.topic.isEmpty()) {
            *error = u"%1 needs a topic: %2://[USER@]HOST[:PORT]/TOPIC"_s.arg(address.text, scheme);
            return std::nullopt;
        }
        // Both characters are wildcards in MQTT subscriptions, and would mix the lines of several
        // topics into one source.
        if (address.topic.contains(u'+') || address.topic.contains(u'#')) {
            *error = u"Topic filters with + or # are not supported: give the one topic of one "
                     "bench, such as bench1/serial (%1)."_s.arg(address.text);
            return std::nullopt;
        }
    } else if (!path.isEmpty() || authority.contains(u'@')) {
        *error = u"%1: expected %2://%3:PORT"_s.arg(address.text, scheme,
                                                    address.kind == Tcp ? u"HOST"_s : u"[ADDR]"_s);
        return std::nullopt;
    }

    QString portText;
    if (!splitHostPort(authority, &address.host, &portText)) {
        *error = u"%1: cannot read the host and port (IPv6 addresses go in brackets)."_s.arg(
            address.text);
        return std::nullopt;
    }
    // Only MQTT has default ports. For TCP and UDP an empty port goes on to parsePort(), fails
    // there and ends in the "needs a port" message.
    if (portText.isEmpty() && address.kind == Mqtt) {
        address.port = address.tls ? MqttsPort : MqttPort;
    } else if (const auto port = parsePort(portText)) {
        address.port = *port;
    } else {
        *error = portText.isEmpty() ? u"%1 needs a port."_s.arg(address.text)
                                    : u"%1: invalid port %2."_s.arg(address.text, portText);
        return std::nullopt;
    }
    // An empty host is left to UDP, where it stands for every interface.
    if (address.host.isEmpty() && address.kind != Udp) {
        *error = u"%1 needs a host."_s.arg(address.text);
        return std::nullopt;
    }
    // QHostAddress reads numeric addresses and looks up no names, so a host name is refused here
    // instead of failing later.
    if (address.kind == Udp && !address.host.isEmpty() && QHostAddress(address.host).isNull()) {
        *error = u"%1: listen on an address of this machine, such as 127.0.0.1, or leave it out "
                 "for every interface."_s.arg(address.text);
        return std::nullopt;
    }
    return address;
}

QString SourceAddress::kindName() const
{
    switch (kind) {
    case Tcp:
        return u"TCP"_s;
    case Udp:
        return u"UDP"_s;
    case Mqtt:
        return u"MQTT"_s;
    case Serial:
        break;
    }
    return u"Serial"_s;
}

QString SourceAddress::hostAndPort() const
{
    // Hosts are stored without brackets, so a colon marks an IPv6 address: "::1" with port 5000 is
    // shown as "[::1]:5000".
    const QString shownHost = host.contains(u':') ? u"[%1]"_s.arg(host) : host;
    return u"%1:%2"_s.arg(shownHost).arg(port);
}
