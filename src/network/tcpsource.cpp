/*
 * Reads a byte stream from a TCP peer and feeds it to the line reader. The socket's signals drive
 * it: a connection, arriving data, an error or a close each lead to the matching report in
 * NetworkSource, whose timer calls connectNow() again.
 */
#include "tcpsource.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype ReadChunkSize = 256 * 1024;

} // namespace

TcpSource::TcpSource(const SourceAddress &address, QObject *parent)
    : NetworkSource(address, parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, &TcpSource::reportConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpSource::readAvailable);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        const QString reason = m_socket.error() == QAbstractSocket::RemoteHostClosedError
                                   ? u"the peer closed the connection"_s
                                   : m_socket.errorString();
        // Lines that arrived with the close are still read.
        readAvailable();
        if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            finishMessage();
        reportFailure(reason);
    });
    // A close by the peer can raise errorOccurred as well as this signal; the base class emits its
    // error and starts its timer only once for both.
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        readAvailable();
        finishMessage(); // a last line without its line feed still counts
        reportFailure(u"the peer closed the connection"_s);
    });
}

TcpSource::~TcpSource()
{
    // The socket's last signals must not reach a half-destroyed source.
    m_socket.disconnect(this);
    m_socket.abort();
}

bool TcpSource::open()
{
    close();
    beginOpen();
    return true;
}

void TcpSource::connectNow()
{
    // Brings the socket back to its unconnected state, which connectToHost() needs, whatever a
    // former attempt left behind.
    m_socket.abort();
    m_socket.connectToHost(sourceAddress().host, sourceAddress().port, QIODevice::ReadOnly);
}

void TcpSource::disconnectNow()
{
    m_socket.abort();
}

void TcpSource::readAvailable()
{
    // Allocated at the first read and then reused for the life of the source.
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(ReadChunkSize);
    // The state is checked on each turn, since code reached from feed() may close the source while
    // data is still waiting.
    while (isOpen()) {
        const qint64 n = m_socket.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        // Only the first n bytes are new; the rest of the buffer may hold an earlier read.
        feed(QByteArrayView(m_readBuffer.constData(), n));
    }
}
