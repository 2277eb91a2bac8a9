#pragma once

#include "network/networksource.h"

#include <QByteArray>
#include <QTcpSocket>

// Reads device lines from a TCP stream (tcp://HOST:PORT) as a client, the
// way a serial port is read: only the peer's closing or an error ends a
// connection, and nothing is ever written to it.
class TcpSource : public NetworkSource
{
    Q_OBJECT

public:
    explicit TcpSource(const SourceAddress &address, QObject *parent = nullptr);
    ~TcpSource() override;

    bool open() override;

protected:
    void connectNow() override;
    void disconnectNow() override;

private:
    void readAvailable();

    QTcpSocket m_socket;
    QByteArray m_readBuffer;
};
