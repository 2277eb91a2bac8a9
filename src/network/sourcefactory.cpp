/*
 * Picks the source class for the kind of a parsed address and hands its ownership to the caller,
 * who must expect null for a serial port and call open() on the rest.
 */
#include "sourcefactory.h"

#include "mqttsource.h"
#include "tcpsource.h"
#include "udpsource.h"

std::unique_ptr<NetworkSource> createNetworkSource(const SourceAddress &address,
                                                   const MqttSecurity &security)
{
    switch (address.kind) {
    case SourceAddress::Tcp:
        return std::make_unique<TcpSource>(address);
    case SourceAddress::Udp:
        return std::make_unique<UdpSource>(address);
    case SourceAddress::Mqtt:
        return std::make_unique<MqttSource>(address, security);
    case SourceAddress::Serial:
        break;
    }
    return nullptr;
}
