#pragma once

#include "network/networksource.h"

#include <QByteArray>
#include <QUdpSocket>

// Listens for datagrams of device lines (udp://[ADDR]:PORT). A datagram
// holds one or more lines and its end ends its last line, so a sender that
// leaves out the final line feed loses nothing. There is no connection to
// lose: the source is connected from the moment it listens.
class UdpSource : public NetworkSource
{
    Q_OBJECT

public:
    explicit UdpSource(const SourceAddress &address, QObject *parent = nullptr);
    ~UdpSource() override;

    // False when the port cannot be listened on (in use, not an address of
    // this machine).
    bool open() override;

protected:
    void connectNow() override;
    void disconnectNow() override;
    QString reachedText(bool again) const override;

private:
    void readDatagrams();

    QUdpSocket m_socket;
    QByteArray m_datagram;
};
