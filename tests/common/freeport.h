#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port nothing listens on at the moment of asking; 0 when none
// could be had.
inline quint16 freeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
