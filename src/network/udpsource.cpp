#include "udpsource.h"

#include <QHostAddress>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxDatagramSize = 65536;
// Datagrams handled in one turn of the event loop: a flooding sender must
// not keep the window from painting and answering.
constexpr int DatagramsPerTurn = 512;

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
    // Bursts of datagrams wait in the system's buffer while the window is
    // busy; the system caps what is asked for.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                             QVariant(8 * 1024 * 1024));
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
    for (int handled = 0; isOpen() && m_socket.hasPendingDatagrams(); ++handled) {
        if (handled == DatagramsPerTurn) {
            QMetaObject::invokeMethod(this, &UdpSource::readDatagrams, Qt::QueuedConnection);
            return;
        }
        const qint64 n = m_socket.readDatagram(m_datagram.data(), m_datagram.size());
        if (n < 0)
            break;
        feed(QByteArrayView(m_datagram.constData(), n));
        finishMessage();
    }
}
