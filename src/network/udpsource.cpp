#include "udpsource.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxDatagramSize = 65536;

} // namespace

UdpSource::UdpSource(const SourceAddress &address, QObject *parent)
    : NetworkSource(address, parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpSource::readDatagrams);
}

UdpSource::~UdpSource()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

bool UdpSource::open()
{
    close();
    const QString &host = sourceAddress().host;
    const QHostAddress listenOn =
        host.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(host);
    if (!m_socket.bind(listenOn, sourceAddress().port)) {
        emit errorOccurred(u"Cannot listen on %1: %2"_s.arg(address(), m_socket.errorString()));
        m_socket.abort();
        return false;
    }
    beginOpen();
    return true;
}

void UdpSource::connectNow()
{
    reportConnected();
}

void UdpSource::disconnectNow()
{
    m_socket.abort();
}

QString UdpSource::reachedText(bool) const
{
    const SourceAddress &where = sourceAddress();
    return where.host.isEmpty() ? u"listening on port %1 of every interface"_s.arg(where.port)
                                : u"listening on %1 only"_s.arg(where.hostAndPort());
}

void UdpSource::readDatagrams()
{
    if (m_datagram.isEmpty())
        m_datagram.resize(MaxDatagramSize);
    while (isOpen() && m_socket.hasPendingDatagrams()) {
        const qint64 n = m_socket.readDatagram(m_datagram.data(), m_datagram.size());
        if (n < 0)
            break;
        feed(QByteArrayView(m_datagram.constData(), n));
        finishMessage();
    }
}
